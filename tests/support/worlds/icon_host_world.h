#pragma once

// A database with two workspaces and a recording parent for desktop icons
// (the active workspace is the first): the ground of tests that drive one
// icon's menus and renames without a canvas.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/doubles/recording_icon_host.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <optional>

namespace kestrune::test {

class IconHostWorld : public ::testing::Test
{
protected:
    void set_up(const QString &folder, const QString &workspace, const QString &other_workspace)
    {
        m_dir = makeTempDir(folder);
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_engine = std::make_unique<core::VirtualEngine>(m_db);
        m_workspace = *m_engine->create_workspace(workspace).id;
        m_other_workspace = *m_engine->create_workspace(other_workspace).id;
        m_host = std::make_unique<RecordingIconHost>(m_db);
        m_host->workspace = *m_engine->get_workspace(m_workspace);
    }

    core::DesktopItem add(const QString &type, const QString &name, const QString &target,
                          std::optional<qint64> workspace = std::nullopt)
    {
        return m_engine->add_desktop_item(workspace.value_or(m_workspace), type, name, target);
    }

    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<core::VirtualEngine> m_engine;
    qint64 m_workspace = 0;
    qint64 m_other_workspace = 0;
    std::unique_ptr<RecordingIconHost> m_host;
};

} // namespace kestrune::test
