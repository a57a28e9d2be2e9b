#pragma once

// Window glass: the translucent system backdrop that the liquid-glass theme
// asks for. Only Windows 11 draws it; everywhere else switching it is a no-op.

#include <functional>

class QWidget;

namespace kestrune::ui {

// Set on a window when window glass was installed on it.
inline constexpr char WINDOW_GLASS_HOOKED_PROP[] = "_window_glass_hooked";

// Turns the glass of one window on or off. The system backdrop itself is
// installed elsewhere; until a switch is set nothing is switched.
using WindowGlassSwitch = std::function<void(QWidget *window, bool on)>;
void set_window_glass_switch(WindowGlassSwitch glassSwitch);

// Switches the glass of every visible top-level window that carries
// `WINDOW_GLASS_HOOKED_PROP` on exactly while the active theme is the liquid
// glass. Does nothing without an application object, and nothing unless the
// system draws window glass at all.
void refresh_window_glass();

} // namespace kestrune::ui
