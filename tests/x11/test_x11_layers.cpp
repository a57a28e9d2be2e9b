// Window layers and global hot keys on a real X server with a real window
// manager (a private Xvfb with openbox, started by the test main). The
// window manager's own view is read back from the server: the stacking
// order of _NET_CLIENT_LIST_STACKING and each window's _NET_WM_STATE.

#include "platform/mac/mac_hotkeys.h"
#include "platform/mac/mac_window.h"
#include "platform/linux/x11_connection.h"
#include "base/profile.h"
#include "support/logs/category_log.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

namespace kestrune {
namespace {

namespace x11 = platform::native::x11;
using namespace platform::mac_hotkeys;
using platform::MacHotkeys;
using platform::PlatformProfile;
using platform::ScopedProfile;
using test::OtherClient;
using test::wait_until;
using test::XK_Control_L;
using test::XK_Shift_L;

// Plain Qt windows are put on the desktop, given a layer by the platform calls, and then judged by
// what the server reports about them. SetUp takes Qt's own X connection and looks up the atoms
// that the reading helpers share. The manager works asynchronously, so windows are first waited
// for with show_and_wait and expected changes are polled; where the point is that nothing moves,
// raise_and_settle makes sure the manager has had its say. The hot key tests use further X
// connections, which press keys like a user or compete for the same combination.
class X11Desktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRUNE_REQUIRE_X11_SESSION();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_connection = x11::qt_x11_connection();
        ASSERT_NE(m_connection, nullptr);
        // The root of the first screen: the stacking list is read from it and the marker's
        // messages are sent to it.
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // The atoms are taken out below by position, so a name added in the middle shifts all
        // those after it; new ones belong at the end.
        const auto atoms = x11::intern_atoms(
            m_connection, {"_NET_CLIENT_LIST_STACKING", "_NET_WM_STATE", "WM_STATE", "_NET_WM_STATE_ABOVE",
                           "_NET_WM_STATE_BELOW", "_NET_WM_STATE_SKIP_TASKBAR",
                           "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_DESKTOP"});
        m_stacking = atoms[0];
        m_state = atoms[1];
        m_wm_state = atoms[2];
        m_above = atoms[3];
        m_below = atoms[4];
        m_skip_taskbar = atoms[5];
        m_skip_pager = atoms[6];
        m_desktop = atoms[7];
    }

    std::unique_ptr<QWindow> make_window(const QString &title, const QRect &geometry)
    {
        // The window is not shown yet, which lets a test give it hints either before or after it
        // appears.
        auto window = std::make_unique<QWindow>();
        window->setTitle(title);
        window->setGeometry(geometry);
        return window;
    }

    // winId() creates the native window if there is none yet, so this also works before show(). X
    // ids have 32 bits, so the cast loses nothing.
    static std::uint32_t id(QWindow &window) { return static_cast<std::uint32_t>(window.winId()); }

    // WM_STATE is put on a window by the window manager, so its presence means the window was
    // taken on, not merely mapped.
    bool managed(QWindow &window) { return x11::has_property(m_connection, id(window), m_wm_state); }

    void show_and_wait(QWindow &window)
    {
        window.show();
        // Two views have to agree: the manager's, read from the server, and Qt's own, which learns
        // of the exposure through its events.
        ASSERT_TRUE(wait_until([&] { return managed(window) && window.isExposed(); }))
            << window.title().toStdString() << " was not taken on by the window manager (managed "
            << managed(window) << ", exposed " << window.isExposed() << ")";
    }

    std::vector<std::uint32_t> states(QWindow &window)
    {
        return x11::atom_list_property(m_connection, id(window), m_state);
    }
    bool has_state(QWindow &window, std::uint32_t atom)
    {
        const auto list = states(window);
        return std::find(list.begin(), list.end(), atom) != list.end();
    }

