// The canvas minimised or hidden by the system while the virtual desktop
// shows: brought back or given way to the native desktop per the setting
// win_d_behavior, and the report of every show and hide.

#include "core/storage/database.h"
#include "platform/native/process_spawn.h"
#include "support/deferred_calls.h"
#include "support/event_wait.h"
#include "support/logs/flight_log.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/canvas_lifecycle.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QWindowStateChangeEvent>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using core::DatabaseManager;

const QString kPreserving = QStringLiteral("WIN_D|Preserving virtual desktop after Win+D (restoring canvas)");
const QString kShow = QStringLiteral("CANVAS|showEvent");
const QString kRestoring = QStringLiteral("CANVAS|Restoring canvas from unexpected shell hideEvent");
// The timed looks after a minimise, as the canvas's deferred runner sees them.
const QString kLook = QStringLiteral("preserve virtual desktop");
// Long enough for the dock's tries on a machine under heavy load; a wait
// ends as soon as what it waits for has happened.
constexpr int kGenerousMs = 60000;

QString hide_line(const char *flag, const QString &mode)
{
    return QStringLiteral("CANVAS|hideEvent (virtual_active=%1, mode=%2)").arg(QLatin1String(flag), mode);
}

class CanvasRecovery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("canvas-recovery"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_canvas->show();
        QObject::connect(m_canvas.get(), &KestruneCanvas::desktop_visibility_changed,
                         [this](bool visible) { m_emitted << visible; });
        m_emitted.clear();
        m_log.reset();
    }

    void set_mode(const QString &mode) { m_db->set_setting(QStringLiteral("win_d_behavior"), mode); }

    void minimise() { m_canvas->setWindowState(m_canvas->windowState() | Qt::WindowMinimized); }

    // Waits until every try of the dock's restore series has had its turn.
    static void wait_for_the_docks_tries(const ui::KestruneDock &dock)
    {
        ASSERT_TRUE(test::run_events_until([&] { return dock._restore_tries_pending() == 0; }, kGenerousMs));
    }

    // The canvas's own lines: the dock logs what it is told on its own, and
    // the file tracking's start-up (EVENT) runs on a timer of its own, which
    // a busy machine may fire in the middle of a test.
    QStringList log() const { return m_log.lines({QStringLiteral("DOCK"), QStringLiteral("EVENT")}); }

    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    QList<bool> m_emitted;
    test::FlightLogReader m_log;
};

// ---- a minimise in the virtual desktop state ----------------------------------

TEST_F(CanvasRecovery, SwitchToNativeGivesWayAtOnce)
{
    set_mode(QStringLiteral("switch_to_native"));
    m_canvas->show_toast(QStringLiteral("Title"), QStringLiteral("Text"));

    minimise();

    EXPECT_FALSE(m_canvas->isVisible());
    EXPECT_FALSE(m_canvas->desktop_states().virtual_desktop_active());
    EXPECT_FALSE(m_canvas->toasts().widget()->isVisible());
    EXPECT_EQ(m_emitted, (QList<bool>{false, false}));
    EXPECT_TRUE(m_canvas->dock()->isVisible());
    EXPECT_FALSE(m_canvas->dock()->is_virtual_desktop_visible());
}

struct PreserveRow
{
    const char *name;
    std::optional<QString> mode;
};

void PrintTo(const PreserveRow &row, std::ostream *os)
{
    *os << row.name;
}

class CanvasPreserve : public CanvasRecovery, public ::testing::WithParamInterface<PreserveRow>
{
};

