// The bell's history popover on a real canvas with an injected monotonic
// clock: the toggle, the debounce after the popover closed itself, the
// placement under the bell, marking the history read; the tray link and the
// first watcher start.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sync/target_sync.h"
#include "support/event_wait.h"
#include "support/logs/category_log.h"
#include "support/logs/flight_log.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/widgets/smooth_button.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::desktop::FileChangeHistoryPopover;

namespace {

// Exercises the bell's history popover on a canvas built over a fresh database, with time read
// from m_now instead of a running clock. Tests click the bell through open_file_changes_popover,
// advance m_now by hand and judge the result by the popover, the dock's badge and the bell lines
// of the flight log. One table covers the ways of closing and the delay before the next click,
// another the position function alone. The last tests cover the tray icon and the watcher's
// delayed first start, which runs on a real timer.
class CanvasHistory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("canvas_history"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        // The lambda reads m_now at the moment of the call, so changing the member moves time at
        // once. It holds a pointer to the fixture, so the canvas must not outlive it.
        m_canvas->changes()._set_monotonic_clock([this] { return m_now; });
        m_canvas->show();
        // Drops whatever was logged while the canvas was built and shown, so bell_lines begins
        // with the test's own first click.
        m_log.reset();
    }

    // Destroys the canvas while the fixture that its clock lambda points to is still whole.
    void TearDown() override { m_canvas.reset(); }

    core::VirtualEngine &engine() const { return *m_canvas->engine(); }

    FileChangeHistoryPopover *popover() const { return m_canvas->changes()._history_popover(); }

    // A popover that does not exist yet counts as not shown, so tests may ask before the first
    // opening.
    bool shown() const { return popover() && popover()->isVisible(); }

    // The flight-log EVENT lines about the bell, in order.
    QStringList bell_lines() const
    {
        QStringList lines;
        for (const QString &line : m_log.lines()) {
            // The six characters cut off are the category and its bar, so the returned lines start
            // with bell_.
            if (line.startsWith(QLatin1String("EVENT|bell_")))
                lines << line.mid(6);
        }
        return lines;
    }

    // Writes a moved event straight through the engine without telling the notifier. A test that
    // wants the badge or the open list to follow has to call emit_badge_count afterwards.
    void record(const QString &title, bool resolved)
    {
        engine().record_file_change_event(QStringLiteral("moved"), m_dir + QLatin1Char('/') + title, QString(), title,
                                          QString(), {}, {}, nullptr, resolved);
    }

    // Counted in seconds: a step of 0.1234 appears in the log as 123.4 ms. The start value lies
    // far from 0.0, which _last_hide_monotonic gives when no closing time is recorded.
    double m_now = 1000.0;
    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    test::FlightLogReader m_log;
};

// ---- toggle and debounce ---------------------------------------------------------

struct CloseRow
{
    const char *name;
    // Closes the open popover, as the user or the canvas would.
    std::function<void(KestruneCanvas &, FileChangeHistoryPopover &)> close;
    double later_sec; // the next bell click comes this long after the close
    // True if that click must open the popover again, false if it must be swallowed as belonging
    // to the close.
    bool reopens;
};

void PrintTo(const CloseRow &row, std::ostream *os)
{
    *os << row.name;
}

// Uses WithParamInterface because CanvasHistory already derives from ::testing::Test;
// TestWithParam would bring in a second Test base and make its members ambiguous.
class BellDebounce : public CanvasHistory, public ::testing::WithParamInterface<CloseRow>
{
};

// Has the signature of CloseRow::close so that it can stand in the table directly. It sends a
// press without a release, three pixels in from the lower left corner of the canvas, and the press
// alone has to close the popover.
void press_outside(KestruneCanvas &canvas, FileChangeHistoryPopover &)
{
    QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(3, canvas.height() - 3));
}

