// The dock's window level and the stacking helpers with fixed answers on
// this desktop. The level is read from the messages the window layer sends
// to the recording Objective-C runtime under the mac profile.

#include "dock_stage.h"
#include "support/event_wait.h"

#include "platform/mac/mac_window.h"
#include "platform/native/mac/objc_runtime_standin.h"
#include "base/profile.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QWindow>

#include <functional>
#include <type_traits>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using platform::PlatformProfile;
using platform::ScopedProfile;
using platform::native::ObjcHandle;
using platform::native::RecordingObjcRuntime;
using ui::KestruneDock;

// The two handles must differ: levels() picks messages by receiver, and equal values would count a
// message to the view as one to the window.
constexpr ObjcHandle VIEW = 0x5100;
constexpr ObjcHandle NS_WINDOW = 0x6100;
// The recording runtime hands these two levels back for the keys set in SetUp. The first lies 45
// above the smallest 32-bit int, so adding 2 to it stays in range.
constexpr int DESKTOP_ICON_LEVEL = -2147483603;
constexpr int FLOATING_LEVEL = 3;

TEST(DockStackingStubs, AnswerTheSameWhateverTheyAreGiven)
{
    EXPECT_FALSE(ui::win32_set_window_pos());
    EXPECT_FALSE(ui::win32_set_window_pos(qint64(42), 0, 10, 20, 640, 62, 0x0013u));
    EXPECT_EQ(ui::win32_get_owner(), 0);
    EXPECT_EQ(ui::win32_get_owner(qint64(42)), 0);
    // decltype does not run the call, so this checks the return type at compile time; the line
    // after it makes the call for real.
    static_assert(std::is_void_v<decltype(ui::win32_set_owner(qint64(42), qint64(7)))>);
    ui::win32_set_owner(qint64(42), qint64(7));
    EXPECT_EQ(ui::win32_find_desktop_hwnd(), 0);
}

class DockStacking : public DockStage
{
protected:
    void SetUp() override
    {
        // The base stage comes first, then the recording runtime with both levels already set, so
        // a dock made by a test finds them from its first message on.
        DockStage::SetUp();
        m_runtime = std::make_shared<RecordingObjcRuntime>();
        m_runtime->set_level_for_key(platform::mac_window::kCGDesktopIconWindowLevelKey, DESKTOP_ICON_LEVEL);
        m_runtime->set_level_for_key(platform::mac_window::kCGFloatingWindowLevelKey, FLOATING_LEVEL);
        platform::native::set_objc_runtime(m_runtime);
    }
    void TearDown() override
    {
        // The reverse of SetUp: whatever the base teardown still sends reaches the recording
        // runtime, which is taken out only afterwards.
        DockStage::TearDown();
        platform::native::set_objc_runtime(nullptr);
    }

    // The dock with a native window the recording runtime knows.
    KestruneDock &native_dock()
    {
        KestruneDock &d = dock();
        // Called for its side effect: winId() makes Qt create the native window, and before that
        // windowHandle() is null and there would be nothing to register.
        d.winId();
        m_runtime->add_window(d.windowHandle(), VIEW, NS_WINDOW);
        return d;
    }

    // The levels sent to the dock's native window, in order.
    QList<qint64> levels() const
    {
        QList<qint64> sent;
        for (const auto &send : m_runtime->sends()) {
            // Keeps only level messages to the window itself. The argument is read as signed
            // because the desktop level is negative.
            if (send.receiver == NS_WINDOW && send.selector == "setLevel:")
                sent << send.args.at(0).as_signed();
        }
        return sent;
    }

    // As a member, the profile is in force before SetUp runs and until after TearDown, so it
    // covers the making and the end of the dock.
    ScopedProfile m_profile{PlatformProfile::mac};
    std::shared_ptr<RecordingObjcRuntime> m_runtime;
};

