#include "platform/linux/x11_window_layer.h"

#include "platform/linux/x11_connection.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace kestrune::platform::native::x11 {

namespace {

// EWMH source indications: an ordinary application, and a pager (which the
// manager requires for restacking requests).
constexpr std::uint32_t SOURCE_APPLICATION = 1;
constexpr std::uint32_t SOURCE_PAGER = 2;
constexpr std::uint32_t ALL_DESKTOPS = 0xFFFFFFFF;

struct Atoms
{
    xcb_atom_t state;
    xcb_atom_t above;
    xcb_atom_t below;
    xcb_atom_t sticky;
    xcb_atom_t skip_taskbar;
    xcb_atom_t skip_pager;
    xcb_atom_t desktop;
    xcb_atom_t restack;
    xcb_atom_t wm_state;
    xcb_atom_t client_list;
    xcb_atom_t window_type;
    xcb_atom_t type_desktop;
};

// An atom stays what it is for as long as the connection lasts: interned
// once, not on every pin (a show pins several times).
Atoms atoms_of(xcb_connection_t *connection)
{
    static xcb_connection_t *interned_for = nullptr;
    static Atoms atoms{};
    if (interned_for == connection)
        return atoms;
    const auto names = intern_atoms(connection, {"_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_BELOW",
                                                 "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                                                 "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_DESKTOP",
                                                 "_NET_RESTACK_WINDOW", "WM_STATE", "_NET_CLIENT_LIST",
                                                 "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP"});
    atoms = {names[0], names[1], names[2], names[3], names[4], names[5],
             names[6], names[7], names[8], names[9], names[10], names[11]};
    // A name the server would not intern is asked for again next time.
    if (std::find(names.begin(), names.end(), static_cast<std::uint32_t>(XCB_ATOM_NONE)) == names.end())
        interned_for = connection;
    return atoms;
}

// One of our windows as the X server sees it.
struct Target
{
    xcb_connection_t *connection;
    xcb_window_t window;
    xcb_window_t root;
    Atoms atoms;
    // The window manager has taken the window on (ICCCM's WM_STATE is set):
    // from then on only client messages change its state.
    bool managed;
};

std::optional<Target> target_for(QWindow *window)
{
    xcb_connection_t *connection = qt_x11_connection();
    if (!connection || !window)
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const std::optional<xcb_window_t> root = root_of(connection, id);
    if (!root)
        return std::nullopt;
    const Atoms atoms = atoms_of(connection);
    const bool managed = has_property(connection, id, atoms.wm_state);
    return Target{connection, id, *root, atoms, managed};
}

void send_to_root(const Target &target, xcb_window_t window, xcb_atom_t type, std::array<std::uint32_t, 5> data)
{
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data.data(), sizeof event.data.data32);
    xcb_send_event(target.connection, 0, target.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
}

// Before the manager takes the window on, it reads the property once; so
// an unmanaged window gets the property written. The messages go out in
// any case: a window that is being taken on right now would otherwise miss
// both, and a manager ignores messages about windows it does not manage.
// A message carries two states of the same action, as EWMH allows: the
// manager rewrites the property once per message, and Qt reads it back
// from the server after each rewrite.
void set_states(const Target &target, std::initializer_list<std::pair<xcb_atom_t, bool>> changes)
{
    if (!target.managed) {
        std::vector<xcb_atom_t> states = atom_list_property(target.connection, target.window, target.atoms.state);
        for (const auto &[atom, on] : changes) {
            std::erase(states, atom);
            if (on)
                states.push_back(atom);
        }
        xcb_change_property(target.connection, XCB_PROP_MODE_REPLACE, target.window, target.atoms.state,
                            XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(states.size()), states.data());
    }
    for (const bool on : {false, true}) {
        std::vector<xcb_atom_t> atoms;
        for (const auto &[atom, wanted] : changes) {
            if (wanted == on)
                atoms.push_back(atom);
        }
        for (std::size_t index = 0; index < atoms.size(); index += 2) {
            const xcb_atom_t second = index + 1 < atoms.size() ? atoms[index + 1] : xcb_atom_t(XCB_ATOM_NONE);
            send_to_root(target, target.window, target.atoms.state,
                         {on ? 1u : 0u, atoms[index], second, SOURCE_APPLICATION, 0});
        }
    }
}

void put_on_all_desktops(const Target &target)
{
    if (!target.managed) {
        xcb_change_property(target.connection, XCB_PROP_MODE_REPLACE, target.window, target.atoms.desktop,
                            XCB_ATOM_CARDINAL, 32, 1, &ALL_DESKTOPS);
    }
    send_to_root(target, target.window, target.atoms.desktop, {ALL_DESKTOPS, SOURCE_APPLICATION, 0, 0, 0});
}

QPointer<QWindow> &desktop_layer_window()
{
    static QPointer<QWindow> window;
    return window;
}

void restack_above_desktop_layer(const Target &target)
{
    QWindow *desktop = desktop_layer_window();
    // A desktop window we have hidden may still be in the manager's list
    // while its withdrawal is on the way: the request would reach the
    // manager after the withdrawal.
    if (!desktop || !desktop->handle() || !desktop->isVisible() || !target.managed)
        return;
    const auto sibling = static_cast<xcb_window_t>(desktop->winId());
    // A restack against a window the manager does not manage (not taken on
    // yet, or withdrawn and still carrying its old WM_STATE) can bring the
    // manager down: only a window in the manager's own client list will do.
    // The desktop window's own set-up stacks the panel again once mapped.
    if (sibling == target.window)
        return;
    const std::vector<std::uint32_t> clients =
        atom_list_property(target.connection, target.root, target.atoms.client_list);
    if (std::find(clients.begin(), clients.end(), sibling) == clients.end())
        return;
    send_to_root(target, target.window, target.atoms.restack,
                 {SOURCE_PAGER, sibling, XCB_STACK_MODE_ABOVE, 0, 0});
}

} // namespace

