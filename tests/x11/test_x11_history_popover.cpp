// The history popover under the dock's bell on a real X server with a
// window manager: real clicks on the bell open and toggle it, a real click
// elsewhere closes it and arms the debounce (read on an injected clock),
// and it stays above the canvas.

#include "core/storage/database.h"
#include "platform/linux/x11_connection.h"
#include "base/profile.h"
#include "support/event_wait.h"
#include "support/logs/flight_log.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/widgets/smooth_button.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <memory>

namespace kestrune {
namespace {

using test::wait_until;

TEST(X11HistoryPopover, RealClicksToggleCloseAndDebounceIt)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    platform::ScopedProfile linux(platform::PlatformProfile::linux);
    const QString dir = test::makeTempDir(QStringLiteral("x11-history"));
    auto db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
    double now = 1000.0;

    const std::unique_ptr<KestruneCanvas> canvas_owner = kestrune::ui::desktop::DesktopSession::build_canvas(db);

    KestruneCanvas &canvas = *canvas_owner;
    canvas.changes()._set_monotonic_clock([&now] { return now; });
    canvas.show();
    ui::KestruneDock *dock = canvas.dock();
    ASSERT_TRUE(wait_until([&] { return dock->isVisible() && dock->btn_changes_bell()->isVisible(); }));
    ui::SmoothButton *bell = dock->btn_changes_bell();
    test::OtherClient mouse(test::x11_session()->display());
    ASSERT_TRUE(mouse.connected());
    const auto bell_centre = [bell] { return bell->mapToGlobal(bell->rect().center()); };
    const auto shown = [&canvas] { return canvas.changes()._history_popover() && canvas.changes()._history_popover()->isVisible(); };
    // A pointer left resting on the bell by an earlier run is already there
    // when the dock maps, and the first click on it can then get lost: come in
    // from the wallpaper as a user's pointer does.
    mouse.move_to(canvas.mapToGlobal(QPoint(20, canvas.height() - 20)));
    ASSERT_TRUE(wait_until([&] { return QCursor::pos() != bell_centre(); }));
    // The dock takes its place and width in steps after it maps: click only
    // once the server has it where Qt does, so that the bell's centre is the
    // bell's and not the backup button's, whose menu would wait for ever.
    ASSERT_TRUE(wait_until([&] {
        const QRect qt_side(dock->mapToGlobal(QPoint(0, 0)), dock->size());
        return test::server_geometry(xcb_window_t(dock->winId())) == qt_side
               && test::on_top_at(xcb_window_t(dock->winId()), bell_centre());
    })) << "the dock settles";

    // It can still take a last step after that: bring the pointer onto the
    // bell and press only once Qt has it under the pointer there.
    mouse.move_to(bell_centre());
    ASSERT_TRUE(wait_until([&] { return bell->underMouse() && QCursor::pos() == bell_centre(); }))
        << "the pointer rests on the bell";
    mouse.button(true);
    mouse.button(false);
    ASSERT_TRUE(wait_until(shown)) << "a real bell click opens it";
    ui::desktop::FileChangeHistoryPopover *popover = canvas.changes()._history_popover();
    ASSERT_TRUE(wait_until([&] {
        const std::vector<xcb_window_t> order = test::stacking();
        return test::below(order, xcb_window_t(canvas.winId()), xcb_window_t(popover->winId()));
    })) << "above the canvas";
    now += 1.0;

    // A click on the canvas, away from the popover and the bell.
    mouse.click(canvas.mapToGlobal(QPoint(20, canvas.height() - 20)));
    ASSERT_TRUE(wait_until([&] { return !shown(); })) << "a click elsewhere closes it";
    EXPECT_EQ(popover->_last_hide_monotonic(), now);

    // The bell right after that close (the clock has not moved): ignored.
    mouse.click(bell_centre());
    test::run_events_for(500);
    EXPECT_FALSE(shown()) << "debounced";

    now += 0.3;
    mouse.click(bell_centre());
    ASSERT_TRUE(wait_until(shown)) << "opens once the debounce has passed";
    now += 1.0;

    // A click on the bell while open closes it, whichever comes first: the
    // window manager moving the activation to the dock (a close that arms
    // the debounce, so the click itself is then ignored) or the click's
    // toggle. The press on the bell itself never counts as outside.
    test::FlightLogReader log;
    mouse.click(bell_centre());
    ASSERT_TRUE(wait_until([&] { return !shown(); }));
    test::run_events_for(500);
    EXPECT_FALSE(shown()) << "the click did not open it again";
    EXPECT_FALSE(log.lines().join(QLatin1Char('\n')).contains(QLatin1String("reason=click_outside")))
        << log.lines().join(QLatin1Char('\n')).toStdString();
    now += 0.3;
    mouse.click(bell_centre());
    EXPECT_TRUE(wait_until(shown));
}

} // namespace
} // namespace kestrune
