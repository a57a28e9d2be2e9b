/*
 * Exercises KestruneApp by building it on a fresh database and then poking it from outside: stored
 * settings, tray signals, menu actions and lines sent over its local socket. The constructor does
 * much of the work under test, so a test writes settings and fills in Options first, builds the
 * app next, and then reads the result from the database, the canvas, the dock or the tray menu.
 * Fakes and scripted dialogs stand in for the start-at-login service and for the user. The
 * language and the quit-on-last-window flag belong to the whole process and outlive a test, so
 * tests that depend on them set them explicitly.
 */
#include "app/kestrune_app.h"
#include "app/single_instance.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/text/i18n.h"
#include "platform/windows.h"
#include "base/profile.h"
#include "support/event_wait.h"
#include "support/logs/category_log.h"
#include "support/prompts/dialog_driver.h"
#include "support/prompts/prompt_script.h"
#include "support/test_env.h"
#include "support/worlds/workspace_file.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/dock/dock.h"
#include "ui/modal_runner.h"
#include "ui/dialogs/sharing/sharing_dialogs.h"
#include "ui/widgets/smooth_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStringList>

#include <functional>
#include <memory>
#include <tuple>
#include <ostream>
#include <optional>

using kestrune::app::KestruneApp;
using kestrune::core::DatabaseManager;
using kestrune::core::VirtualEngine;
using kestrune::core::get_i18n;
using kestrune::core::t;

namespace {

// Records what the application object asks of the start-at-login service,
// in order, into one shared list with the settings writes seen so far.
class FakeStartAtLogin : public kestrune::platform::WindowsIntegration
{
public:
    // Shares the database with the application under test, so the fake can see which settings
    // exist at the moment it is called.
    FakeStartAtLogin(bool enabled, std::shared_ptr<DatabaseManager> db)
        : m_enabled(enabled)
        , m_db(std::move(db))
    {
    }

    // Logs the question before answering it, which lets a test check that the state was asked for
    // ahead of the refresh.
    bool is_autostart_enabled() override
    {
        calls << QStringLiteral("is_enabled");
        return m_enabled;
    }
    // Puts the current value of dock_autostart into the logged entry. With nothing stored the
    // entry is "refresh:unset"; had "true" been written beforehand it would be "refresh:true", and
    // the comparison with the expected list would fail.
    bool refresh_autostart_path() override
    {
        // The setting must not be written yet when the entry is refreshed.
        calls << QStringLiteral("refresh:") + m_db->get_setting(QStringLiteral("dock_autostart"), QStringLiteral("unset")).value_or(QString());
        return true;
    }

    // Tests compare this list as a whole, so an extra, missing or reordered call fails just as a
    // wrong one does.
    QStringList calls;

private:
    bool m_enabled;
    std::shared_ptr<DatabaseManager> m_db;
};

// Base for all the tests here. It makes the database but not the application, because most tests
// must store settings or adjust Options before the constructor runs.
class KestruneAppTest : public ::testing::Test
{
protected:
    // GoogleTest runs this on a new fixture object ahead of each test, so the shared pointer is
    // never carried over from an earlier one.
    void SetUp() override
    {
        const QString path = kestrune::test::makeTempDir(QStringLiteral("app")) + QStringLiteral("/kestrune.db");
        m_db = std::make_shared<DatabaseManager>(path);
    }

    // Starting point for Options: a development run, which leaves start-at-login alone, with the
    // presence of a tray decided by the test. The lambda copies the flag, since it is called after
    // this function has returned.
    KestruneApp::Options options(bool tray) const
    {
        KestruneApp::Options opts;
        opts.packaged = false;
        opts.tray_available = [tray] { return tray; };
        return opts;
    }

    // Passes no default, so a key that was never written comes back as nullopt and can be told
    // apart from one stored as an empty string.
    std::optional<QString> setting(const QString &key) const { return m_db->get_setting(key); }

    // Needs an app built with options(true), as tray_menu() is null without a tray. Separators are
    // kept as "---" so that positions in the list match those in actions(): they sit at 4 and 7,
    // which makes the exit entry number 8.
    static QStringList menuTexts(const KestruneApp &app)
    {
        QStringList texts;
        for (QAction *action : app.tray_menu()->actions())
            texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
        return texts;
    }

