#pragma once

// Window layers on an X11 desktop, through the window manager's EWMH hints:
// the desktop layer (below other windows, on every desktop, left out of the
// taskbar and the pager) and floating panels (above every window, or just
// above the desktop layer). Hints go to a shown window as _NET_WM_STATE
// client messages and to a window the manager does not manage yet as its
// _NET_WM_STATE property; window flags are never touched, because changing
// them on a shown window unmaps it.
//
// Only Qt's X11 platform ("xcb") has a connection to use; elsewhere (for
// example "offscreen") every call answers false and does nothing.

class QByteArray;
class QWindow;

namespace kestrune::platform::native::x11 {

bool window_layer_available();

// Puts the window into the desktop layer and remembers it as the window
// that panels which are not always on top are stacked above. A window not
// shown yet also becomes a desktop window (_NET_WM_WINDOW_TYPE_DESKTOP).
bool set_desktop_layer(QWindow *window);

// Makes the window a panel: above every window when `always_on_top`, else in
// the desktop layer, restacked just above the desktop-layer window.
bool set_floating_panel(QWindow *window, bool always_on_top);

// Whether a native event (as QWidget::nativeEvent receives it) is the X
// server's notice that the window was unmapped.
bool is_unmap_notice(const QByteArray &event_type, const void *message, const QWindow *window);

// Whether a native event is the X server's notice that the window was mapped.
bool is_map_notice(const QByteArray &event_type, const void *message, const QWindow *window);

} // namespace kestrune::platform::native::x11
