#pragma once

// What the glass renderer may see of the system behind its surfaces: the
// desktop picture and whether a screen grab is already allowed. Both answer
// at once and never ask the user anything.

#include <QString>

#include <optional>

namespace kestrune::platform {

// The path of the system desktop picture: the one the system's wallpaper
// store names, and under the linux profile without a store the one the
// desktop's settings (gsettings) name, as the desktop picture cache last
// heard it (gnome_picture_cache.h: nothing until its first answer). Nothing
// when neither names an existing picture, and always nothing under the
// windows profile; no failure reaches the caller. Call it on the GUI
// thread.
std::optional<QString> glass_desktop_picture();

// Whether the program may grab the screen without prompting, under the Qt
// platform of that name: X11 ("xcb") lets every client read the screen;
// Wayland, the offscreen platform and everything else do not.
bool screen_capture_allowed(const QString &qt_platform);
// The same for the running application's Qt platform; false without one.
bool screen_capture_allowed();

} // namespace kestrune::platform
