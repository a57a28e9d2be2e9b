#include "ui/liquid_glass.h"

#include "ui/styles/palette.h"

#include <QApplication>
#include <QWidget>

#include <utility>

namespace kestrune::ui {

namespace {

WindowGlassSwitch &glass_switch()
{
    static WindowGlassSwitch current;
    return current;
}

} // namespace

void set_window_glass_switch(WindowGlassSwitch glassSwitch)
{
    glass_switch() = std::move(glassSwitch);
}

void refresh_window_glass()
{
    if (!QApplication::instance())
        return;
    // Without native glass (macOS, Linux, older Windows) the switch could
    // only ever do nothing, so the windows are not even looked at.
    const WindowGlassSwitch toggle = glass_switch();
    if (!styles::windows_glass_supported() || !toggle)
        return;
    const bool on = styles::active_theme() == styles::LIQUID_GLASS;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && window->property(WINDOW_GLASS_HOOKED_PROP).toBool())
            toggle(window, on);
    }
}

} // namespace kestrune::ui