bool window_layer_available()
{
    return qt_x11_connection() != nullptr;
}

bool set_desktop_layer(QWindow *window)
{
    const std::optional<Target> target = target_for(window);
    if (!target)
        return false;
    const Atoms &a = target->atoms;
    set_states(*target, {{a.above, false}, {a.below, true}, {a.sticky, true}, {a.skip_taskbar, true},
                         {a.skip_pager, true}});
    put_on_all_desktops(*target);
    if (!target->managed) {
        // The window type is read once, when the manager takes the window
        // on. A desktop window stays below every other even while focused;
        // a plain undecorated window of the screen's size would be taken
        // for an old-style full-screen window and lifted above all.
        xcb_change_property(target->connection, XCB_PROP_MODE_REPLACE, target->window, a.window_type, XCB_ATOM_ATOM,
                            32, 1, &a.type_desktop);
    }
    xcb_flush(target->connection);
    desktop_layer_window() = window;
    return true;
}

bool set_floating_panel(QWindow *window, bool always_on_top)
{
    const std::optional<Target> target = target_for(window);
    if (!target)
        return false;
    const Atoms &a = target->atoms;
    set_states(*target, {{a.above, always_on_top}, {a.below, !always_on_top}, {a.sticky, true},
                         {a.skip_taskbar, true}, {a.skip_pager, true}});
    put_on_all_desktops(*target);
    if (!always_on_top)
        restack_above_desktop_layer(*target);
    xcb_flush(target->connection);
    return true;
}

namespace {

// The window a structure notice of `type` names, or none.
xcb_window_t notice_window(const QByteArray &event_type, const void *message, const QWindow *window,
                           std::uint8_t type)
{
    if (!message || !window || !window->handle() || event_type != "xcb_generic_event_t")
        return XCB_WINDOW_NONE;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != type)
        return XCB_WINDOW_NONE;
    // Map and unmap notices both carry the window at the same place.
    return type == XCB_UNMAP_NOTIFY ? static_cast<const xcb_unmap_notify_event_t *>(message)->window
                                    : static_cast<const xcb_map_notify_event_t *>(message)->window;
}

} // namespace

bool is_unmap_notice(const QByteArray &event_type, const void *message, const QWindow *window)
{
    const xcb_window_t named = notice_window(event_type, message, window, XCB_UNMAP_NOTIFY);
    return named != XCB_WINDOW_NONE && named == static_cast<xcb_window_t>(window->winId());
}

bool is_map_notice(const QByteArray &event_type, const void *message, const QWindow *window)
{
    const xcb_window_t named = notice_window(event_type, message, window, XCB_MAP_NOTIFY);
    return named != XCB_WINDOW_NONE && named == static_cast<xcb_window_t>(window->winId());
}

} // namespace kestrune::platform::native::x11
