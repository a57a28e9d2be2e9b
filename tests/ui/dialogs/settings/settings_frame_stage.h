#pragma once

// The settings window over a real database file in the test sandbox, with
// a start-at-login stand-in and a log of every settings write (kept by
// triggers, so the log sees exactly what reached the table, in order).

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/text/i18n.h"
#include "core/storage/sqlite.h"
#include "platform/windows.h"
#include "support/test_env.h"
#include "ui/dialogs/settings/dock_settings_dialog.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QStringList>

#include <memory>

namespace kestrune::test {

// Start at login as a platform that answers at once; it may refuse.
class LoginStandIn final : public platform::WindowsIntegration
{
public:
    bool enabled = false;
    bool refuses = false;
    QList<bool> requests;

    bool is_autostart_enabled() override { return enabled; }
    void set_autostart_async(bool on) override
    {
        requests << on;
        if (!refuses)
            enabled = on;
    }
};

class SettingsFrameStage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
        m_dir = makeTempDir(QStringLiteral("settings-window"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_engine = std::make_unique<core::VirtualEngine>(m_db);
        m_db->transaction([](core::Connection &conn) {
            conn.execute(QStringLiteral("DELETE FROM workspaces"));
            conn.execute(QStringLiteral("DELETE FROM user_settings"));
        });
        m_work = *m_engine->create_workspace(QStringLiteral("Work")).id;
        m_home = *m_engine->create_workspace(QStringLiteral("Home")).id;
        // The language is stored by the translation manager, as in the program.
        core::get_i18n()->set_database_manager(m_db.get());
    }

    void TearDown() override { core::get_i18n()->set_database_manager(nullptr); }

    void set(const QString &key, const QString &value) { m_db->set_setting(key, value); }
    std::optional<QString> stored(const QString &key) { return m_db->get_setting(key); }

    // From here on every settings write is logged as "key=value".
    void log_writes()
    {
        m_db->transaction([](core::Connection &conn) {
            conn.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS write_log "
                                        "(n INTEGER PRIMARY KEY AUTOINCREMENT, line TEXT)"));
            for (const char *when : {"INSERT", "UPDATE"}) {
                conn.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS log_%1 AFTER %1 ON user_settings BEGIN "
                                            "INSERT INTO write_log (line) VALUES (NEW.key || '=' || NEW.value); END")
                                 .arg(QLatin1String(when)));
            }
        });
    }

    QStringList writes()
    {
        return m_db->connection([](core::Connection &conn) {
            QStringList lines;
            for (const core::Row &row : conn.query_all(QStringLiteral("SELECT line FROM write_log ORDER BY n")))
                lines << row.value(u"line").toString();
            return lines;
        });
    }

    // Every write of `key` fails from now on, as a full disk would.
    void refuse_writes_of(const QString &key)
    {
        m_db->transaction([&](core::Connection &conn) {
            conn.execute(QStringLiteral("CREATE TRIGGER refuse_write BEFORE INSERT ON user_settings "
                                        "WHEN NEW.key = '%1' BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                             .arg(key));
        });
    }

    std::unique_ptr<ui::dialogs::DockSettingsDialog> open()
    {
        return std::make_unique<ui::dialogs::DockSettingsDialog>(m_db, nullptr, m_dir + QStringLiteral("/backups"),
                                                                 &m_login);
    }

    // How many cards the filter shows now.
    static int shown_cards(const ui::dialogs::DockSettingsDialog &dialog)
    {
        int shown = 0;
        for (const ui::dialogs::SettingCardEntry &entry : dialog._setting_cards)
            shown += entry.card && !entry.card->isHidden() ? 1 : 0;
        return shown;
    }

    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<core::VirtualEngine> m_engine;
    LoginStandIn m_login;
    qint64 m_work = 0;
    qint64 m_home = 0;
};

} // namespace kestrune::test