TEST_P(CanvasPreserve, MinimiseIsUndoneWithoutActivation)
{
    if (GetParam().mode)
        set_mode(*GetParam().mode);
    m_canvas->setAttribute(Qt::WA_ShowWithoutActivating, false);
    test::DeferredCalls later;
    m_canvas->_set_deferred_runner(later.runner());

    minimise();

    EXPECT_FALSE(m_canvas->isMinimized());
    EXPECT_TRUE(m_canvas->isVisible());
    EXPECT_TRUE(m_canvas->desktop_states().virtual_desktop_active());
    EXPECT_FALSE(m_canvas->testAttribute(Qt::WA_ShowWithoutActivating)) << "the earlier value is put back";
    EXPECT_EQ(log().count(kPreserving), 1);
    // The platform echoes the minimise as a state change of its own, which
    // is undone the same way.
    QCoreApplication::processEvents();
    const qsizetype restores = log().count(kPreserving);
    // The looks after 40 and 120 ms find nothing left to do.
    EXPECT_GE(later.run(kLook, 40), 1);
    EXPECT_GE(later.run(kLook, 120), 1);
    EXPECT_TRUE(later.delays(kLook).isEmpty()) << "only those two";
    EXPECT_EQ(log().count(kPreserving), restores);
    EXPECT_TRUE(m_canvas->isVisible());
    EXPECT_FALSE(m_canvas->isMinimized());
}

INSTANTIATE_TEST_SUITE_P(Rows, CanvasPreserve,
                         ::testing::Values(PreserveRow{"setting_absent", std::nullopt},
                                           PreserveRow{"preserve_virtual", QStringLiteral("preserve_virtual")},
                                           PreserveRow{"unknown_value", QStringLiteral("keep-it")}),
                         [](const auto &info) { return std::string(info.param.name); });

// Keeps the canvas from hearing of its own minimise and hide, as when the
// system minimises it again without a notice that arrives in time.
class DeafToStateChanges : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        return event->type() == QEvent::WindowStateChange || event->type() == QEvent::Hide;
    }
};

TEST_F(CanvasRecovery, TheLaterLooksActOnlyOnAWindowMinimisedAgain)
{
    test::DeferredCalls later;
    m_canvas->_set_deferred_runner(later.runner());
    minimise();
    QCoreApplication::processEvents();
    const qsizetype restores = log().count(kPreserving);
    ASSERT_FALSE(m_canvas->isMinimized());

    DeafToStateChanges deaf;
    m_canvas->installEventFilter(&deaf);
    minimise();
    ASSERT_TRUE(m_canvas->isMinimized());

    EXPECT_GE(later.run(kLook, 40), 1);
    EXPECT_FALSE(m_canvas->isMinimized()) << "brought back by the look after 40 ms";
    EXPECT_EQ(log().count(kPreserving), restores + 1);
    EXPECT_GE(later.run(kLook, 120), 1);
    EXPECT_EQ(log().count(kPreserving), restores + 1) << "the look after 120 ms found nothing";
    m_canvas->removeEventFilter(&deaf);
}

TEST_F(CanvasRecovery, AMinimiseOutsideTheVirtualDesktopIsLeftAlone)
{
    test::DeferredCalls later;
    m_canvas->_set_deferred_runner(later.runner());
    for (const auto &enter : std::initializer_list<std::function<void()>>{
             [&] { m_canvas->switch_to_native_desktop(); }, [&] { m_canvas->desktop_states().minimize_to_tray(); }}) {
        enter();
        m_log.reset();
        minimise();
        QCoreApplication::processEvents();
        EXPECT_TRUE(later.delays(kLook).isEmpty()) << "no look is due";
        EXPECT_FALSE(m_canvas->isVisible());
        EXPECT_FALSE(m_canvas->desktop_states().virtual_desktop_active());
        EXPECT_FALSE(log().contains(kPreserving));
        m_canvas->switch_to_virtual_desktop();
    }
}

// ---- a hide in the virtual desktop state ---------------------------------------

TEST_F(CanvasRecovery, AnUnexpectedHideIsUndoneOnTheNextTurnWithoutASignal)
{
    m_canvas->hide();

    EXPECT_EQ(log(), (QStringList{hide_line("True", QStringLiteral("preserve_virtual")), kRestoring}));
    EXPECT_TRUE(m_emitted.isEmpty());
    EXPECT_FALSE(m_canvas->isVisible());

    test::run_events_for(0);
    test::run_events_for(10);
    EXPECT_TRUE(m_canvas->isVisible());
    EXPECT_EQ(log(), (QStringList{hide_line("True", QStringLiteral("preserve_virtual")), kRestoring, kPreserving,
                                  kShow}));
    EXPECT_EQ(m_emitted, QList<bool>{true});
    EXPECT_TRUE(m_canvas->desktop_states().virtual_desktop_active());
}