TEST_F(DockStacking, MenuBarGapIsEightOnEveryScreen)
{
    // The tops of these areas are 25, 0 and 40, and the second screen has no strip taken off at
    // all, yet the gap stays 8. The negative x stands for a screen left of the primary one.
    for (const QRect &area : {QRect(0, 25, 1440, 875), QRect(0, 0, 1920, 1080), QRect(-1280, 40, 1280, 984)}) {
        m_screen->available = area;
        EXPECT_EQ(ui::_menu_bar_gap(), 8);
    }
}

struct OwnerRow
{
    bool virtual_visible;
    qint64 canvas_hwnd;
    qint64 owner;
};

TEST_F(DockStacking, DesktopLayerOwnerIsTheCanvasOnlyWhileItShows)
{
    // All four combinations: the canvas handle comes back only when the desktop is visible and the
    // handle is not 0. In the other three the answer is 0, for no owner.
    const OwnerRow rows[] = {{true, 1234, 1234}, {true, 0, 0}, {false, 1234, 0}, {false, 0, 0}};
    for (const OwnerRow &row : rows) {
        dock().set_virtual_desktop_visibility(row.virtual_visible);
        dock().set_canvas_hwnd(row.canvas_hwnd);
        EXPECT_EQ(dock()._desktop_layer_owner(), row.owner)
            << "visible " << row.virtual_visible << ", canvas " << row.canvas_hwnd;
    }
}

struct PinnedRow
{
    const char *on_top_setting;
    bool in_tray;
    bool pinned;
};

TEST_F(DockStacking, PinnedToTheDesktopOnlyWhenNeitherOnTopNorInTheTray)
{
    const PinnedRow rows[] = {
        {"false", false, true}, {"true", false, false}, {"false", true, false}, {"true", true, false}};
    for (const PinnedRow &row : rows) {
        set(QStringLiteral("dock_always_on_top"), QString::fromLatin1(row.on_top_setting));
        // The setting is written before the old dock is dropped, so the dock used for this row
        // starts out with the new value.
        m_dock.reset();
        dock().set_minimized_to_tray(row.in_tray);
        EXPECT_EQ(dock()._is_pinned_to_desktop(), row.pinned)
            << "on top " << row.on_top_setting << ", tray " << row.in_tray;
    }
}

TEST_F(DockStacking, ThePlatformHooksChangeNothing)
{
    KestruneDock &d = native_dock();
    d.show();
    // The show sends its level later, from the event loop. Without this wait that message could
    // arrive after the record is cleared and be blamed on the hooks below.
    ASSERT_TRUE(run_events_until([&] { return !levels().isEmpty(); }));
    m_runtime->clear_sends();
    const QRect before = d.geometry();

    d._setup_native_foreground_hook();
    d._set_zorder_topmost(true);
    d._set_zorder_topmost(false, qint64(1234));
    d._pin_to_desktop_layer();
    d._update_native_desktop_zorder();
    d._update_native_desktop_zorder(qint64(99));

    EXPECT_TRUE(m_runtime->sends().isEmpty());
    EXPECT_EQ(d.geometry(), before);
    EXPECT_TRUE(d.isVisible());
    // Even the call with true leaves no topmost state behind: the optional stays empty instead of
    // holding false.
    EXPECT_FALSE(d._current_topmost_state().has_value());
}

TEST_F(DockStacking, TheLevelIsJustAboveTheCanvasOrFloatingWhenOnTop)
{
    struct Row
    {
        const char *on_top;
        qint64 level;
    };
    // Not on top, the expected level is -2147483603 + 2 = -2147483601; on top it is the floating
    // level, 3, as it stands.
    for (const Row &row : {Row{"false", DESKTOP_ICON_LEVEL + 2}, Row{"true", FLOATING_LEVEL}}) {
        set(QStringLiteral("dock_always_on_top"), QString::fromLatin1(row.on_top));
        m_dock.reset();
        KestruneDock &d = native_dock();
        d.show();
        ASSERT_TRUE(run_events_until([&] { return !levels().isEmpty(); }));
        m_runtime->clear_sends();

        d._sync_win32_zorder();
        // Comparing the whole list also fixes the count: one direct call sends one level, before
        // any turn of the event loop.
        EXPECT_EQ(levels(), QList<qint64>{row.level}) << "on top " << row.on_top;
        const auto selectors = m_runtime->selectors_sent_to(NS_WINDOW);
        EXPECT_TRUE(selectors.contains("setCollectionBehavior:"));
        EXPECT_TRUE(selectors.contains("setHidesOnDeactivate:"));
        d.hide();
        m_runtime->clear_sends();
    }
}