TEST_P(BellDebounce, AClickRightAfterASelfCloseIsIgnored)
{
    const CloseRow &row = GetParam();
    m_canvas->changes().open_file_changes_popover();
    ASSERT_TRUE(shown());
    // Past the grace after the show, so deactivations count.
    m_now += 1.0;

    row.close(*m_canvas, *popover());
    ASSERT_FALSE(shown()) << "closed";
    m_now += row.later_sec;
    // Forgets the lines of the opening and the closing, so lines[0] below belongs to the second
    // click.
    m_log.reset();

    m_canvas->changes().open_file_changes_popover();

    EXPECT_EQ(shown(), row.reopens);
    const QStringList lines = bell_lines();
    // Must stop the test on failure, because the checks below index the first two lines.
    ASSERT_GE(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("bell_clicked"))) << lines[0].toStdString();
    // The two checks mirror each other: a swallowed click logs the debounced line second, an
    // accepted one logs the open line there.
    EXPECT_EQ(lines[1].startsWith(QLatin1String("bell_popover_debounced")), !row.reopens) << lines[1].toStdString();
    EXPECT_EQ(lines[1].startsWith(QLatin1String("bell_popover_open")), row.reopens) << lines[1].toStdString();
}

// The debounce lasts 0.22 s and its end is exclusive: at 0.219 s the click is ignored, at 0.22 s
// it opens. An outside press, a lost activation and the switch to the native desktop start it. The
// bell, the close button and Escape do not, so those rows reopen with no delay at all.
INSTANTIATE_TEST_SUITE_P(
    Rows, BellDebounce,
    ::testing::Values(
        CloseRow{"press_outside_soon", press_outside, 0.1, false},
        CloseRow{"press_outside_just_before", press_outside, 0.219, false},
        CloseRow{"press_outside_at_the_limit", press_outside, 0.22, true},
        CloseRow{"bell_toggle", [](KestruneCanvas &canvas, FileChangeHistoryPopover &) { canvas.changes().open_file_changes_popover(); },
                 0.0, true},
        CloseRow{"close_btn", [](KestruneCanvas &, FileChangeHistoryPopover &p) { p.btn_close()->click(); },
                 0.0, true},
        CloseRow{"escape",
                 [](KestruneCanvas &, FileChangeHistoryPopover &p) { QTest::keyClick(&p, Qt::Key_Escape); }, 0.0,
                 true},
        CloseRow{"window_deactivation",
                 [](KestruneCanvas &, FileChangeHistoryPopover &p) {
                     // Sent directly to the popover, so the row does not depend on a window system
                     // really moving the focus.
                     QEvent change(QEvent::ActivationChange);
                     QCoreApplication::sendEvent(&p, &change);
                 },
                 0.05, false},
        CloseRow{"native_desktop", [](KestruneCanvas &canvas, FileChangeHistoryPopover &) { canvas.switch_to_native_desktop(); },
                 0.1, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Before the first close there is no time to report and the field reads -1.0. After it the clock
// difference is given in milliseconds with one decimal.
TEST_F(CanvasHistory, BellLinesCarryTheTimeSinceTheClose)
{
    m_canvas->changes().open_file_changes_popover();
    m_now += 1.0;
    press_outside(*m_canvas, *popover());
    m_now += 0.1234;
    m_canvas->changes().open_file_changes_popover();

    const QStringList lines = bell_lines();
    // The five lines are click, open, close, click and debounced; an ignored click still leaves
    // two lines.
    ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String("since_hide_ms=-1.0"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("bell_popover_open | unresolved=0"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QLatin1String("bell_popover_close | reason=click_outside"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].contains(QLatin1String("since_hide_ms=123.4"))) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].startsWith(QLatin1String("bell_popover_debounced | since_hide_ms=123.4"))) << lines[4].toStdString();
}

// Sends the same event as the window_deactivation row, but 0.1 s after the show instead of 1 s,
// and the popover has to ignore it.
TEST_F(CanvasHistory, DeactivationRightAfterTheShowDoesNotClose)
{
    m_canvas->changes().open_file_changes_popover();
    m_now += 0.1; // inside the grace after the show
    QEvent change(QEvent::ActivationChange);
    QCoreApplication::sendEvent(popover(), &change);
    EXPECT_TRUE(shown());
}

TEST_F(CanvasHistory, APressOnTheBellIsNoPressOutside)
{
    ui::SmoothButton *bell = m_canvas->dock()->btn_changes_bell();
    ASSERT_NE(bell, nullptr);
    m_canvas->changes().open_file_changes_popover();
    // The press below proves something only while the popover hangs on this very bell.
    ASSERT_EQ(popover()->anchor_button(), bell);
    m_now += 1.0;
    QTest::mousePress(bell, Qt::LeftButton, {}, bell->rect().center());
    EXPECT_TRUE(shown());
    // The click that follows the press toggles it closed, records no time
    // and the next click opens it again.
    QTest::mouseRelease(bell, Qt::LeftButton, {}, bell->rect().center());
    EXPECT_FALSE(shown());
    // Closing through the bell leaves the time at 0.0, which is why the next click opens the
    // popover without the clock being moved.
    EXPECT_EQ(popover()->_last_hide_monotonic(), 0.0);
    m_canvas->changes().open_file_changes_popover();
    EXPECT_TRUE(shown());
}

// ---- placement ------------------------------------------------------------------------

struct PlaceRow
{
    const char *name;
    QRect area;
    // The x is the line to centre on and the y becomes the top of the popover unchanged. Empty
    // asks for centring in the area instead.
    std::optional<QPoint> anchor;
    QPoint expected;
};

void PrintTo(const PlaceRow &row, std::ostream *os)
{
    *os << row.name;
}

class PopoverPlacement : public ::testing::TestWithParam<PlaceRow>
{
};

TEST_P(PopoverPlacement, CentresUnderTheAnchorWithinTheMargins)
{
    const PlaceRow &row = GetParam();
    EXPECT_EQ(ui::desktop::history_popover_position(row.area, FileChangeHistoryPopover::_POPOVER_WIDTH, row.anchor), row.expected);
}

// With the width of 496 a bell at 960 gives 960 - 248 = 712. The right limit starts from 1919
// because QRect::right() is left + width - 1. In the area 300 wide that limit falls below the left
// margin, and the left one wins: 100 + 12 = 112. Without an anchor the top lies 66 below the
// area's top, as in 24 + 66 = 90, and half of an odd remainder is rounded down: (1281 - 496) / 2
// gives 392.
INSTANTIATE_TEST_SUITE_P(
    Rows, PopoverPlacement,
    ::testing::Values(PlaceRow{"under_the_bell", QRect(0, 0, 1920, 1080), QPoint(960, 70), QPoint(712, 70)},
                      PlaceRow{"bell_near_the_right_edge", QRect(0, 0, 1920, 1080), QPoint(1900, 70),
                               QPoint(1919 - 496 - 12, 70)},
                      PlaceRow{"bell_near_the_left_edge", QRect(0, 0, 1920, 1080), QPoint(20, 70), QPoint(12, 70)},
                      PlaceRow{"narrow_area_left_wins", QRect(100, 0, 300, 500), QPoint(250, 40), QPoint(112, 40)},
                      PlaceRow{"no_anchor_centred", QRect(0, 24, 1920, 1056), std::nullopt, QPoint(712, 90)},
                      PlaceRow{"no_anchor_second_screen", QRect(1920, 0, 1281, 1024), std::nullopt,
                               QPoint(1920 + 392, 66)},
                      PlaceRow{"no_anchor_narrow", QRect(0, 0, 200, 400), std::nullopt, QPoint(12, 66)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasHistory, OpensEightPixelsUnderTheBellCentredOnIt)
{
    ui::SmoothButton *bell = m_canvas->dock()->btn_changes_bell();
    ASSERT_NE(bell, nullptr);
    ASSERT_TRUE(bell->isVisible());
    m_canvas->changes().open_file_changes_popover();
    ASSERT_TRUE(shown());
    // The middle of the bell's lower edge in global coordinates, the same system in which a
    // top-level window's pos() is given.
    const QPoint bell_bottom = bell->mapToGlobal(QPoint(bell->width() / 2, bell->height()));
    EXPECT_EQ(popover()->pos().y(), bell_bottom.y() + 8);
    const QRect area = m_canvas->dock()->screen()->availableGeometry();
    const int centred = bell_bottom.x() - popover()->width() / 2;
    // The expected x follows the clamping of the position table, whatever the screen size of the
    // test machine. The std::max keeps the upper bound from dropping below the lower one on a
    // narrow screen, where std::clamp would be undefined.
    EXPECT_EQ(popover()->pos().x(), std::clamp(centred, area.left() + 12, std::max(area.left() + 12, area.right() - popover()->width() - 12)));
}

// Hiding the bell before the click forces the other anchor: the dock's lower edge, with the same
// gap of eight pixels.
TEST_F(CanvasHistory, WithTheBellHiddenItHangsUnderTheDock)
{
    ui::KestruneDock *dock = m_canvas->dock();
    dock->btn_changes_bell()->hide();
    m_canvas->changes().open_file_changes_popover();
    ASSERT_TRUE(shown());
    EXPECT_EQ(popover()->pos().y(), dock->mapToGlobal(QPoint(0, dock->height())).y() + 8);
}

// ---- marking read ------------------------------------------------------------------

TEST_F(CanvasHistory, OpeningMarksEverythingReadAndTheBadgeCountsUnresolvedOnly)
{
    // One open and two resolved events, all unread, give a badge of 3, since it counts what is
    // unread or unresolved. Once they are read only a.txt still counts, which leaves 1.
    record(QStringLiteral("a.txt"), false);
    record(QStringLiteral("b.txt"), true);
    // Looks like markup on purpose: entry_texts must return the tags as plain characters.
    record(QStringLiteral("<b>c</b>.txt"), true);
    m_canvas->changes().file_notifier()->emit_badge_count();
    ASSERT_EQ(m_canvas->dock()->changes_badge_count(), 3);

    m_canvas->changes().open_file_changes_popover();

    EXPECT_EQ(m_canvas->dock()->changes_badge_count(), 1);
    // An open move is counted on the dock's bell, but needs no attention.
    EXPECT_EQ(popover()->_unresolved_count(), 0);
    // The list was built once: the badge update does not rebuild it.
    EXPECT_EQ(popover()->refresh_count(), 1);
    // The hold on live refreshes has to be released after the marking, or the open list would no
    // longer follow the history.
    EXPECT_FALSE(popover()->_suppress_live_refresh());
    EXPECT_EQ(popover()->entry_texts().size(), 3);
    EXPECT_TRUE(popover()->entry_texts().contains(QStringLiteral("<b>c</b>.txt")));
    for (const core::FileChangeEvent &event : engine().list_file_change_events())
        EXPECT_TRUE(event.is_read) << event.title.toStdString();
    // Saves a picture of the popover when KESTRUNE_SHOT_DIR names a directory; with the variable
    // unset or empty nothing is written.
    if (const QByteArray dir = qgetenv("KESTRUNE_SHOT_DIR"); !dir.isEmpty())
        popover()->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/history_popover.png"));

    m_canvas->changes().open_file_changes_popover(); // closes
    ASSERT_FALSE(shown());
    for (const core::FileChangeEvent &event : engine().list_file_change_events())
        EXPECT_TRUE(event.is_read) << "read stays read";
    EXPECT_EQ(engine().get_unread_or_unresolved_count(), 1);
}

TEST_F(CanvasHistory, AFailingMarkReadIsPassedOnAndLeavesTheListLive)
{
    record(QStringLiteral("a.txt"), false);
    // The trigger aborts updates of the table but lets inserts and reads through, so the list can
    // still be built and only the marking fails.
    m_db->transaction([](core::Connection &conn) {
        conn.execute(QStringLiteral("CREATE TRIGGER refuse_read BEFORE UPDATE ON file_change_events"
                                    " BEGIN SELECT RAISE(ABORT, 'read refused'); END"));
    });

    // The error has to reach the caller, yet the popover is already up by then and the hold on
    // refreshes must be undone on the way out.
    EXPECT_ANY_THROW(m_canvas->changes().open_file_changes_popover());

    ASSERT_TRUE(shown()) << "the popover stays open";
    EXPECT_FALSE(popover()->_suppress_live_refresh());
    const int built = popover()->refresh_count();
    // The flag alone would not prove the list is live; one notification has to cause exactly one
    // more rebuild.
    m_canvas->changes().file_notifier()->emit_badge_count();
    EXPECT_EQ(popover()->refresh_count(), built + 1);
}

TEST_F(CanvasHistory, TheOpenListFollowsTheHistoryUnlessHeldBack)
{
    m_canvas->changes().open_file_changes_popover();
    // Opening has already built the list, so later rebuilds are counted from this value.
    const int built = popover()->refresh_count();
    record(QStringLiteral("new.txt"), false);
    m_canvas->changes().file_notifier()->emit_badge_count();
    EXPECT_EQ(popover()->refresh_count(), built + 1);
    EXPECT_EQ(popover()->entry_texts(), QStringList{QStringLiteral("new.txt")});

    // With the hold set the same notification must leave the count where it was.
    popover()->set_suppress_live_refresh(true);
    m_canvas->changes().file_notifier()->emit_badge_count();
    EXPECT_EQ(popover()->refresh_count(), built + 1);
    popover()->set_suppress_live_refresh(false);

    m_canvas->changes().open_file_changes_popover(); // closes
    m_canvas->changes().file_notifier()->emit_badge_count();
    EXPECT_EQ(popover()->refresh_count(), built + 1) << "hidden: no rebuild";
}

// ---- the tray link ------------------------------------------------------------------

TEST_F(CanvasHistory, TheTrayIconReachesTheNotifier)
{
    // The icon lives on the stack and dies before TearDown destroys the canvas, so the link has to
    // be cleared within the test.
    QSystemTrayIcon tray;
    m_canvas->changes().set_tray_icon(&tray);
    EXPECT_EQ(m_canvas->changes().file_notifier()->tray_icon(), &tray);
    m_canvas->changes().set_tray_icon(nullptr);
    EXPECT_EQ(m_canvas->changes().file_notifier()->tray_icon(), nullptr);
}

TEST_F(CanvasHistory, ATrayMessageClickBringsTheDesktopAndTogglesTheHistory)
{
    m_canvas->switch_to_native_desktop();
    ASSERT_FALSE(m_canvas->desktop_states().virtual_desktop_active());
    // One second is well beyond the 0.22 s debounce, so the tray click cannot be swallowed by it.
    m_now += 1.0;

    m_canvas->changes().on_tray_notification_clicked();
    EXPECT_TRUE(m_canvas->desktop_states().virtual_desktop_active());
    EXPECT_TRUE(shown());

    // The second click takes the same toggle as the bell: it closes the popover but must not leave
    // the virtual desktop.
    m_canvas->changes().on_tray_notification_clicked();
    EXPECT_TRUE(m_canvas->desktop_states().virtual_desktop_active());
    EXPECT_FALSE(shown()) << "a click while open toggles it closed";
}

// ---- the first watcher start -------------------------------------------------------------

TEST_F(CanvasHistory, TheWatcherStartsOnce1200MsAfterConstruction)
{
    QTimer *start = m_canvas->changes()._watcher_init_timer();
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->isSingleShot());
    EXPECT_EQ(start->interval(), 1200);
    EXPECT_EQ(m_canvas->changes().target_sync()->sync_count(), 0);
    // The same call is made before and after the start. Until the watcher runs it must not reach
    // the target sync, afterwards it adds one sync.
    m_canvas->load_workspace_icons();
    EXPECT_EQ(m_canvas->changes().target_sync()->sync_count(), 0) << "a reload before the start hands nothing over";

    // The QTimer follows real time and not m_now, so the event loop has to run until it fires. The
    // start itself accounts for the first sync.
    ASSERT_TRUE(test::run_events_until([&] { return m_canvas->changes()._watcher_started(); }));
    EXPECT_EQ(m_canvas->changes().target_sync()->sync_count(), 1);
    EXPECT_TRUE(m_canvas->changes().target_sync()->reconcile_started());
    m_canvas->load_workspace_icons();
    EXPECT_EQ(m_canvas->changes().target_sync()->sync_count(), 2) << "the same reload after it does";
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
