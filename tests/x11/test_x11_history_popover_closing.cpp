// Every way the history popover closes on a real X server with a window
// manager: real presses on another window of the program and on the dock,
// the Esc key, the bell's own toggle and its reopen guard (read on an
// injected clock), and another application's window taking the focus,
// before and after the grace that follows a show. After every close the
// popover filters the application's events no more.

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
#include <QPushButton>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {
namespace {

namespace x11 = platform::native::x11;
using test::wait_until;
using ui::desktop::FileChangeHistoryPopover;

constexpr std::uint32_t XK_Escape = 0xff1b;

class X11PopoverClosing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRUNE_REQUIRE_X11_SESSION();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_profile = std::make_unique<platform::ScopedProfile>(platform::PlatformProfile::linux);
        const QString dir = test::makeTempDir(QStringLiteral("x11-history-closing"));
        m_db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
        m_mouse = std::make_unique<test::OtherClient>(test::x11_session()->display());
        ASSERT_TRUE(m_mouse->connected());

        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_canvas->changes()._set_monotonic_clock([this] { return m_now; });
        // The file tracking's start-up would put a count on the bell at a
        // moment a busy machine chooses, widening the dock and moving the
        // bell under a click on its way; these tests need no tracking.
        m_canvas->changes()._watcher_init_timer()->stop();
        m_canvas->show();
        ui::KestruneDock *dock = m_canvas->dock();
        // Connected after the canvas: it counts a click the canvas has handled.
        QObject::connect(dock, &ui::KestruneDock::changes_bell_clicked, [this] { ++m_bell_clicks; });
        ASSERT_TRUE(wait_until([&] { return dock->isVisible() && dock->btn_changes_bell()->isVisible(); }));
        // Come in from the wallpaper as a user's pointer does: a pointer
        // resting on the bell when the dock maps can lose the first click.
        m_mouse->move_to(wallpaper_point());
        ASSERT_TRUE(wait_until([&] { return QCursor::pos() == wallpaper_point(); }));
    }

    void TearDown() override
    {
        m_canvas.reset();
        m_mouse.reset();
        m_profile.reset();
    }

    QPoint wallpaper_point() const { return m_canvas->mapToGlobal(QPoint(20, m_canvas->height() - 20)); }
    QPoint bell_centre() const
    {
        const ui::SmoothButton *bell = m_canvas->dock()->btn_changes_bell();
        return bell->mapToGlobal(bell->rect().center());
    }
    FileChangeHistoryPopover *popover() const { return m_canvas->changes()._history_popover(); }
    bool shown() const { return popover() && popover()->isVisible(); }

    // A real click on the bell, waited for until the program has handled it:
    // on a busy machine the click may take longer than any fixed wait to
    // come through the server, and a late one would meet the next step's
    // clock.
    void click_bell()
    {
        const int before = m_bell_clicks;
        const ui::KestruneDock *dock = m_canvas->dock();
        const auto window = xcb_window_t(dock->winId());
        // Where the program has the bell is where the server has it, and
        // nothing lies over it there.
        ASSERT_TRUE(wait_until([&] {
            return test::server_geometry(window) == QRect(dock->mapToGlobal(QPoint(0, 0)), dock->size())
                && test::on_top_at(window, bell_centre());
        })) << "the bell is there to click";
        m_mouse->click(bell_centre());
        ASSERT_TRUE(wait_until([&] { return m_bell_clicks > before; })) << "the click reached the bell";
    }

    // Opens it with a real bell click and waits until it has the focus.
    void open_by_bell()
    {
        click_bell();
        ASSERT_TRUE(wait_until([&] { return shown() && popover()->isActiveWindow(); })) << "opened and focused";
        m_log.reset();
    }

    // Lets the events of half a second arrive, to see that nothing happens.
    static void settle() { test::run_events_for(500); }

    QStringList close_reasons() const
    {
        QStringList reasons;
        for (const QString &line : m_log.lines()) {
            const qsizetype at = line.indexOf(QLatin1String("bell_popover_close | reason="));
            if (at >= 0)
                reasons << line.mid(at + 28);
        }
        return reasons;
    }

    // The popover closed once with `reason`, and it filters nothing now.
    void expect_closed_by(const QString &reason)
    {
        ASSERT_TRUE(wait_until([&] { return !shown(); })) << reason.toStdString();
        EXPECT_EQ(close_reasons(), QStringList{reason});
        EXPECT_FALSE(popover()->_app_filter_installed());
    }

    double m_now = 1000.0;
    std::unique_ptr<platform::ScopedProfile> m_profile;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<test::OtherClient> m_mouse;
    int m_bell_clicks = 0;
    std::unique_ptr<KestruneCanvas> m_canvas;
    test::FlightLogReader m_log;
};