TEST_F(CanvasRecovery, AnUnexpectedHideWithSwitchToNativeGivesWayOnTheNextTurn)
{
    set_mode(QStringLiteral("switch_to_native"));
    m_canvas->hide();
    EXPECT_EQ(log(), QStringList{hide_line("True", QStringLiteral("switch_to_native"))});
    EXPECT_TRUE(m_canvas->desktop_states().virtual_desktop_active()) << "not before the event loop's next turn";

    test::run_events_for(10);
    EXPECT_FALSE(m_canvas->desktop_states().virtual_desktop_active());
    EXPECT_FALSE(m_canvas->isVisible());
    EXPECT_EQ(m_emitted, QList<bool>{false}) << "only the switch's own: the canvas was hidden already";
}

struct ExpectedHideRow
{
    const char *name;
    std::function<void(KestruneCanvas &)> hide;
    const char *flag;
};

void PrintTo(const ExpectedHideRow &row, std::ostream *os)
{
    *os << row.name;
}

class CanvasExpectedHide : public CanvasRecovery, public ::testing::WithParamInterface<ExpectedHideRow>
{
};

TEST_P(CanvasExpectedHide, OnlyReportsTheHide)
{
    const ExpectedHideRow &row = GetParam();
    row.hide(*m_canvas);
    const QStringList right_after = log();
    ASSERT_FALSE(right_after.isEmpty());
    EXPECT_EQ(right_after.first(), hide_line(row.flag, QStringLiteral("preserve_virtual")));
    EXPECT_FALSE(right_after.contains(kRestoring));
    ASSERT_FALSE(m_emitted.isEmpty());
    EXPECT_FALSE(m_emitted.first());

    test::run_events_for(50);
    EXPECT_FALSE(m_canvas->isVisible());
    EXPECT_FALSE(log().contains(kPreserving));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CanvasExpectedHide,
    ::testing::Values(ExpectedHideRow{"native_desktop", [](KestruneCanvas &c) { c.switch_to_native_desktop(); }, "False"},
                      ExpectedHideRow{"tray", [](KestruneCanvas &c) { c.desktop_states().minimize_to_tray(); }, "False"},
                      // A closed canvas has stopped its services and stays
                      // closed, restart or not.
                      ExpectedHideRow{"close", [](KestruneCanvas &c) { c.close(); }, "True"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasRecovery, AHideDuringARestartOnlyReportsIt)
{
    auto spawner = std::make_shared<platform::native::StandInProcessSpawner>();
    platform::native::set_process_spawn_api(spawner);
    m_canvas->lifecycle().set_restart_hard_end(std::chrono::hours(1), [] {});

    m_canvas->restart_application();
    platform::native::set_process_spawn_api(nullptr);
    ASSERT_EQ(spawner->spawns().size(), 1);

    ASSERT_TRUE(m_canvas->lifecycle().restarting());
    EXPECT_FALSE(log().contains(kRestoring));
    test::run_events_for(50);
    EXPECT_FALSE(m_canvas->isVisible());
}

// ---- shows ------------------------------------------------------------------------

TEST_F(CanvasRecovery, EveryShowIsReportedAndLogged)
{
    m_canvas->switch_to_native_desktop();
    m_emitted.clear();
    m_log.reset();

    m_canvas->show();

    EXPECT_EQ(m_emitted, QList<bool>{true});
    EXPECT_EQ(log(), QStringList{kShow});
}

// ---- a window-state change that leaves the canvas shown ------------------------

struct ReactivateRow
{
    const char *name;
    std::optional<QString> mode;
    bool marked_active;
};

void PrintTo(const ReactivateRow &row, std::ostream *os)
{
    *os << row.name;
}

class CanvasReactivate : public CanvasRecovery, public ::testing::WithParamInterface<ReactivateRow>
{
};

TEST_P(CanvasReactivate, AShownCanvasIsMarkedActiveOnlyUnderPreserveVirtual)
{
    const ReactivateRow &row = GetParam();
    if (row.mode)
        set_mode(*row.mode);
    m_canvas->switch_to_native_desktop();
    // Shown by other means than the switch: the flag is still false.
    m_canvas->show();
    ASSERT_FALSE(m_canvas->desktop_states().virtual_desktop_active());

    QWindowStateChangeEvent change(Qt::WindowMinimized);
    QCoreApplication::sendEvent(m_canvas.get(), &change);

    EXPECT_EQ(m_canvas->desktop_states().virtual_desktop_active(), row.marked_active);
    // The dock learns the canvas's window again only when it is marked.
    EXPECT_EQ(m_canvas->dock()->canvas_hwnd() != 0, row.marked_active);
}

INSTANTIATE_TEST_SUITE_P(Rows, CanvasReactivate,
                         ::testing::Values(ReactivateRow{"setting_absent", std::nullopt, true},
                                           ReactivateRow{"preserve_virtual", QStringLiteral("preserve_virtual"), true},
                                           ReactivateRow{"switch_to_native", QStringLiteral("switch_to_native"), false},
                                           ReactivateRow{"unknown_value", QStringLiteral("keep-it"), false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasRecovery, TheSecondFormRestoresWithoutCheckingAndWithoutALogLine)
{
    m_canvas->dock()->showMinimized();
    m_canvas->desktop_states().restore_canvas_from_minimize();
    EXPECT_TRUE(m_canvas->isVisible());
    EXPECT_FALSE(m_canvas->dock()->isMinimized());
    EXPECT_TRUE(log().isEmpty());

    m_canvas->desktop_states().minimize_to_tray();
    m_canvas->desktop_states().restore_canvas_from_minimize();
    EXPECT_FALSE(m_canvas->isVisible()) << "not from the tray";
}

// ---- the dock's own recovery ----------------------------------------------------

TEST_F(CanvasRecovery, TheDockComesBackAfterASystemHideButNotAfterItsClose)
{
    ui::KestruneDock &dock = *m_canvas->dock();
    dock.hide();
    ASSERT_TRUE(test::run_events_until([&] { return dock.isVisible(); }, kGenerousMs));

    dock.close();
    wait_for_the_docks_tries(dock);
    EXPECT_FALSE(dock.isVisible());
}

// The dock's own key takes the canvas away, never the dock: the dock stays
// in front of the native desktop, and the canvas, hidden on purpose, is not
// brought back by any retry.
TEST_F(CanvasRecovery, TheDocksOwnKeyLeavesTheDockInFrontOfTheNativeDesktop)
{
    ui::KestruneDock &dock = *m_canvas->dock();
    dock._toggle_dock_hotkey();
    ASSERT_FALSE(m_canvas->isVisible());
    wait_for_the_docks_tries(dock);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dock.isVisible());
    EXPECT_FALSE(dock.is_virtual_desktop_visible());
    EXPECT_FALSE(m_canvas->isVisible());
    EXPECT_FALSE(m_canvas->desktop_states().virtual_desktop_active());

    dock._toggle_dock_hotkey();
    EXPECT_TRUE(m_canvas->isVisible());
    EXPECT_TRUE(dock.isVisible());
    EXPECT_TRUE(dock.is_virtual_desktop_visible());
}

TEST_F(CanvasRecovery, TheDockStoresOnlyTheTwoKnownBehaviours)
{
    ui::KestruneDock &dock = *m_canvas->dock();
    EXPECT_EQ(dock.win_d_behavior(), QStringLiteral("preserve_virtual"));
    dock.set_win_d_behavior(QStringLiteral("switch_to_native"));
    EXPECT_EQ(dock.win_d_behavior(), QStringLiteral("switch_to_native"));
    dock.set_win_d_behavior(QStringLiteral("Switch_To_Native"));
    EXPECT_EQ(m_db->get_setting(QStringLiteral("win_d_behavior")), QStringLiteral("preserve_virtual"));
}

} // namespace
} // namespace kestrune
