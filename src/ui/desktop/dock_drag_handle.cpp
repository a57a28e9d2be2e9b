/*
 * Builds the dock's grip from two child labels and finds the dock it belongs to through its
 * parents; mouse events get QWidget's own handling.
 */
#include "ui/desktop/dock_drag_handle.h"

#include "ui/desktop/dock.h"

#include <QLabel>
#include <QMouseEvent>

namespace kestrune::ui {

DockDragHandle::DockDragHandle(QWidget *parent)
    : QWidget(parent)
{
    m_grip_lbl = new QLabel(this);
    m_logo_lbl = new QLabel(this);
}

void DockDragHandle::set_locked(bool locked)
{
    Q_UNUSED(locked);
}

KestruneDock *DockDragHandle::_find_top_dock() const
{
    // Climbs from the parent to the nearest KestruneDock. Without one the loop ends on null, and
    // qobject_cast of null gives null, so callers must expect it.
    QWidget *widget = parentWidget();
    while (widget && !qobject_cast<KestruneDock *>(widget))
        widget = widget->parentWidget();
    return qobject_cast<KestruneDock *>(widget);
}

void DockDragHandle::_show_context_menu(const QPoint &pos)
{
    Q_UNUSED(pos);
}

void DockDragHandle::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
}

void DockDragHandle::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
}

void DockDragHandle::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
}

} // namespace kestrune::ui