    // Positions in the manager's stacking order, bottom first; -1 for absent.
    long position(QWindow &window)
    {
        const auto order = x11::atom_list_property(m_connection, m_root, m_stacking);
        const auto found = std::find(order.begin(), order.end(), id(window));
        return found == order.end() ? -1 : static_cast<long>(found - order.begin());
    }
    bool stacked_in_order(std::initializer_list<QWindow *> bottom_to_top)
    {
        // Starting at -1 lets the bottom position 0 pass. Positions 0, 3, 5 are in order, whatever
        // lies between them; 0, 5, 3 are not, and an absent window (-1) fails at once.
        long previous = -1;
        for (QWindow *window : bottom_to_top) {
            const long here = position(*window);
            if (here < 0 || here <= previous)
                return false;
            previous = here;
        }
        return true;
    }

    // On every desktop: openbox keeps stickiness as the desktop number.
    bool on_all_desktops(QWindow &window)
    {
        // 0xFFFFFFFF is the EWMH value for all desktops. The whole list is compared, so an empty
        // property does not pass.
        return x11::atom_list_property(m_connection, id(window), m_desktop) == std::vector<std::uint32_t>{0xFFFFFFFF};
    }

    // Raises a window the way a click would and waits until the window
    // manager has handled the request: the manager handles requests in
    // order, so a change of a marker window sent afterwards shows up only
    // once the raise is done.
    void raise_and_settle(QWindow &window)
    {
        // Made at the first call and kept for the rest of the test. It joins the stacking order
        // too, which does no harm because stacked_in_order passes over windows it was not given.
        if (!m_marker) {
            m_marker = make_window(QStringLiteral("marker"), {0, 0, 10, 10});
            show_and_wait(*m_marker);
        }
        window.raise();
        window.requestActivate();
        // On, then off: the marker starts and ends without the state, so each wait is for a real
        // change and a later call can use the marker again.
        for (const bool on : {true, false}) {
            toggle_marker(on);
            ASSERT_TRUE(wait_until([&] { return has_state(*m_marker, m_skip_pager) == on; }));
        }
    }

    void toggle_marker(bool on)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id(*m_marker);
        event.type = m_state;
        // EWMH actions: 1 adds the state and 0 removes it, so the message sets a definite state
        // whatever the present one is.
        event.data.data32[0] = on ? 1 : 0;
        event.data.data32[1] = m_skip_pager;
        // Source indication 1: the request comes from a normal application. Field 2 stays 0, as no
        // second state is changed.
        event.data.data32[3] = 1;
        // The message goes to the root window with these masks so that the window manager receives
        // it and changes the property itself. Writing the property directly would show at once and
        // say nothing about how far the manager has got.
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
        // xcb only queues the event; the flush sends it off before the waiting begins.
        xcb_flush(m_connection);
    }

    ScopedProfile m_profile{PlatformProfile::linux};
    // Borrowed from Qt, so the fixture does not close it.
    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_stacking = 0, m_state = 0, m_wm_state = 0, m_above = 0, m_below = 0;
    std::uint32_t m_skip_taskbar = 0, m_skip_pager = 0, m_desktop = 0;
    std::unique_ptr<QWindow> m_marker;
};

TEST_F(X11Desktop, DesktopLayerStaysBelowANormalWindow)
{
    auto canvas = make_window(QStringLiteral("canvas"), {0, 0, 1280, 800});
    auto normal = make_window(QStringLiteral("normal"), {200, 200, 400, 300});
    show_and_wait(*canvas);
    show_and_wait(*normal);
    ASSERT_TRUE(platform::mac_window::configure_desktop_layer_window(canvas.get()));

    ASSERT_TRUE(wait_until([&] { return has_state(*canvas, m_below) && on_all_desktops(*canvas); }));
    EXPECT_TRUE(has_state(*canvas, m_skip_taskbar));
    EXPECT_TRUE(has_state(*canvas, m_skip_pager));
    EXPECT_FALSE(has_state(*canvas, m_above));
    EXPECT_TRUE(stacked_in_order({canvas.get(), normal.get()}));

    // Even raised and activated, the canvas stays underneath.
    raise_and_settle(*canvas);
    EXPECT_TRUE(stacked_in_order({canvas.get(), normal.get()}));
}

