#pragma once

// A real canvas over a real database file in the test sandbox, under the
// Linux profile, its workspaces marked as shown before and its active
// workspace emptied, so a test sees only the items it adds itself. The
// sandbox folder is named by its canonical path, the form the canvas
// stores and compares targets in.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "base/profile.h"
#include "support/worlds/seeded_workspaces.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QStringList>

#include <memory>

namespace kestrune::test {

class EmptyWorkspaceCanvas : public ::testing::Test
{
protected:
    // `folder` names the test's sandbox folder.
    explicit EmptyWorkspaceCanvas(QString folder)
        : m_folder(std::move(folder))
    {
    }

    void SetUp() override
    {
        m_dir = QFileInfo(makeTempDir(m_folder)).canonicalFilePath();
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        mark_workspaces_seeded(m_db);
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_workspace = *m_canvas->active_workspace().id;
        for (const core::DesktopItem &item : engine().get_desktop_items(m_workspace))
            engine().delete_desktop_item(*item.id);
        m_canvas->load_workspace_icons();
    }
    void TearDown() override { m_canvas.reset(); }

    core::VirtualEngine &engine() { return *m_canvas->engine(); }
    QString path(const QString &relative) const { return m_dir + QLatin1Char('/') + relative; }

    // Names of the icons on the canvas, in the canvas's order.
    QStringList shown_names() const
    {
        QStringList names;
        for (const ui::desktop::DraggableDesktopIcon *icon : m_canvas->_icon_widgets())
            names << icon->item().name;
        return names;
    }

    platform::ScopedProfile m_profile{platform::PlatformProfile::linux};
    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    qint64 m_workspace = 0;

private:
    QString m_folder;
};

} // namespace kestrune::test
