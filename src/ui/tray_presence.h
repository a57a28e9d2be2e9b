#pragma once

// Whether the desktop has a system tray to hide into. Plain X sessions and
// GNOME by default have none; nothing may then hide into it, or the
// program would be gone with no way back but a hot key. Asked anew each
// time: a tray host can start or stop while the program runs.

#include <functional>

namespace kestrune::ui {

bool system_tray_available();

// Replaces Qt's answer (the program's injected check, tests); an empty
// function restores it.
void set_system_tray_check(std::function<bool()> check);

} // namespace kestrune::ui