    std::shared_ptr<DatabaseManager> m_db;
};

TEST_F(KestruneAppTest, ConstructorSwitchesQuitOnLastWindowClosedOff)
{
    // Switched on first, so that the check below cannot pass merely because an earlier test left
    // the flag off.
    QApplication::setQuitOnLastWindowClosed(true);
    KestruneApp app(m_db, options(false));
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
}

struct LanguageRow
{
    const char *name;
    // nullopt means the key is not written at all, a different case from the row that stores an
    // empty string.
    std::optional<QString> stored;
    bool expectStored; // the stored code is used; otherwise the detected one
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in
// messages instead of its raw bytes.
void PrintTo(const LanguageRow &row, std::ostream *os)
{
    *os << row.name;
}

class KestruneAppLanguage : public KestruneAppTest, public ::testing::WithParamInterface<LanguageRow>
{
};

// The setting is written before the app is built, because the language is chosen during
// construction.
TEST_P(KestruneAppLanguage, UsesASupportedStoredLanguageElseTheDetectedOneAndWritesNothing)
{
    const LanguageRow &row = GetParam();
    if (row.stored)
        m_db->set_setting(QStringLiteral("app_language"), *row.stored);

    KestruneApp app(m_db, options(false));

    // The detected language depends on the machine running the test, so it is asked for here
    // rather than written down as a fixed code.
    const QString expected = row.expectStored ? *row.stored : get_i18n()->detect_system_language();
    EXPECT_EQ(get_i18n()->get_current_language(), expected);
    // Compares two optionals, which covers both kinds of row: "none" must still have no value, and
    // "unsupported" must still hold "xx" although another language is in use.
    EXPECT_EQ(setting(QStringLiteral("app_language")), row.stored);
}

// The last argument turns the row's name into the test name's suffix, so names must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, KestruneAppLanguage,
                         ::testing::Values(LanguageRow{"none", std::nullopt, false},
                                           LanguageRow{"empty", QStringLiteral(""), false},
                                           LanguageRow{"unsupported", QStringLiteral("xx"), false},
                                           LanguageRow{"swedish", QStringLiteral("sv"), true},
                                           LanguageRow{"german", QStringLiteral("de"), true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(KestruneAppTest, DevelopmentRunLeavesStartAtLoginAlone)
{
    // The fake reports an enabled entry, the state in which a packaged build makes the most calls,
    // so an empty list shows that the service was not consulted.
    auto fake = std::make_shared<FakeStartAtLogin>(true, m_db);
    KestruneApp::Options opts = options(false);
    opts.platform = fake;
    KestruneApp app(m_db, opts);
    EXPECT_TRUE(fake->calls.isEmpty());
    EXPECT_EQ(setting(QStringLiteral("dock_autostart")), std::nullopt);
}

struct AutostartRow
{
    const char *name;
    bool enabled;
    // The exact sequence expected from the fake, including the setting's value as seen during the
    // refresh.
    QStringList calls;
    QString stored;
};

void PrintTo(const AutostartRow &row, std::ostream *os)
{
    *os << row.name;
}

class KestruneAppAutostart : public KestruneAppTest, public ::testing::WithParamInterface<AutostartRow>
{
};

// The app asks for the state, refreshes the entry if it is enabled, and only then stores the state
// in dock_autostart. The fake's log proves the order of the refresh and the write, the final
// setting proves the result.
TEST_P(KestruneAppAutostart, PackagedBuildMirrorsTheStateAfterRefreshingAnEnabledEntry)
{
    const AutostartRow &row = GetParam();
    auto fake = std::make_shared<FakeStartAtLogin>(row.enabled, m_db);
    KestruneApp::Options opts = options(false);
    opts.packaged = true;
    opts.platform = fake;
    KestruneApp app(m_db, opts);
    EXPECT_EQ(fake->calls, row.calls);
    EXPECT_EQ(setting(QStringLiteral("dock_autostart")), row.stored);
}

// In the "on" row the refresh sees "unset" and the setting ends as "true". In the "off" row there
// is nothing to refresh, so the list stops after the query, yet "false" is still written.
INSTANTIATE_TEST_SUITE_P(
    Rows, KestruneAppAutostart,
    ::testing::Values(AutostartRow{"on", true, {QStringLiteral("is_enabled"), QStringLiteral("refresh:unset")}, QStringLiteral("true")},
                      AutostartRow{"off", false, {QStringLiteral("is_enabled")}, QStringLiteral("false")}),
    [](const auto &info) { return std::string(info.param.name); });

// A package whose start-up task has not answered yet.
class UnknownStartAtLogin : public FakeStartAtLogin
{
public:
    using FakeStartAtLogin::FakeStartAtLogin;
    // nullopt says that the state is not known, as opposed to known to be off. The inherited
    // is_autostart_enabled() still answers with the constructor's flag, so code that fell back on
    // it would be seen in the log.
    std::optional<bool> known_autostart_state() override
    {
        calls << QStringLiteral("known_state");
        return std::nullopt;
    }
};

TEST_F(KestruneAppTest, UnknownStartAtLoginStateLeavesTheStoredChoiceAlone)
{
    // The stored "false" contradicts the fake's enabled flag on purpose. If the app treated
    // unknown as enabled, the setting would change to "true"; if it asked again the other way,
    // "is_enabled" would join the list.
    m_db->set_setting(QStringLiteral("dock_autostart"), QStringLiteral("false"));
    auto fake = std::make_shared<UnknownStartAtLogin>(true, m_db);
    KestruneApp::Options opts = options(false);
    opts.packaged = true;
    opts.platform = fake;
    KestruneApp app(m_db, opts);
    EXPECT_EQ(fake->calls, QStringList{QStringLiteral("known_state")});
    EXPECT_EQ(setting(QStringLiteral("dock_autostart")), QStringLiteral("false"));
}

TEST_F(KestruneAppTest, SpecificStartupWorkspaceBecomesTheCanvasWorkspace)
{
    VirtualEngine engine(m_db);
    const auto workspaces = engine.list_workspaces();
    // Must stop the test on failure, since the next line dereferences the last workspace. With at
    // least two, the last one is also not simply the first in the list.
    ASSERT_GE(workspaces.size(), 2);
    const qint64 chosen = *workspaces.last().id;
    m_db->set_setting(QStringLiteral("startup_workspace_mode"), QStringLiteral("specific"));
    m_db->set_setting(QStringLiteral("startup_workspace_id"), QString::number(chosen));

    KestruneApp app(m_db, options(false));

    // Asked through the test's own engine, so this shows that the choice reached the shared
    // database and not just the canvas.
    EXPECT_EQ(engine.get_active_workspace().id, chosen);
    ASSERT_NE(app.canvas(), nullptr);
    EXPECT_EQ(app.canvas()->active_workspace().id, chosen);
}

TEST_F(KestruneAppTest, StaleStartupWorkspaceIsResetAndTheActiveOneShown)
{
    m_db->set_setting(QStringLiteral("startup_workspace_mode"), QStringLiteral("specific"));
    // Relies on a new database having no workspace with this id.
    m_db->set_setting(QStringLiteral("startup_workspace_id"), QStringLiteral("9999"));

    KestruneApp app(m_db, options(false));

    // Both keys are rewritten: the mode falls back to "last_used" and the id is emptied rather
    // than removed, which is why the next check expects an empty string and not nullopt.
    EXPECT_EQ(setting(QStringLiteral("startup_workspace_mode")), QStringLiteral("last_used"));
    EXPECT_EQ(setting(QStringLiteral("startup_workspace_id")), QStringLiteral(""));
    EXPECT_EQ(app.canvas()->active_workspace().id, VirtualEngine(m_db).get_active_workspace().id);
}

TEST_F(KestruneAppTest, CanvasIsBuiltHiddenAndShowBringsItUp)
{
    KestruneApp app(m_db, options(false));
    ASSERT_NE(app.canvas(), nullptr);
    EXPECT_FALSE(app.canvas()->isVisible());
    ASSERT_NE(app.dock(), nullptr);
    // The app keeps no dock of its own; it hands out the one that belongs to the canvas. That dock
    // is already visible while the canvas is still hidden.
    EXPECT_EQ(app.dock(), app.canvas()->dock());
    EXPECT_TRUE(app.dock()->isVisible());

    app.show();
    EXPECT_TRUE(app.canvas()->isVisible());
    EXPECT_TRUE(app.dock()->isVisible());
}

TEST_F(KestruneAppTest, NoSystemTrayMeansNoIconAndAQuietStoreMessage)
{
    // Without a tray both accessors return null, so other tests that use tray() or tray_menu()
    // have to pass options(true).
    KestruneApp app(m_db, options(false));
    EXPECT_EQ(app.tray(), nullptr);
    EXPECT_EQ(app.tray_menu(), nullptr);
    EXPECT_EQ(app.canvas()->changes().tray_icon(), nullptr);
    // There is no expectation to check afterwards; the call passes by returning with no icon
    // present.
    app._on_store_update_available(); // nothing to show it through
}

TEST_F(KestruneAppTest, TrayIconCarriesTooltipMenuAndIsHandedToTheCanvas)
{
    KestruneApp app(m_db, options(true));
    ASSERT_NE(app.tray(), nullptr);
    EXPECT_EQ(app.tray()->toolTip(), QStringLiteral("Kestrune \u2014 Virtual Workspace Manager"));
    EXPECT_TRUE(app.tray()->isVisible());
    EXPECT_FALSE(app.tray()->icon().isNull());
    EXPECT_EQ(app.tray()->contextMenu(), app.tray_menu());
    // Compares pointers: the canvas must use this very icon, not a second one.
    EXPECT_EQ(app.canvas()->changes().tray_icon(), app.tray());
    EXPECT_EQ(app.tray_menu()->look().fill, QStringLiteral("#1E1E28"));
    EXPECT_EQ(app.tray_menu()->look().border, QStringLiteral("#374151"));
    EXPECT_EQ(app.tray_menu()->look().radius, 8.0);
}

TEST_F(KestruneAppTest, TrayMenuListsTheEntriesInOrder)
{
    // Profile and language are fixed before the app is built, because the menu is filled during
    // construction and its texts are compared character by character below.
    kestrune::platform::ScopedProfile windows(kestrune::platform::PlatformProfile::windows);
    m_db->set_setting(QStringLiteral("app_language"), QStringLiteral("en"));
    KestruneApp app(m_db, options(true));
    const QStringList expected{
        QStringLiteral("\U0001F5A5\uFE0F Show / Toggle Kestrune"),
        QStringLiteral("\U0001FA9F Switch to Native Desktop (Esc)"),
        QStringLiteral("\U0001F4CC Toggle Dock Always On Top (Ctrl+Shift+T)"),
        QStringLiteral("\U0001F504 Restart Kestrune (Ctrl+Shift+F5)"),
        QStringLiteral("---"),
        QStringLiteral("\u2B06\uFE0F Check for Updates..."),
        QStringLiteral("\u2139\uFE0F About Kestrune..."),
        QStringLiteral("---"),
        QStringLiteral("\u2715 Exit Kestrune"),
    };
    EXPECT_EQ(menuTexts(app), expected);
    // The key names are only part of the label text. An action that carried a real shortcut would
    // fail here.
    for (QAction *action : app.tray_menu()->actions())
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
}

TEST_F(KestruneAppTest, UpdateEntryIsOfferedOnlyWithAnUpdateDialog)
{
    {
        // The inner block destroys this app before the second one is built on the same database.
        // Position 5 is the update entry, as the first separator takes position 4.
        KestruneApp app(m_db, options(true));
        QAction *update = app.tray_menu()->actions().at(5);
        EXPECT_FALSE(update->isEnabled());
        EXPECT_FALSE(update->toolTip().isEmpty());
    }
    int opened = 0;
    KestruneApp::Options opts = options(true);
    opts.update_dialog = [&opened](QWidget *parent) {
        ++opened;
        auto *dialog = new QDialog(parent);
        // Queued, so the accept runs once an event loop is turning and not while the dialog is
        // still being created. That closes a dialog shown modally and lets trigger() return
        // without a user.
        QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
        return dialog;
    };
    KestruneApp app(m_db, opts);
    QAction *update = app.tray_menu()->actions().at(5);
    EXPECT_TRUE(update->isEnabled());
    update->trigger();
    EXPECT_EQ(opened, 1);
}

TEST_F(KestruneAppTest, LanguageChangeRebuildsTheMenuOnceAndKeepsTheIcon)
{
    KestruneApp app(m_db, options(true));
    // Set after construction, because the app may have started in the detected language. If that
    // were German, the first step of the loop would be no change at all and the menu would not be
    // rebuilt.
    get_i18n()->set_language(QStringLiteral("en"), false);
    QSystemTrayIcon *icon = app.tray();
    const QStringList before = menuTexts(app);

    for (const char *code : {"de", "sv"}) {
        // Read again on each pass: a language change replaces the menu object, while the icon must
        // stay the same and point to the new menu.
        const QObject *previousMenu = app.tray_menu();
        get_i18n()->set_language(QString::fromLatin1(code), false);
        EXPECT_NE(app.tray_menu(), previousMenu) << code;
        EXPECT_EQ(app.tray(), icon) << code;
        EXPECT_EQ(app.tray()->contextMenu(), app.tray_menu()) << code;
    }

    const QStringList after = menuTexts(app);
    // Positions 0 to 4, the four desktop entries and the first separator, do not follow the
    // language. The entries at 5, 6 and 8 do, and are compared with the translated texts.
    EXPECT_EQ(after.mid(0, 5), before.mid(0, 5));
    EXPECT_EQ(after.at(5), QStringLiteral("\u2B06\uFE0F ") + t(QStringLiteral("dock.check_updates")));
    EXPECT_EQ(after.at(6), QStringLiteral("\u2139\uFE0F ") + t(QStringLiteral("dock.about")));
    EXPECT_EQ(after.at(8), QStringLiteral("\u2715 ") + t(QStringLiteral("dock.exit")));
    EXPECT_NE(after.at(8), before.at(8));

    // The same language again changes nothing.
    const QObject *menu = app.tray_menu();
    get_i18n()->set_language(QStringLiteral("sv"), false);
    EXPECT_EQ(app.tray_menu(), menu);

    // One click after the rebuilds still toggles once.
    app.show();
    Q_EMIT app.tray()->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(app.canvas()->isVisible());
}

TEST_F(KestruneAppTest, LanguageChangeShowsAHiddenIconAgain)
{
    KestruneApp app(m_db, options(true));
    // Starting from English makes the switch to French a real change even if another test left
    // French set; choosing the current language again does nothing.
    get_i18n()->set_language(QStringLiteral("en"), false);
    app.tray()->hide();
    get_i18n()->set_language(QStringLiteral("fr"), false);
    EXPECT_TRUE(app.tray()->isVisible());
}

struct ActivationRow
{
    const char *name;
    QSystemTrayIcon::ActivationReason reason;
    // Says whether this reason counts as a click that switches the desktop.
    bool toggles;
};

void PrintTo(const ActivationRow &row, std::ostream *os)
{
    *os << row.name;
}

class KestruneAppActivation : public KestruneAppTest, public ::testing::WithParamInterface<ActivationRow>
{
};

// Calls the handler directly on an app without a tray, so the reason alone decides. The canvas is
// visible after two calls in either case, hidden and shown again or never touched, so the signal
// counter is needed to tell these apart.
TEST_P(KestruneAppActivation, OnlyClicksToggleTheDesktop)
{
    const ActivationRow &row = GetParam();
    KestruneApp app(m_db, options(false));
    app.show();
    int visibilityChanges = 0;
    // Connected after show(), so that the first appearance of the canvas is not counted.
    QObject::connect(app.canvas(), &kestrune::ui::desktop::KestruneCanvas::desktop_visibility_changed,
                     [&visibilityChanges](bool) { ++visibilityChanges; });

    app._on_tray_activated(row.reason);
    EXPECT_EQ(app.canvas()->isVisible(), !row.toggles);

    app._on_tray_activated(row.reason);
    EXPECT_TRUE(app.canvas()->isVisible());
    EXPECT_EQ(visibilityChanges == 0, !row.toggles);
}

INSTANTIATE_TEST_SUITE_P(Rows, KestruneAppActivation,
                         ::testing::Values(ActivationRow{"trigger", QSystemTrayIcon::Trigger, true},
                                           ActivationRow{"double_click", QSystemTrayIcon::DoubleClick, true},
                                           ActivationRow{"context", QSystemTrayIcon::Context, false},
                                           ActivationRow{"middle_click", QSystemTrayIcon::MiddleClick, false},
                                           ActivationRow{"unknown", QSystemTrayIcon::Unknown, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// One toggle from each state the canvas can be in, by each way the tray
// offers: a click, a double click and the menu's show-or-toggle entry.
struct ToggleState
{
    const char *name;
    // Runs after show(), so it starts from the virtual desktop on screen; the "virtual_shown" row
    // therefore has nothing to do here.
    std::function<void(kestrune::ui::desktop::KestruneCanvas *)> enter;
    bool virtual_after;
};

struct ToggleSource
{
    const char *name;
    // Needs an app with a tray, since the sources go through the icon's signal or the menu's first
    // action.
    std::function<void(KestruneApp &)> toggle;
};

class KestruneAppToggle : public KestruneAppTest,
                          public ::testing::WithParamInterface<std::tuple<ToggleState, ToggleSource>>
{
};

TEST_P(KestruneAppToggle, MovesBetweenVirtualAndNativeDesktop)
{
    const auto &[state, source] = GetParam();
    KestruneApp app(m_db, options(true));
    app.show();
    state.enter(app.canvas());

    source.toggle(app);
    // The recorded state and the window itself are checked separately, because they have to agree:
    // a canvas that is hidden while still marked active would fail.
    EXPECT_EQ(app.canvas()->desktop_states().virtual_desktop_active(), state.virtual_after);
    EXPECT_EQ(app.canvas()->isVisible(), state.virtual_after);
}

// Combine pairs every state with every source, three by three, giving nine tests with names such
// as "native_by_click". Only the state decides the outcome, so a new source needs no expected
// value of its own.
INSTANTIATE_TEST_SUITE_P(
    Rows, KestruneAppToggle,
    ::testing::Combine(
        ::testing::Values(
            ToggleState{"virtual_shown", [](auto *) {}, false},
            ToggleState{"native", [](auto *canvas) { canvas->switch_to_native_desktop(); }, true},
            ToggleState{"in_tray", [](auto *canvas) { canvas->desktop_states().minimize_to_tray(); }, true}),
        ::testing::Values(
            ToggleSource{"click", [](KestruneApp &app) { Q_EMIT app.tray()->activated(QSystemTrayIcon::Trigger); }},
            ToggleSource{"double_click",
                         [](KestruneApp &app) { Q_EMIT app.tray()->activated(QSystemTrayIcon::DoubleClick); }},
            ToggleSource{"menu_entry", [](KestruneApp &app) { app.tray_menu()->actions().at(0)->trigger(); }})),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + "_by_" + std::get<1>(info.param).name;
    });

TEST_F(KestruneAppTest, MenuEntriesReachTheCanvas)
{
    KestruneApp app(m_db, options(true));
    app.show();
    // Holds plain pointers to the menu's actions. They stay usable here because no language change
    // replaces the menu during the test.
    const auto actions = app.tray_menu()->actions();

    actions.at(1)->trigger(); // native desktop
    EXPECT_FALSE(app.canvas()->isVisible());
    EXPECT_FALSE(app.canvas()->desktop_states().virtual_desktop_active());

    actions.at(0)->trigger(); // show / toggle
    EXPECT_TRUE(app.canvas()->isVisible());
    EXPECT_TRUE(app.canvas()->desktop_states().virtual_desktop_active());

    actions.at(2)->trigger(); // no dock: nothing to flip, nothing breaks
    EXPECT_TRUE(app.canvas()->isVisible());
}

TEST_F(KestruneAppTest, TrayMessageClickBringsTheVirtualDesktopBack)
{
    KestruneApp app(m_db, options(true));
    app.show();
    app.canvas()->switch_to_native_desktop();
    // Emitted by hand in place of a user clicking the message balloon.
    Q_EMIT app.tray()->messageClicked();
    EXPECT_TRUE(app.canvas()->isVisible());
    EXPECT_TRUE(app.canvas()->desktop_states().virtual_desktop_active());
}

// Sends bytes over the channel the way a later launch does and lets the
// event loop deliver them until `done` holds (or a generous deadline passes).
template<class Done>
bool sendAndWait(const KestruneApp &app, const QByteArray &bytes, Done done)
{
    QLocalSocket socket;
    socket.connectToServer(app.ipc_server()->socket_path());
    // Connecting does not need the app's event loop to run; it is the delivery of the bytes
    // further down that does.
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(bytes);
    socket.flush();
    socket.waitForBytesWritten(2000);
    // The server lives in this same process, so the line is read and acted on only while events
    // are being run here. The socket stays open until that is over.
    kestrune::test::run_events_until(done, 10000);
    socket.disconnectFromServer();
    // Evaluated once more, so running into the deadline gives false instead of counting as
    // success.
    return done();
}

TEST_F(KestruneAppTest, ServerListensInAPrivateFolder)
{
    KestruneApp app(m_db, options(false));
    ASSERT_NE(app.ipc_server(), nullptr);
    EXPECT_TRUE(app.ipc_server()->is_listening());
    // As a child of the canvas, the server is deleted along with it under Qt's ownership rules.
    EXPECT_EQ(app.ipc_server()->parent(), app.canvas());
    // The inner QFileInfo gives the folder that holds the socket, the outer one reads that
    // folder's permissions. A single group or other bit is enough to fail.
    const auto perms = QFileInfo(QFileInfo(app.ipc_server()->socket_path()).path()).permissions();
    EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                          | QFile::WriteOther | QFile::ExeOther));
}

TEST_F(KestruneAppTest, ActivateBringsTheVirtualDesktopBack)
{
    KestruneApp app(m_db, options(false));
    app.show();
    app.canvas()->switch_to_native_desktop();
    // Makes sure the canvas really is hidden, since otherwise the wait below would succeed before
    // the message had done anything.
    ASSERT_FALSE(app.canvas()->isVisible());
    EXPECT_TRUE(sendAndWait(app, "ACTIVATE\n", [&] { return app.canvas()->isVisible(); }));
    EXPECT_TRUE(app.canvas()->desktop_states().virtual_desktop_active());
}

TEST_F(KestruneAppTest, AddItemPutsTheFileOnThatWorkspace)
{
    KestruneApp app(m_db, options(false));
    const qint64 workspace = *VirtualEngine(m_db).list_workspaces().last().id;
    // The file name contains the channel's own separator. In "ADD_ITEM|<id>|<dir>/a|b.txt" only
    // the first two bars may split the line; splitting at the third would cut the path off at "a".
    const QString path = kestrune::test::makeTempDir(QStringLiteral("drop")) + QStringLiteral("/a|b.txt");
    ASSERT_TRUE(kestrune::test::writeFile(path, "x"));
    const QByteArray line = "ADD_ITEM|" + QByteArray::number(workspace) + "|" + path.toUtf8() + "\n";
    // Each poll builds a new engine on the shared database, so the item counts as added only when
    // it can be read back from there.
    EXPECT_TRUE(sendAndWait(app, line, [&] { return !VirtualEngine(m_db).get_desktop_items(workspace).isEmpty(); }));
    const auto items = VirtualEngine(m_db).get_desktop_items(workspace);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().name, QStringLiteral("a|b.txt"));
    EXPECT_FALSE(app.canvas()->isVisible()); // adding brings no window forward
}

// A path on another machine is never opened, by either check: the channel
// refuses the line before the instance sees it, and the instance turns
// away one that reaches it all the same. Neither brings a window forward.
TEST_F(KestruneAppTest, ImportOfANetworkPathIsIgnored)
{
    KestruneApp app(m_db, options(false));
    bool reached_the_instance = false;
    // Listens at the border between the two checks: the signal is how the channel passes an
    // accepted import on to the instance.
    QObject::connect(app.ipc_server(), &kestrune::app::SingleInstanceServer::import_requested,
                     [&](const QString &) { reached_the_instance = true; });
    // An ACTIVATE after the import shows that the import line was handled
    // first.
    EXPECT_TRUE(sendAndWait(app, "IMPORT|\\\\server\\share\\w.kestrune\nACTIVATE\n",
                            [&] { return app.canvas()->isVisible(); }));
    EXPECT_FALSE(reached_the_instance);

    // The instance's own check, for a request that passed the channel.
    app.canvas()->switch_to_native_desktop();
    ASSERT_FALSE(app.canvas()->isVisible());
    // Backslashes and forward slashes both name a network share, so each spelling must be caught.
    for (const char *path : {"\\\\server\\share\\w.kestrune", "//server/share/w.kestrune"}) {
        SCOPED_TRACE(path);
        // A new log for each path, so the expected single message has to be written anew each
        // time.
        const kestrune::test::CategoryLog log("kestrune.app.channel");
        // Emitting the signal directly skips the channel's parsing and its check, leaving only the
        // instance's own.
        Q_EMIT app.ipc_server()->import_requested(QString::fromUtf8(path));
        EXPECT_EQ(log.captured(), QStringList{QStringLiteral("Ignoring an import request for a network path")});
        EXPECT_FALSE(app.canvas()->isVisible()) << "the canvas came forward for a network path";
    }
}

// What the dock's review was opened for, and what stood on the screen then.
struct Review
{
    QStringList uuids;
    bool canvas_shown = false;
    bool over_the_dock = false;
};

// A later launch's file: the canvas comes forward as the request arrives,
// the dock's review of that file opens only after the delay.
TEST_F(KestruneAppTest, ImportBringsTheCanvasForwardThenOpensTheReviewOfThatFile)
{
    const QString dir = kestrune::test::makeTempDir(QStringLiteral("shared"));
    const QString file = dir + QStringLiteral("/team set.kestrune");
    const QString uuid = QStringLiteral("7d1c2b3a-4e5f-4a6b-8c7d-0e1f2a3b4c5d");
    ASSERT_TRUE(kestrune::test::write_workspace_file(file, uuid, QStringLiteral("Shared Set"), dir));
    KestruneApp app(m_db, options(false));
    app.show();
    app.canvas()->switch_to_native_desktop();
    ASSERT_FALSE(app.canvas()->isVisible());

    // Empty until the dialog opens, so it serves both as the record of the review and as the
    // condition the wait below looks for.
    std::optional<Review> review;
    // Has to be in place before the import is sent, as it takes over the dialog when the dock
    // opens it. A failed ASSERT leaves only this lambda, so a dialog of the wrong type leaves the
    // review empty and the wait runs to its deadline.
    const kestrune::ui::dialogs::ScopedModalRunner runner(kestrune::test::driving([&](QDialog &dialog) {
        auto *import = qobject_cast<kestrune::ui::dialogs::ImportWorkspaceDialog *>(&dialog);
        ASSERT_NE(import, nullptr) << dialog.metaObject()->className();
        review = Review{import->get_selections().keys(), app.canvas()->isVisible(),
                        dialog.parentWidget() == app.dock()->window()};
        dialog.reject();
    }));
    // Both flags start at the failing value, so the checks cannot pass if the signal never
    // arrives.
    bool shown_at_request = false;
    bool reviewed_at_request = true;
    // Qt runs slots in the order they were connected. This one is added after the app was built,
    // so it sees what the app has done on receiving the request, before the delayed review.
    QObject::connect(app.ipc_server(), &kestrune::app::SingleInstanceServer::import_requested, [&](const QString &) {
        shown_at_request = app.canvas()->isVisible() && app.dock()->isVisible();
        reviewed_at_request = review.has_value();
    });

    EXPECT_TRUE(sendAndWait(app, "IMPORT|" + file.toUtf8() + "\n", [&] { return review.has_value(); }));
    EXPECT_TRUE(shown_at_request);
    EXPECT_FALSE(reviewed_at_request) << "the review opened before the windows came forward";
    ASSERT_TRUE(review);
    EXPECT_EQ(review->uuids, QStringList{uuid});
    EXPECT_TRUE(review->canvas_shown);
    EXPECT_TRUE(review->over_the_dock);
    EXPECT_TRUE(app.canvas()->desktop_states().virtual_desktop_active());
}

// The review itself says when a file cannot be read; the channel adds
// nothing of its own.
TEST_F(KestruneAppTest, ImportOfAMissingFileEndsInTheDocksFailureBox)
{
    const QString file = kestrune::test::makeTempDir(QStringLiteral("gone")) + QStringLiteral("/gone.kestrune");
    KestruneApp app(m_db, options(false));
    kestrune::test::PromptScript prompts;
    // Announced before the line is sent, so the script is ready for the box when it appears.
    prompts->expect(kestrune::ui::PromptKind::Critical);
    EXPECT_TRUE(sendAndWait(app, "IMPORT|" + file.toUtf8() + "\n", [&] { return !prompts.asked().isEmpty(); }));
    EXPECT_EQ(kestrune::test::shown_prompts(prompts),
              QStringList{QStringLiteral("Import Failed|Could not read any valid workspaces from:\n") + file});
}

// Whichever road a file on another machine comes by, the dock never gets
// it, so nothing reads it: no review, no box.
TEST_F(KestruneAppTest, AWorkspaceFileOnAnotherMachineNeverReachesTheDock)
{
    KestruneApp app(m_db, options(false));
    kestrune::test::PromptScript prompts;
    bool reviewed = false;
    // Notes any dialog run through the modal runner and turns it down, so an unexpected review is
    // recorded instead of blocking the test.
    const kestrune::ui::dialogs::ScopedModalRunner runner([&](QDialog &) {
        reviewed = true;
        return int(QDialog::Rejected);
    });
    // Counts the files the dock has finished with, whether or not the import succeeded. The signal
    // is the only sign that the delayed handling is over.
    int handled = 0;
    QObject::connect(app.dock(), &kestrune::ui::KestruneDock::import_file_handled, [&](bool) { ++handled; });
    // Four spellings of a remote file: a share with backslashes, the same with forward slashes, a
    // file URL with a host, and the long-path form of a share.
    for (const char *path : {"\\\\server\\share\\w.kestrune", "//server/share/w.kestrune",
                             "file://server/share/w.kestrune", "\\\\?\\UNC\\server\\share\\w.kestrune"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(app.open_workspace_import(QString::fromUtf8(path)));
    }
    // A local file handed over after them is dealt with first, so nothing
    // of the refused ones is still on its way.
    const QString gone = kestrune::test::makeTempDir(QStringLiteral("gone")) + QStringLiteral("/gone.kestrune");
    prompts->expect(kestrune::ui::PromptKind::Critical);
    EXPECT_TRUE(app.open_workspace_import(gone));
    kestrune::test::run_events_until([&] { return handled != 0; }, 10000);
    // Exactly one, for the local file. Had a refused path been queued as well, it would have been
    // handled earlier and its own count would show up here.
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(reviewed);
    // The one box belongs to the missing local file, so the four refused paths raised none.
    EXPECT_EQ(prompts.asked().size(), 1);
}

} // namespace