TEST_F(X11PopoverClosing, IsAToolWindowAboveOtherWindows)
{
    open_by_bell();
    const auto window = xcb_window_t(popover()->winId());
    xcb_connection_t *connection = x11::qt_x11_connection();
    const auto utility = x11::intern_atoms(connection, {"_NET_WM_WINDOW_TYPE_UTILITY"});
    const std::vector<std::uint32_t> types = test::window_property(window, "_NET_WM_WINDOW_TYPE");
    EXPECT_NE(std::find(types.begin(), types.end(), utility[0]), types.end()) << "a tool window";
    EXPECT_TRUE(wait_until([&] { return test::has_net_wm_state(window, "_NET_WM_STATE_ABOVE"); }));
    EXPECT_TRUE(wait_until([&] { return test::below(test::stacking(), xcb_window_t(m_canvas->winId()), window); }));
    EXPECT_EQ(popover()->width(), FileChangeHistoryPopover::_POPOVER_WIDTH);
    EXPECT_TRUE(popover()->_app_filter_installed());
}

TEST_F(X11PopoverClosing, APressOnAnotherWindowOfTheProgramClosesAndArmsTheReopenGuard)
{
    // A window the window manager leaves alone: the press reaches the
    // program as it was made, with no focus change ahead of it.
    QWidget other(nullptr, Qt::Tool | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
    open_by_bell();
    // Just below the popover, clear of its whole window rectangle.
    const QRect around = popover()->frameGeometry();
    other.setGeometry(QRect(around.left(), around.bottom() + 12, 160, 40));
    ASSERT_FALSE(other.geometry().intersects(around));
    other.show();
    // On the server before the click, or the click lands on the canvas
    // beneath it and the window manager's focus change closes the popover
    // first.
    ASSERT_TRUE(wait_until([&] {
        return test::on_top_at(xcb_window_t(other.winId()), other.mapToGlobal(other.rect().center()));
    }));
    ASSERT_TRUE(shown());
    m_now += 1.0;

    m_mouse->click(other.mapToGlobal(other.rect().center()));
    expect_closed_by(QStringLiteral("click_outside"));
    EXPECT_EQ(popover()->_last_hide_monotonic(), m_now);

    m_now += 0.1;
    click_bell();
    EXPECT_FALSE(shown()) << "a bell click 0.1 s after the close is ignored";

    m_now += 0.12;
    click_bell();
    EXPECT_TRUE(wait_until([&] { return shown(); })) << "0.22 s after the close it opens again";
}

struct ManagedPress
{
    const char *name;
    std::function<QPoint(KestruneCanvas &, QPoint bell)> where;
};

class X11PopoverManagedPress : public X11PopoverClosing, public ::testing::WithParamInterface<ManagedPress>
{
};

// On a window the window manager manages, it moves the focus before it
// passes the press on: the loss of activation closes the popover first,
// with the same stamp a press outside gives.
TEST_P(X11PopoverManagedPress, ClosesAndArmsTheReopenGuard)
{
    open_by_bell();
    m_now += 1.0;
    m_mouse->click(GetParam().where(*m_canvas, bell_centre()));
    ASSERT_TRUE(wait_until([&] { return !shown(); }));
    const QStringList reasons = close_reasons();
    ASSERT_EQ(reasons.size(), 1) << reasons.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(reasons[0] == QLatin1String("click_outside") || reasons[0] == QLatin1String("window_deactivate"))
        << reasons[0].toStdString();
    EXPECT_EQ(popover()->_last_hide_monotonic(), m_now);
    EXPECT_FALSE(popover()->_app_filter_installed());
    m_now += 0.1;
    click_bell();
    EXPECT_FALSE(shown()) << "debounced";
}

INSTANTIATE_TEST_SUITE_P(
    Places, X11PopoverManagedPress,
    ::testing::Values(ManagedPress{"canvas",
                                   [](KestruneCanvas &canvas, QPoint) {
                                       return canvas.mapToGlobal(QPoint(20, canvas.height() - 20));
                                   }},
                      ManagedPress{"dock_away_from_the_bell",
                                   [](KestruneCanvas &canvas, QPoint bell) {
                                       ui::KestruneDock *dock = canvas.dock();
                                       const QPoint in_dock = dock->mapFromGlobal(bell);
                                       const int x = in_dock.x() > dock->width() / 2 ? 6 : dock->width() - 6;
                                       return dock->mapToGlobal(QPoint(x, dock->height() / 2));
                                   }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(X11PopoverClosing, EscapeClosesAndTheBellReopensAtOnce)
{
    open_by_bell();
    m_mouse->press({XK_Escape});
    expect_closed_by(QStringLiteral("escape"));
    EXPECT_EQ(popover()->_last_hide_monotonic(), 0.0);

    // The clock has not moved: no reopen guard after Esc.
    click_bell();
    EXPECT_TRUE(wait_until([&] { return shown(); }));
}

TEST_F(X11PopoverClosing, TheBellTogglesItClosedWithoutArmingTheGuard)
{
    open_by_bell();
    m_now += 1.0;
    click_bell();
    ASSERT_TRUE(wait_until([&] { return !shown(); }));
    settle();
    const QStringList reasons = close_reasons();
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_NE(reasons[0], QStringLiteral("click_outside")) << "the press on the bell is no press outside";
    EXPECT_FALSE(popover()->_app_filter_installed());
}

TEST_F(X11PopoverClosing, AnotherApplicationTakingTheFocusClosesItOnlyAfterTheGraceAwayFromTheBell)
{
    test::ForeignClient other(test::x11_session()->display());
    ASSERT_TRUE(other.connected());
    const xcb_window_t window = other.open_window(QRect(40, 300, 300, 200));
    ASSERT_TRUE(wait_until([&] { return test::listed(window); }));
    // Opens it, then takes the pointer off the bell (the bell's zone is
    // exempt from the deactivation rules).
    const auto open_and_leave_the_bell = [&] {
        open_by_bell();
        m_mouse->move_to(wallpaper_point());
        ASSERT_TRUE(wait_until([&] { return QCursor::pos() == wallpaper_point(); }));
    };

    // Within the grace after the show (the clock has not moved).
    open_and_leave_the_bell();
    other.activate(window);
    ASSERT_TRUE(wait_until([&] { return !popover()->isActiveWindow(); }));
    settle();
    EXPECT_TRUE(shown()) << "a deactivation right after the show is ignored";
    EXPECT_TRUE(popover()->_app_filter_installed());
    popover()->btn_close()->click();
    ASSERT_FALSE(shown());

    // After the grace, with the pointer resting on the bell.
    open_by_bell();
    m_now += 1.0;
    other.activate(window);
    ASSERT_TRUE(wait_until([&] { return !popover()->isActiveWindow(); }));
    settle();
    EXPECT_TRUE(shown()) << "the bell's zone is left to the bell's toggle";
    popover()->btn_close()->click();
    ASSERT_FALSE(shown());

    // After the grace, away from the bell.
    open_and_leave_the_bell();
    m_now += 0.15;
    other.activate(window);
    ASSERT_TRUE(wait_until([&] { return !shown(); }));
    const QStringList reasons = close_reasons();
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_TRUE(reasons[0] == QLatin1String("window_deactivate") || reasons[0] == QLatin1String("app_deactivate"))
        << reasons[0].toStdString();
    EXPECT_EQ(popover()->_last_hide_monotonic(), m_now);
    EXPECT_FALSE(popover()->_app_filter_installed());
}

} // namespace
} // namespace kestrune
