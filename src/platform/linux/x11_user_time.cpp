/*
 * Sets a window's user time to zero by replacing a property on the X server.
 */
#include "platform/linux/x11_user_time.h"

#include "platform/linux/x11_connection.h"

#include <QWindow>

#include <xcb/xcb.h>

namespace kestrune::platform::native::x11 {

bool set_user_time_zero(QWindow *window)
{
    xcb_connection_t *connection = qt_x11_connection();
    // The handle is tested before winId() is called, because winId() would create a native window
    // where there is none.
    if (!connection || !window || !window->handle())
        return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const auto atoms = intern_atoms(connection, {"_NET_WM_USER_TIME", "_NET_WM_USER_TIME_WINDOW"});
    const auto named = atom_list_property(connection, id, atoms[1]);
    const xcb_window_t target = named.empty() ? id : named.front();
    const std::uint32_t zero = 0;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, target, atoms[0], XCB_ATOM_CARDINAL, 32, 1, &zero);
    // Pushes the buffered request out now instead of with some later one.
    xcb_flush(connection);
    return true;
}

} // namespace kestrune::platform::native::x11