TEST_F(DockStacking, WithoutANativeWindowTheLevelIsLeftAlone)
{
    // Never shown: there is no native window to configure, and none is
    // made for the purpose.
    KestruneDock &d = dock();
    d._sync_win32_zorder();
    EXPECT_TRUE(m_runtime->sends().isEmpty());

    // A native window the runtime cannot reach (not a Cocoa view).
    platform::native::set_objc_runtime(nullptr);
    // A fresh recorder replaces the one from SetUp, and m_runtime has to follow it, because
    // levels() reads through that member.
    m_runtime = std::make_shared<RecordingObjcRuntime>();
    m_runtime->set_platform_name(QStringLiteral("offscreen"));
    platform::native::set_objc_runtime(m_runtime);
    KestruneDock &shown = native_dock();
    shown.show();
    // Lets the level application queued by the show have its turn, so the check below covers both
    // that one and the direct call.
    QCoreApplication::processEvents();
    shown._sync_win32_zorder();
    EXPECT_TRUE(levels().isEmpty());
    EXPECT_TRUE(shown.isVisible());
}

TEST_F(DockStacking, EveryShowAppliesTheLevelOnTheNextTurnOfTheLoop)
{
    KestruneDock &d = native_dock();
    // The second round shows that the level is applied again on a later show and not just on the
    // first.
    for (int round = 0; round < 2; ++round) {
        m_runtime->clear_sends();
        // Watches the show handler: nothing may be sent while it runs.
        QList<qint64> during_show;
        struct ShowWatch : QObject
        {
            std::function<void()> on_show;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Show)
                    on_show();
                return false;
            }
        } watch;
        // An event filter runs before the dock's own handler, so this records what was sent up to
        // that point. The check of levels() straight after show() covers the handler itself.
        watch.on_show = [&] { during_show = levels(); };
        d.installEventFilter(&watch);
        d.show();
        d.removeEventFilter(&watch);
        EXPECT_TRUE(during_show.isEmpty()) << "round " << round;
        EXPECT_TRUE(levels().isEmpty()) << "applied inside the show, round " << round;
        ASSERT_TRUE(run_events_until([&] { return levels() == QList<qint64>{DESKTOP_ICON_LEVEL + 2}; })) << levels().size();
        // A hide the program wants, so the next show is the test's own.
        d.set_minimized_to_tray(true);
        d.hide();
        // The hide has already read the flag, so clearing it now does not bring the dock back; it
        // only readies the dock for the next round.
        d.set_minimized_to_tray(false);
    }
}

TEST_F(DockStacking, TheNativeDesktopRunsTheLevelWatchOnce)
{
    KestruneDock &d = dock();
    QTimer *timer = d._zorder_timer();
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(timer->interval(), 200);
    EXPECT_FALSE(timer->isSingleShot());

    d.set_virtual_desktop_visibility(false);
    // An ASSERT, because an inactive timer has the id -1 and the comparison of ids below would
    // then hold without saying anything.
    ASSERT_TRUE(timer->isActive());
    // Starting a running QTimer again stops it and registers a new timer, so an unchanged id shows
    // that the second call left it running. Restarts could otherwise keep pushing back the 200 ms
    // tick.
    const int started = timer->timerId();
    d.set_virtual_desktop_visibility(false);
    EXPECT_EQ(timer->timerId(), started) << "not restarted while it runs";

    d.set_virtual_desktop_visibility(true);
    EXPECT_FALSE(timer->isActive());
}

} // namespace
} // namespace kestrune::test
