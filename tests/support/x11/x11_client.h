#pragma once

// What the X11 tests share besides the session: waiting on the event loop
// for a condition, and a second client of the same X server that presses
// keys, moves the pointer and clicks through XTEST and holds grabs of its
// own.

#include "platform/linux/x11_connection.h"
#include "support/event_wait.h"

#include <QApplication>
#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <vector>

namespace kestrune::test {

inline constexpr std::uint32_t XK_Control_L = 0xffe3;
inline constexpr std::uint32_t XK_Shift_L = 0xffe1;

// ICCCM's WM_STATE values.
inline constexpr std::uint32_t NORMAL_STATE = 1;
inline constexpr std::uint32_t ICONIC_STATE = 3;

// The managed windows, bottom to top, as the window manager stacks them.
inline std::vector<xcb_window_t> stacking()
{
    xcb_connection_t *connection = platform::native::x11::qt_x11_connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto atom = platform::native::x11::intern_atoms(connection, {"_NET_CLIENT_LIST_STACKING"});
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom[0], XCB_ATOM_WINDOW, 0, 1024), nullptr);
    std::vector<xcb_window_t> windows;
    if (reply) {
        const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
        windows.assign(ids, ids + xcb_get_property_value_length(reply) / 4);
        std::free(reply);
    }
    return windows;
}

inline bool below(const std::vector<xcb_window_t> &order, xcb_window_t lower, xcb_window_t upper)
{
    const auto a = std::find(order.begin(), order.end(), lower);
    const auto b = std::find(order.begin(), order.end(), upper);
    return a != order.end() && b != order.end() && a < b;
}

// Whether the window manager manages the window.
inline bool listed(xcb_window_t window)
{
    const auto order = stacking();
    return std::find(order.begin(), order.end(), window) != order.end();
}

// Each window lies below the next.
inline bool stacked(std::initializer_list<xcb_window_t> bottom_to_top)
{
    const auto order = stacking();
    long previous = -1;
    for (const xcb_window_t window : bottom_to_top) {
        const auto at = std::find(order.begin(), order.end(), window);
        if (at == order.end() || at - order.begin() <= previous)
            return false;
        previous = at - order.begin();
    }
    return true;
}

// A window's atom-list property as the program's own connection reads it.
inline std::vector<std::uint32_t> window_property(xcb_window_t window, const char *name)
{
    xcb_connection_t *connection = platform::native::x11::qt_x11_connection();
    const auto atom = platform::native::x11::intern_atoms(connection, {name});
    return platform::native::x11::atom_list_property(connection, window, atom[0]);
}

// Whether `state` is among the window's _NET_WM_STATE atoms.
inline bool has_net_wm_state(xcb_window_t window, const char *state)
{
    xcb_connection_t *connection = platform::native::x11::qt_x11_connection();
    const auto atom = platform::native::x11::intern_atoms(connection, {state});
    const auto states = window_property(window, "_NET_WM_STATE");
    return std::find(states.begin(), states.end(), atom[0]) != states.end();
}

// ICCCM's WM_STATE of the window: NORMAL_STATE, ICONIC_STATE, or 0 when
// withdrawn or never managed.
inline std::uint32_t wm_state(xcb_window_t window)
{
    xcb_connection_t *connection = platform::native::x11::qt_x11_connection();
    const auto atom = platform::native::x11::intern_atoms(connection, {"WM_STATE"});
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom[0], atom[0], 0, 2), nullptr);
    std::uint32_t state = 0;
    if (reply && xcb_get_property_value_length(reply) >= 4)
        state = *static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
    std::free(reply);
    return state;
}

// Whether the server shows the window now. Asked on the program's own
// connection, the answer comes after every request the program sent before
// it, its map included, so input faked after it finds the window there.
inline bool viewable_on_server(xcb_window_t window)
{
    xcb_connection_t *connection = platform::native::x11::qt_x11_connection();
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

// Whether `widget`'s window holds the keyboard for Qt and for the window
// manager (the root's _NET_ACTIVE_WINDOW), so a key pressed through the
// server now reaches it. Qt may call a window active a little before the
// window manager has finished activating it.
inline bool holds_keyboard(const QWidget *widget)
{
    if (!widget || QApplication::activeWindow() != widget || !widget->windowHandle())
        return false;
    xcb_connection_t *connection = platform::native::x11::qt_x11_connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto active = window_property(root, "_NET_ACTIVE_WINDOW");
    return !active.empty() && active.front() == static_cast<xcb_window_t>(widget->windowHandle()->winId());
}

// The window's rectangle on the root window as the server has it now; Qt
// learns of a move or resize only once the server reports it.
inline QRect server_geometry(xcb_window_t window)
{
    xcb_connection_t *connection = platform::native::x11::qt_x11_connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_get_geometry_reply_t *size = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
    const QRect rect = size && origin ? QRect(origin->dst_x, origin->dst_y, size->width, size->height) : QRect();
    std::free(size);
    std::free(origin);
    return rect;
}

// Whether a press at `at` would reach `window` now: the server's topmost
// window at the point (the window manager's frame, where it has one) holds
// it. A window the program has shown may not be mapped, placed or raised on
// the server yet; a click sent before then lands on whatever lies there.
inline bool on_top_at(xcb_window_t window, QPoint at)
{
    xcb_connection_t *connection = platform::native::x11::qt_x11_connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_window_t top = window;
    for (;;) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, top), nullptr);
        if (!tree)
            return false;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE)
            break;
        top = parent;
    }
    xcb_translate_coordinates_reply_t *hit = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, root, root, qint16(at.x()), qint16(at.y())), nullptr);
    const bool reaches = hit && hit->child == top && viewable_on_server(window);
    std::free(hit);
    return reaches;
}

