// The dock among other windows on a real X server with a real window manager
// (a private Xvfb with openbox): above the canvas's desktop layer and below
// an ordinary window, or above that window when always on top; back within
// moments after the window manager iconifies it or it is hidden, without
// taking the focus; and withdrawn for good in the tray and after its close.
// What the window manager did is read back from the server:
// _NET_CLIENT_LIST_STACKING, WM_STATE, _NET_WM_STATE and _NET_ACTIVE_WINDOW.

#include "core/storage/database.h"
#include "platform/linux/x11_connection.h"
#include "support/event_wait.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/dock/dock.h"
#include "ui/styles/palette.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

namespace kestrune {
namespace {

namespace x11 = platform::native::x11;
using test::wait_until;

using test::NORMAL_STATE;

// Notes that the dock was minimised, however briefly: it may be back before
// a look at the server sees it iconified.
class MinimiseWitness : public QObject
{
public:
    bool minimised = false;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange)
            minimised = minimised || static_cast<QWidget *>(watched)->isMinimized();
        return false;
    }
};

class X11Dock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRUNE_REQUIRE_X11_SESSION();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_connection = x11::qt_x11_connection();
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_dir = test::makeTempDir(QStringLiteral("x11-dock"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_other = std::make_unique<test::ForeignClient>(test::x11_session()->display());
        ASSERT_TRUE(m_other->connected());
    }
    void TearDown() override
    {
        m_canvas.reset();
        m_other.reset();
        ui::styles::set_active_theme(std::nullopt);
    }

    // The canvas and its dock as the application shows them, taken on by
    // the window manager, with an ordinary window of another client focused.
    ui::KestruneDock &start(bool on_top)
    {
        m_db->set_setting(QStringLiteral("dock_always_on_top"), on_top ? QStringLiteral("true") : QStringLiteral("false"));
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_canvas->show();
        EXPECT_TRUE(wait_until([&] { return listed(canvas_id()) && listed(dock_id()); }));
        m_window = m_other->open_window(QRect(100, 20, 500, 300));
        EXPECT_TRUE(wait_until([&] { return listed(m_window); }));
        m_other->activate(m_window);
        EXPECT_TRUE(wait_until([&] { return active_window() == m_window; }));
        return *m_canvas->dock();
    }

    xcb_window_t canvas_id() const { return static_cast<xcb_window_t>(m_canvas->windowHandle()->winId()); }
    xcb_window_t dock_id() const { return static_cast<xcb_window_t>(m_canvas->dock()->windowHandle()->winId()); }

    std::uint32_t atom(const char *name) const { return x11::intern_atoms(m_connection, {name})[0]; }
    std::vector<std::uint32_t> property(xcb_window_t window, const char *name) const
    {
        return test::window_property(window, name);
    }
    static bool has_state(xcb_window_t window, const char *state) { return test::has_net_wm_state(window, state); }
    static bool listed(xcb_window_t window) { return test::listed(window); }
    static bool stacked(std::initializer_list<xcb_window_t> bottom_to_top) { return test::stacked(bottom_to_top); }
    xcb_window_t active_window() const
    {
        const auto active = property(m_root, "_NET_ACTIVE_WINDOW");
        return active.empty() ? 0 : active.front();
    }
    static std::uint32_t wm_state(xcb_window_t window) { return test::wm_state(window); }
    bool shown_by_the_window_manager(xcb_window_t window) const
    {
        return wm_state(window) == NORMAL_STATE && !has_state(window, "_NET_WM_STATE_HIDDEN");
    }

    // Where the dock belongs: above the canvas, and below the ordinary
    // window unless always on top; with the matching hint, on every desktop.
    bool at_its_level(bool on_top) const
    {
        const bool order = on_top ? stacked({canvas_id(), m_window, dock_id()})
                                  : stacked({canvas_id(), dock_id(), m_window});
        return order && has_state(dock_id(), "_NET_WM_STATE_ABOVE") == on_top
               && has_state(dock_id(), "_NET_WM_STATE_BELOW") == !on_top
               && property(dock_id(), "_NET_WM_DESKTOP") == std::vector<std::uint32_t>{0xFFFFFFFF};
    }

    static void settle(int ms) { test::run_events_for(ms); }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<test::ForeignClient> m_other;
    std::unique_ptr<KestruneCanvas> m_canvas;
};