TEST_F(X11Desktop, HintsGivenBeforeShowingAreTakenOnAtShow)
{
    auto canvas = make_window(QStringLiteral("canvas"), {0, 0, 1280, 800});
    auto normal = make_window(QStringLiteral("normal"), {200, 200, 400, 300});
    show_and_wait(*normal);
    ASSERT_TRUE(platform::mac_window::configure_desktop_layer_window(canvas.get()));
    // The canvas comes last, when a new window would ordinarily be placed on top; finding it
    // underneath shows that the hint was heeded.
    show_and_wait(*canvas);
    ASSERT_TRUE(wait_until([&] { return has_state(*canvas, m_below); }));
    EXPECT_TRUE(on_all_desktops(*canvas));
    EXPECT_TRUE(has_state(*canvas, m_skip_taskbar));
    EXPECT_TRUE(stacked_in_order({canvas.get(), normal.get()}));
}

TEST_F(X11Desktop, PanelStaysAboveTheDesktopLayerAndNormalWindows)
{
    auto canvas = make_window(QStringLiteral("canvas"), {0, 0, 1280, 800});
    auto normal = make_window(QStringLiteral("normal"), {200, 200, 400, 300});
    auto dock = make_window(QStringLiteral("dock"), {300, 700, 600, 80});
    show_and_wait(*canvas);
    show_and_wait(*dock);
    ASSERT_TRUE(platform::mac_window::configure_desktop_layer_window(canvas.get()));
    ASSERT_TRUE(platform::mac_window::configure_floating_panel(dock.get()));
    // Shown after the dock was configured, so the dock also has to stay above a window that
    // arrives later.
    show_and_wait(*normal);

    ASSERT_TRUE(wait_until([&] { return has_state(*dock, m_above); }));
    EXPECT_FALSE(has_state(*dock, m_below));
    EXPECT_TRUE(on_all_desktops(*dock));
    raise_and_settle(*canvas);
    // Raised last, the normal window would cover the dock if the dock had no layer of its own; the
    // dock itself is never raised here.
    raise_and_settle(*normal);
    EXPECT_TRUE(stacked_in_order({canvas.get(), normal.get(), dock.get()}));
}

TEST_F(X11Desktop, PanelNotOnTopSitsJustAboveTheDesktopLayer)
{
    auto canvas = make_window(QStringLiteral("canvas"), {0, 0, 1280, 800});
    auto normal = make_window(QStringLiteral("normal"), {200, 200, 400, 300});
    auto dock = make_window(QStringLiteral("dock"), {300, 700, 600, 80});
    show_and_wait(*dock);
    show_and_wait(*normal);
    // The canvas is shown last but has to end up lowest, with the dock between it and the normal
    // window.
    show_and_wait(*canvas);
    ASSERT_TRUE(platform::mac_window::configure_desktop_layer_window(canvas.get()));
    // Applied twice, as the canvas re-applies: the same absolute state.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(platform::mac_window::configure_floating_panel(dock.get(), false));
        // The canvas is in the lower layer as well, so the state alone does not put the dock above
        // it; state and order are waited for together.
        ASSERT_TRUE(wait_until([&] {
            return has_state(*dock, m_below) && stacked_in_order({canvas.get(), dock.get(), normal.get()});
        })) << "round " << round;
        EXPECT_FALSE(has_state(*dock, m_above));
    }
    const auto after_two = states(*dock);
    // A second round that appended the hint instead of setting it would leave two entries.
    EXPECT_EQ(std::count(after_two.begin(), after_two.end(), m_below), 1);

    // Switched to always on top: the opposite hint goes.
    ASSERT_TRUE(platform::mac_window::configure_floating_panel(dock.get(), true));
    ASSERT_TRUE(wait_until([&] { return has_state(*dock, m_above) && !has_state(*dock, m_below); }));
    // Waited for separately: the state is a property of the dock and the order one of the root
    // window, and they need not change at the same moment.
    ASSERT_TRUE(wait_until([&] { return stacked_in_order({canvas.get(), normal.get(), dock.get()}); }));
}

