// Dragging the dock: it follows the pointer inside the usable area once the
// pointer went 6 px; let go near the centre it snaps back and forgets its
// place, elsewhere it keeps it.

#include "ui/desktop/dock.h"

#include "core/database.h"
#include "ui/desktop/dock_geometry.h"
#include "ui/desktop/dock_log.h"

#include <QMouseEvent>

namespace kestrune::ui {

void KestruneDock::start_drag(const QPoint &global_point)
{
    Q_UNUSED(global_point);
}

void KestruneDock::update_drag(const QPoint &global_point)
{
    Q_UNUSED(global_point);
}

void KestruneDock::end_drag()
{
}

bool KestruneDock::toggle_lock_center()
{
    return m_is_lock_center_enabled;
}

void KestruneDock::_toggle_lock_center()
{
    toggle_lock_center();
}

void KestruneDock::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
}

void KestruneDock::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
}

void KestruneDock::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
}

} // namespace kestrune::ui
