#pragma once

// A real canvas on a real database file in the test sandbox, its active
// workspace emptied of starter items, with helpers that add files and
// virtual folders as desktop items and find their icons. The undo and
// removal tests share it.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QDir>

#include <memory>
#include <optional>

namespace kestrune::test {

class CanvasItemsFixture : public ::testing::Test
{
protected:
    using DesktopItem = core::DesktopItem;
    using Icon = ui::desktop::DraggableDesktopIcon;

    void SetUp() override
    {
        m_dir = makeTempDir(QStringLiteral("canvas_items"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_workspace = *m_canvas->active_workspace().id;
        for (const DesktopItem &item : engine().get_desktop_items(m_workspace))
            engine().delete_desktop_item(*item.id);
        m_canvas->load_workspace_icons();
    }

    core::VirtualEngine &engine() const { return *m_canvas->engine(); }

    // A file of the test folder as a FILE item of the workspace.
    DesktopItem add_file(const QString &name, std::optional<qint64> workspace = std::nullopt)
    {
        const QString path = QDir(m_dir).filePath(name);
        writeFile(path, "x");
        return engine().add_desktop_item(workspace.value_or(m_workspace), QStringLiteral("FILE"), name, path,
                                         next_x(), 80);
    }

    // A new virtual folder (under `parent` when given) and its shortcut.
    DesktopItem add_folder(const QString &name, std::optional<qint64> parent = std::nullopt)
    {
        const qint64 id = *engine().create_virtual_folder(m_workspace, name, parent).id;
        return add_shortcut(id, name);
    }

    // One more shortcut of an existing folder.
    DesktopItem add_shortcut(qint64 folder_id, const QString &name, std::optional<qint64> workspace = std::nullopt)
    {
        return engine().add_desktop_item(workspace.value_or(m_workspace), QStringLiteral("VIRTUAL_FOLDER"), name,
                                         QStringLiteral("virtual://%1").arg(folder_id), next_x(), 80);
    }

    static qint64 folder_of(const DesktopItem &item) { return QStringView(item.target_path).mid(10).toLongLong(); }

    Icon *icon_of(qint64 item_id) const
    {
        for (Icon *icon : m_canvas->_icon_widgets()) {
            if (icon->item().id == item_id)
                return icon;
        }
        return nullptr;
    }

    // Names of the workspace's items, by id.
    QStringList item_names(std::optional<qint64> workspace = std::nullopt) const
    {
        QStringList names;
        for (const DesktopItem &item : engine().get_desktop_items(workspace.value_or(m_workspace)))
            names << item.name;
        return names;
    }

    qint64 other_workspace()
    {
        if (!m_other)
            m_other = *engine().create_workspace(QStringLiteral("Other")).id;
        return *m_other;
    }

    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    qint64 m_workspace = 0;
    std::optional<qint64> m_other;

private:
    qint64 next_x() { return 40 + 112 * m_added++; }

    int m_added = 0;
};

} // namespace kestrune::test
