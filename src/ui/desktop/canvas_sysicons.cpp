// System places and tools ticked in the system-icons dialog.

#include "ui/desktop/canvas.h"

using namespace kestrune;

void KestruneCanvas::_open_system_icons_dialog()
{
    // Arrives with the system-icons dialog.
}

void KestruneCanvas::_on_system_icons_updated(const QList<QHash<QString, QString>> &,
                                              const QList<QHash<QString, QString>> &)
{
    // Arrives with the system-icons dialog.
}

void KestruneCanvas::_on_system_icons_selected(const QList<QHash<QString, QString>> &)
{
    // Arrives with the system-icons dialog.
}

void KestruneCanvas::_add_system_icons_to_desktop(const QList<QHash<QString, QString>> &)
{
    // Arrives with the system-icons dialog.
}
