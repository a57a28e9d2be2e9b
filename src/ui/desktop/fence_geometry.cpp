// Moving and resizing a fence with the mouse.

#include "ui/desktop/fence.h"

#include <QMouseEvent>

namespace kestrune::ui::desktop {

// Press, move and release go on to QFrame unchanged, while a double click ends at the fence.
std::optional<QString> DesktopFenceWidget::_resize_hit_test(const QPoint &) const { return std::nullopt; }
Qt::CursorShape DesktopFenceWidget::_cursor_for_hit(const std::optional<QString> &, const QPoint &) const
{
    return Qt::ArrowCursor;
}
void DesktopFenceWidget::_begin_drag_or_resize(const QString &, QMouseEvent *) {}
void DesktopFenceWidget::_apply_drag_or_resize(QMouseEvent *) {}
void DesktopFenceWidget::_finish_drag_or_resize() {}
void DesktopFenceWidget::mousePressEvent(QMouseEvent *event) { QFrame::mousePressEvent(event); }
void DesktopFenceWidget::mouseMoveEvent(QMouseEvent *event) { QFrame::mouseMoveEvent(event); }
void DesktopFenceWidget::mouseReleaseEvent(QMouseEvent *event) { QFrame::mouseReleaseEvent(event); }
// Accepted, so that Qt does not pass the double click on to the parent widget, as it does with a
// mouse event left ignored.
void DesktopFenceWidget::mouseDoubleClickEvent(QMouseEvent *event) { event->accept(); }
// A false answer lets the watched object still receive the event; true would stop it here.
bool DesktopFenceWidget::eventFilter(QObject *obj, QEvent *event) { return QFrame::eventFilter(obj, event); }

} // namespace kestrune::ui::desktop