// Runs the event loop until `done` or fifteen seconds have passed; a window
// manager may take its time to map and stack.
inline bool wait_until(const std::function<bool()> &done)
{
    return run_events_until(done, 15000);
}

// A connection of its own to the X server, as another application has:
// what it sends reaches the program through the server, not through Qt.
class XClient
{
public:
    explicit XClient(const QByteArray &display)
        : m_connection(xcb_connect(display.constData(), nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root)
    {
    }
    ~XClient() { xcb_disconnect(m_connection); }
    XClient(const XClient &) = delete;
    XClient &operator=(const XClient &) = delete;

    bool connected() const { return !xcb_connection_has_error(m_connection); }

    // Returns once the server has done every request this client sent.
    void sync()
    {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

protected:
    xcb_connection_t *const m_connection;
    const xcb_window_t m_root;
};

// The user's keyboard and mouse: input faked through XTEST arrives as a
// real device's would, grabs and window manager included.
class OtherClient : public XClient
{
public:
    using XClient::XClient;

    std::uint8_t keycode(std::uint32_t keysym)
    {
        return platform::native::x11::keycode_for_keysym(m_connection, keysym).value_or(0);
    }

    // Presses the keys in order and releases them in reverse.
    void press(std::initializer_list<std::uint32_t> keysyms)
    {
        std::vector<std::uint8_t> codes;
        for (const std::uint32_t keysym : keysyms)
            codes.push_back(keycode(keysym));
        for (const std::uint8_t code : codes)
            xcb_test_fake_input(m_connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        for (auto code = codes.rbegin(); code != codes.rend(); ++code)
            xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        xcb_flush(m_connection);
    }

    // The X error of grabbing the combination; 0 when it was grabbed.
    int grab(std::uint32_t keysym, std::uint16_t modifiers)
    {
        xcb_generic_error_t *error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, m_root, modifiers, keycode(keysym),
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        const int code = error ? error->error_code : 0;
        std::free(error);
        return code;
    }

    // Each pointer step is flushed at once, so steps sent one at a time from
    // the event loop also arrive while a drag runs a loop of its own.
    void move_to(QPoint at)
    {
        fake_motion(at);
        xcb_flush(m_connection);
    }
    void button(bool down)
    {
        fake_button(down);
        xcb_flush(m_connection);
    }
    // Moves there, presses and releases the button (the first: left, the
    // third: right).
    void click(QPoint at, std::uint8_t which = 1)
    {
        fake_motion(at);
        fake_button(true, which);
        fake_button(false, which);
        xcb_flush(m_connection);
    }

private:
    void fake_motion(QPoint at)
    {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, qint16(at.x()),
                            qint16(at.y()), 0);
    }
    void fake_button(bool down, std::uint8_t which = 1)
    {
        xcb_test_fake_input(m_connection, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, which, XCB_CURRENT_TIME,
                            m_root, 0, 0, 0);
    }
};

// Another application on the same X server: it owns an ordinary window and
// acts on other clients' windows as a pager or a task bar would.
class ForeignClient : public XClient
{
public:
    using XClient::XClient;

    // Maps an ordinary window and returns its id.
    xcb_window_t open_window(QRect geometry = QRect(200, 200, 400, 300))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        const std::uint32_t values[] = {screen->white_pixel};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, qint16(geometry.x()), qint16(geometry.y()),
                          quint16(geometry.width()), quint16(geometry.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        const char title[] = "An ordinary window";
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            sizeof title - 1, title);
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
        return window;
    }

    // Asks the window manager to give the window the focus, as a pager does.
    void activate(xcb_window_t window)
    {
        send_to_root(window, atom("_NET_ACTIVE_WINDOW"), {2, XCB_CURRENT_TIME, 0, 0, 0});
    }

    // ICCCM's request to iconify another client's window.
    void iconify(xcb_window_t window) { send_to_root(window, atom("WM_CHANGE_STATE"), {ICONIC_STATE, 0, 0, 0, 0}); }

    // Asks the window manager to close another client's window, as the
    // window's close control does (the client gets WM_DELETE_WINDOW).
    void close_window(xcb_window_t window)
    {
        send_to_root(window, atom("_NET_CLOSE_WINDOW"), {XCB_CURRENT_TIME, 2, 0, 0, 0});
    }

    void unmap(xcb_window_t window)
    {
        xcb_unmap_window(m_connection, window);
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t atom(const char *name) { return platform::native::x11::intern_atoms(m_connection, {name})[0]; }

    void send_to_root(xcb_window_t window, xcb_atom_t type, std::array<std::uint32_t, 5> data)
    {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        std::memcpy(event.data.data32, data.data(), sizeof event.data.data32);
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
    }
};

} // namespace kestrune::test
