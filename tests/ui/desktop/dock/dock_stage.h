#pragma once

// A dock over a real database file in the test sandbox, on a made-up
// primary screen (1440 x 900 with a 25 px menu bar and a 0 px system dock
// by default), built on first use so a test can store settings first.
// The workspaces are the test's own: "Work" (active) and "Home".

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "support/test_env.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/dock/dock.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QTest>

#include <map>
#include <memory>

namespace kestrune::test {

// A primary screen of fixed geometry; the area for windows is what a test
// sets. No signals: tests of screen changes bring their own stand-in.
class DockScreen : public ui::desktop::CanvasScreens
{
public:
    QRect full{0, 0, 1440, 900};
    QRect available{0, 25, 1440, 875};
    bool present = true;

    QObject *primary() const override { return present ? const_cast<DockScreen *>(this) : nullptr; }
    QRect geometry(const QObject *) const override { return full; }
    QRect available_geometry(const QObject *) const override { return available; }
};

class DockStage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
        ui::desktop::set_canvas_screens(m_screen);
        m_dir = makeTempDir(QStringLiteral("dock-stage"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_engine = std::make_unique<core::VirtualEngine>(m_db);
        m_db->transaction([](core::Connection &conn) { conn.execute(QStringLiteral("DELETE FROM workspaces")); });
        m_work = *m_engine->create_workspace(QStringLiteral("Work")).id;
        m_home = *m_engine->create_workspace(QStringLiteral("Home")).id;
        m_engine->set_active_workspace(m_work);
    }

    void TearDown() override
    {
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
        m_dock.reset();
        ui::desktop::set_canvas_screens(nullptr);
        ui::styles::set_active_theme(std::nullopt);
    }

    // Stores settings rows before the dock is built (or at any time).
    void set(const QString &key, const QString &value) { m_db->set_setting(key, value); }
    std::optional<QString> setting(const QString &key) { return m_db->get_setting(key); }

    ui::KestruneDock &dock()
    {
        if (!m_dock)
            m_dock = std::make_unique<ui::KestruneDock>(m_db);
        return *m_dock;
    }

    std::shared_ptr<DockScreen> m_screen = std::make_shared<DockScreen>();
    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<core::VirtualEngine> m_engine;
    std::unique_ptr<ui::KestruneDock> m_dock;
    qint64 m_work = 0;
    qint64 m_home = 0;
};

} // namespace kestrune::test