class X11DockLevel : public X11Dock, public ::testing::WithParamInterface<bool>
{
};

TEST_P(X11DockLevel, StaysAboveTheCanvasAndBelowOrAboveAnOrdinaryWindow)
{
    const bool on_top = GetParam();
    start(on_top);
    ASSERT_TRUE(wait_until([&] { return at_its_level(on_top); }))
        << "ABOVE " << has_state(dock_id(), "_NET_WM_STATE_ABOVE") << ", BELOW "
        << has_state(dock_id(), "_NET_WM_STATE_BELOW");

    // The ordinary window raised again by the user changes nothing.
    m_other->activate(m_window);
    settle(300);
    EXPECT_TRUE(at_its_level(on_top));
    EXPECT_EQ(active_window(), m_window);
}

INSTANTIATE_TEST_SUITE_P(OnTop, X11DockLevel, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "always_on_top" : "normal"); });

struct ComebackRow
{
    const char *name;
    bool on_top;
    bool iconify; // else hidden in the program, as the system might
};

void PrintTo(const ComebackRow &row, std::ostream *os)
{
    *os << row.name;
}

class X11DockComeback : public X11Dock, public ::testing::WithParamInterface<ComebackRow>
{
};

TEST_P(X11DockComeback, ComesBackAtItsLevelWithoutTakingTheFocus)
{
    const ComebackRow &row = GetParam();
    ui::KestruneDock &dock = start(row.on_top);
    ASSERT_TRUE(wait_until([&] { return at_its_level(row.on_top); }));
    MinimiseWitness witness;
    dock.installEventFilter(&witness);

    QElapsedTimer clock;
    clock.start();
    if (row.iconify) {
        m_other->iconify(dock_id());
        ASSERT_TRUE(wait_until([&] { return witness.minimised; })) << "the window manager iconified the dock";
    } else {
        dock.hide();
        ASSERT_FALSE(dock.isVisible());
    }
    ASSERT_TRUE(wait_until([&] { return dock.isVisible() && !dock.isMinimized() && shown_by_the_window_manager(dock_id()); }));
    RecordProperty("back_after_ms", static_cast<int>(clock.elapsed()));

    // The later tries have run by now; nothing they did took the focus.
    settle(500);
    EXPECT_TRUE(shown_by_the_window_manager(dock_id()));
    EXPECT_EQ(active_window(), m_window) << "the ordinary window keeps the focus; dock " << dock_id() << ", canvas " << canvas_id();
    EXPECT_TRUE(wait_until([&] { return at_its_level(row.on_top); })) << "the level is applied again";
    EXPECT_EQ(active_window(), m_window);
    dock.removeEventFilter(&witness);
}

INSTANTIATE_TEST_SUITE_P(Rows, X11DockComeback,
                         ::testing::Values(ComebackRow{"iconified", false, true},
                                           ComebackRow{"iconified_on_top", true, true},
                                           ComebackRow{"hidden", false, false},
                                           ComebackRow{"hidden_on_top", true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(X11Dock, InTheTrayAndAfterItsCloseTheDockStaysWithdrawn)
{
    ui::KestruneDock &dock = start(false);
    m_canvas->desktop_states().minimize_to_tray();
    ASSERT_TRUE(wait_until([&] { return !listed(dock_id()); }));
    settle(600);
    EXPECT_FALSE(listed(dock_id()));
    EXPECT_FALSE(dock.isVisible());

    // Back from the tray, then hidden by someone and closed before any try
    // ran: the close wins.
    m_canvas->switch_to_virtual_desktop();
    ASSERT_TRUE(wait_until([&] { return listed(dock_id()) && shown_by_the_window_manager(dock_id()); }));
    const xcb_window_t id = dock_id();
    dock.hide();
    dock.close();
    ASSERT_TRUE(wait_until([&] { return !listed(id); }));
    settle(600);
    EXPECT_FALSE(listed(id));
    EXPECT_NE(wm_state(id), NORMAL_STATE);
    EXPECT_FALSE(dock.isVisible());
}

} // namespace
} // namespace kestrune
