// The history popover under the dock's bell on a real X server with a
// window manager: real clicks on the bell open and toggle it, a real click
// elsewhere closes it and arms the debounce (read on an injected clock),
// and it stays above the canvas.

#include "core/database.h"
#include "platform/native/x11_connection.h"
#include "platform/profile.h"
#include "support/flight_log.h"
#include "support/test_env.h"
#include "support/x11_client.h"
#include "support/x11_session.h"
#include "ui/desktop/canvas.h"
#include "ui/desktop/dock.h"
#include "ui/desktop/file_change_ui.h"
#include "ui/smooth_button.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <memory>

namespace kestrune {
namespace {

using test::wait_until;

// A second client of the X server that moves the pointer and clicks, as a
// user's mouse does.
class Mouse
{
public:
    explicit Mouse(const QByteArray &display)
        : m_connection(xcb_connect(display.constData(), nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root)
    {
    }
    ~Mouse() { xcb_disconnect(m_connection); }
    Mouse(const Mouse &) = delete;
    Mouse &operator=(const Mouse &) = delete;

    bool connected() const { return !xcb_connection_has_error(m_connection); }

    void click(QPoint global)
    {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, qint16(global.x()),
                            qint16(global.y()), 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root;
};

TEST(X11HistoryPopover, RealClicksToggleCloseAndDebounceIt)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    platform::ScopedProfile linux(platform::PlatformProfile::linux);
    const QString dir = test::makeTempDir(QStringLiteral("x11-history"));
    auto db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
    double now = 1000.0;

    KestruneCanvas canvas(db);
    canvas._set_monotonic_clock([&now] { return now; });
    canvas.show();
    ui::KestruneDock *dock = canvas.dock();
    ASSERT_TRUE(wait_until([&] { return dock->isVisible() && dock->btn_changes_bell()->isVisible(); }));
    ui::SmoothButton *bell = dock->btn_changes_bell();
    Mouse mouse(test::x11_session()->display());
    ASSERT_TRUE(mouse.connected());
    const auto bell_centre = [bell] { return bell->mapToGlobal(bell->rect().center()); };
    const auto shown = [&canvas] { return canvas._history_popover() && canvas._history_popover()->isVisible(); };

    mouse.click(bell_centre());
    ASSERT_TRUE(wait_until(shown)) << "a real bell click opens it";
    ui::desktop::FileChangeHistoryPopover *popover = canvas._history_popover();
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
    QDeadlineTimer settle(500);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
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
    settle = QDeadlineTimer(500);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(shown()) << "the click did not open it again";
    EXPECT_FALSE(log.lines().join(QLatin1Char('\n')).contains(QLatin1String("reason=click_outside")))
        << log.lines().join(QLatin1Char('\n')).toStdString();
    now += 0.3;
    mouse.click(bell_centre());
    EXPECT_TRUE(wait_until(shown));
}

} // namespace
} // namespace kestrune