// ---- global hot keys -----------------------------------------------------


TEST_F(X11Desktop, RegisteredHotKeyDeliversItsCallback)
{
    OtherClient keyboard(test::x11_session()->display());
    ASSERT_TRUE(keyboard.connected());
    std::vector<int> pressed;
    // The callback writes to `pressed` by reference, so `pressed` is declared first and outlives
    // the hot keys.
    MacHotkeys hotkeys([&pressed](int hotkey_id) { pressed.push_back(hotkey_id); });
    ASSERT_TRUE(MacHotkeys::available());
    ASSERT_TRUE(hotkeys.register_hotkey(7, KEY_T, CONTROL | SHIFT));
    // Index 2 is the digit 3, as the press of '3' below shows. The ids 7 and 8 are the test's own
    // choice and come back through the callback.
    ASSERT_TRUE(hotkeys.register_hotkey(8, KEY_DIGITS[2].second, CONTROL | SHIFT));

    keyboard.press({XK_Control_L, XK_Shift_L, 't'});
    ASSERT_TRUE(wait_until([&] { return !pressed.empty(); }));
    // The whole list is compared: one press has brought one callback, and not that of id 8.
    EXPECT_EQ(pressed, std::vector<int>{7});

    keyboard.press({XK_Control_L, XK_Shift_L, '3'});
    ASSERT_TRUE(wait_until([&] { return pressed.size() == 2; }));
    EXPECT_EQ(pressed.back(), 8);

    // Unregistered: the key no longer reaches us.
    hotkeys.unregister(7);
    EXPECT_EQ(hotkeys.registered_ids(), std::set<int>{8});
    // The server refuses a key grab while another client holds the same combination, so a grab
    // that succeeds (0) shows that id 7 gave its own up.
    EXPECT_EQ(keyboard.grab('t', x11_modifiers_for(CONTROL | SHIFT)), 0);
}

TEST_F(X11Desktop, CombinationHeldByAnotherClientIsRefused)
{
    // The same modifiers as an X mask, for the clients that grab the key directly.
    const std::uint16_t control_shift = x11_modifiers_for(CONTROL | SHIFT);
    std::vector<int> pressed;
    MacHotkeys hotkeys([&pressed](int hotkey_id) { pressed.push_back(hotkey_id); });
    {
        // The block limits the holder's life. The server drops a client's grabs when its
        // connection ends, which may take a moment, so the registration after the block is
        // retried.
        OtherClient holder(test::x11_session()->display());
        ASSERT_TRUE(holder.connected());
        ASSERT_EQ(holder.grab('d', control_shift), 0);
        // Set up before the attempt, so that the line logged by the refusal is caught.
        const test::CategoryLog log(QStringLiteral("kestrune.platform.mac_hotkeys"));
        EXPECT_FALSE(hotkeys.register_hotkey(3, KEY_D, CONTROL | SHIFT));
        // A refused id is not kept, which leaves id 3 free for the second attempt.
        EXPECT_TRUE(hotkeys.registered_ids().empty());
        EXPECT_EQ(log.lines(), QStringList{QStringLiteral("info: Hotkey 0x0003 not registered (status 10)")});
    }
    // Once the other client is gone the combination is free.
    ASSERT_TRUE(wait_until([&] { return hotkeys.register_hotkey(3, KEY_D, CONTROL | SHIFT); }));

    // Released by unregister_all: another client may take it now.
    hotkeys.unregister_all();
    OtherClient next(test::x11_session()->display());
    // `hotkeys` still exists here, so it was unregister_all and not its destruction that freed the
    // combination.
    EXPECT_EQ(next.grab('d', control_shift), 0);
}

} // namespace
} // namespace kestrune
