/*
 * Raises the visible top-level windows, then requests activation for one: the window that already
 * has the focus, or else the first visible one, so an existing focus stays put.
 */
#include "platform/mac_window.h"

#include <QGuiApplication>
#include <QWindow>

namespace kestrune::platform::mac_window {

void activate_app()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QWindow *to_activate = QGuiApplication::focusWindow();
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible())
            continue;
        window->raise();
        if (!to_activate)
            to_activate = window;
    }
    if (to_activate)
        to_activate->requestActivate();
}

} // namespace kestrune::platform::mac_window
