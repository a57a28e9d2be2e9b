#pragma once

// A real database in a temporary folder with one workspace, virtual folders
// whose entries are real files (or web addresses), and fences built on them
// the way the canvas builds them, with a platform whose icons are solid
// squares.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/web/web_icons.h"
#include "support/doubles/solid_icon_platform.h"
#include "support/test_env.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_tile.h"

#include <gtest/gtest.h>

#include <QDir>

#include <memory>

namespace kestrune::test {

class FenceWorld : public ::testing::Test
{
protected:
    using Fence = ui::desktop::DesktopFenceWidget;

    FenceWorld()
        : m_dir(makeTempDir(QStringLiteral("fence")))
        , m_db(std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db")))
        , m_engine(std::make_unique<core::VirtualEngine>(m_db))
        , m_workspace(*m_engine->get_active_workspace().id)
    {
        // Web tiles without a cached favicon would ask the network.
        core::set_favicon_fetching_enabled(false);
    }
    ~FenceWorld() override { core::set_favicon_fetching_enabled(true); }

    // A stored folder with the given fence size, read back as the canvas reads it.
    core::VirtualFolder folder(const QString &name, qint64 width = 360, qint64 height = 270)
    {
        const core::VirtualFolder made = m_engine->create_virtual_folder(m_workspace, name);
        m_engine->set_virtual_folder_fence_state(*made.id, true, width, height);
        return *m_engine->get_virtual_folder(*made.id);
    }

    // An entry that is a real file in the temporary folder; its id.
    qint64 entry(qint64 folder_id, const QString &name)
    {
        const QString path = QDir(m_dir).filePath(name);
        writeFile(path, "x");
        const std::optional<qint64> id =
            m_engine->_link_indexed_entry(folder_id, path, name, QStringLiteral("txt"), 1, 0, 0);
        EXPECT_TRUE(id.has_value()) << name.toStdString();
        return id.value_or(0);
    }

    qint64 web_entry(qint64 folder_id, const QString &url, const QString &name)
    {
        const std::optional<qint64> id = m_engine->_link_indexed_entry(folder_id, url, name, QStringLiteral("url"),
                                                                      0, 0, 0, name);
        EXPECT_TRUE(id.has_value()) << url.toStdString();
        return id.value_or(0);
    }

    // The folder's placement on a desktop.
    core::DesktopItem place(const core::VirtualFolder &vf, qint64 workspace = 0, int x = 40, int y = 80)
    {
        return m_engine->add_desktop_item(workspace ? workspace : m_workspace, QStringLiteral("VIRTUAL_FOLDER"),
                                          vf.name, QStringLiteral("virtual://%1").arg(*vf.id), x, y);
    }

    std::unique_ptr<Fence> fence(const core::DesktopItem &item, const core::VirtualFolder &vf,
                                 QWidget *parent = nullptr)
    {
        return std::make_unique<Fence>(m_db, m_engine.get(), &m_win, item, vf, parent);
    }

    // A placed folder with `entries` files, as one fence.
    std::unique_ptr<Fence> fence_with(const QString &name, int entries, qint64 width = 360, qint64 height = 270)
    {
        const core::VirtualFolder vf = folder(name, width, height);
        for (int i = 0; i < entries; ++i)
            entry(*vf.id, QStringLiteral("%1-%2.txt").arg(name).arg(i, 3, 10, QLatin1Char('0')));
        return fence(place(vf), vf);
    }

    void exec(const QString &sql)
    {
        m_db->transaction([&](core::Connection &conn) { conn.execute(sql); });
    }

    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<core::VirtualEngine> m_engine;
    qint64 m_workspace = 0;
    SolidIconPlatform m_win;
};

} // namespace kestrune::test
