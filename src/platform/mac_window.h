#pragma once

// Bringing the program to the front. macOS does it for the whole
// application; on the Linux desktop the shown top-level windows are raised
// and the first of them asks the window manager for the focus, which a
// window manager with focus-stealing prevention may refuse.

namespace kestrune::platform::mac_window {

// Does nothing without a GUI application object; never throws.
void activate_app();

} // namespace kestrune::platform::mac_window
