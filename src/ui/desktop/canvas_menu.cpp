// The context menu of the canvas background.

#include "ui/desktop/canvas.h"

#include <QMenu>

using namespace kestrune;

QMenu *KestruneCanvas::_build_canvas_context_menu(const QPoint &)
{
    // The canvas context menu arrives with the menu feature.
    return nullptr;
}

void KestruneCanvas::_apply_dock_theme(const QString &)
{
    // Theme choice from the canvas menu arrives with the menu feature.
}

void KestruneCanvas::_show_canvas_context_menu(const QPoint &pos)
{
    // Nothing to show while the menu builder gives none.
    Q_UNUSED(_build_canvas_context_menu(pos));
}
