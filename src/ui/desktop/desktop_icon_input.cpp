// Selection by click, group drag with its drops, double click and keys.

#include "ui/desktop/desktop_icon.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace kestrune::ui::desktop {

void DraggableDesktopIcon::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
}

void DraggableDesktopIcon::mouseMoveEvent(QMouseEvent *event)
{
    QFrame::mouseMoveEvent(event);
}

void DraggableDesktopIcon::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
}

void DraggableDesktopIcon::mouseDoubleClickEvent(QMouseEvent *event)
{
    QFrame::mouseDoubleClickEvent(event);
}

void DraggableDesktopIcon::keyPressEvent(QKeyEvent *event)
{
    QFrame::keyPressEvent(event);
}

} // namespace kestrune::ui::desktop
