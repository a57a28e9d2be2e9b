#pragma once

// The user time of a window on an X11 desktop: zero tells the window
// manager not to give the window the focus when it is mapped. Qt writes it
// only in its own show; a map that Qt makes elsewhere (taking a window out
// of its minimised state) needs it written beforehand.
//
// Only Qt's X11 platform ("xcb") has a connection; elsewhere the call
// answers false and does nothing.

class QWindow;

namespace kestrune::platform::native::x11 {

// Writes a user time of 0 where the window manager reads it: the window's
// user-time window when it names one, else the window itself.
bool set_user_time_zero(QWindow *window);

} // namespace kestrune::platform::native::x11
