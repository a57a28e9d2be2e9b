// Installed applications and application files become application items.

#include "ui/desktop/canvas.h"

using namespace kestrune;

void KestruneCanvas::_open_installed_apps_dialog()
{
    // Arrives with the installed-applications dialog.
}

void KestruneCanvas::_on_installed_apps_selected(const QList<std::pair<QString, QString>> &)
{
    // Arrives with the installed-applications dialog.
}

void KestruneCanvas::_add_app_shortcut(const QPoint &)
{
    // Arrives with the canvas menu.
}
