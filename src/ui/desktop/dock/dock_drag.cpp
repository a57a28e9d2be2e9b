// Dragging the dock: it follows the pointer inside the usable area once the
// pointer went 6 px; let go near the centre it snaps back and forgets its
// place, elsewhere it keeps it.

#include "ui/desktop/dock/dock.h"

#include "core/storage/database.h"
#include "base/entry_guard.h"
#include "ui/desktop/dock/dock_drag_watch.h"
#include "ui/desktop/dock/shared/dock_geometry.h"
#include "ui/desktop/dock/shared/dock_log.h"

#include <QMouseEvent>

namespace kestrune::ui {

// Does nothing while the dock is locked. Otherwise it only records the starting state; the dock
// itself stays put until update_drag sees enough movement, so a plain click never shifts it.
void KestruneDock::start_drag(const QPoint &global_point)
{
    if (m_is_lock_center_enabled)
        return;
    m_is_dragging = true;
    m_drag_start_global = global_point;
    m_did_drag_move = false;
    // A drag whose release never arrived still holds the cursor; holding it
    // again pushes nothing, so the stack stays balanced.
    m_drag_cursor.hold();
    // The watch is made at the first drag and kept for later ones; as a child of the dock it is
    // destroyed with it.
    if (!m_drag_watch)
        m_drag_watch = new DragReleaseWatch(this);
    m_drag_watch->arm();
    // The grabbed spot within the frame. With the pointer at (510, 20) and the frame's corner at
    // (500, 5) the offset is (10, 15); update_drag subtracts it, so the dock stays under the
    // pointer at the same spot.
    m_drag_offset = global_point - frameGeometry().topLeft();
}

void KestruneDock::stop_drag_watch()
{
    m_drag_cursor.release();
    if (m_drag_watch)
        m_drag_watch->disarm();
}

void KestruneDock::update_drag(const QPoint &global_point)
{
    if (m_is_lock_center_enabled || !m_is_dragging)
        return;
    if (!m_did_drag_move) {
        // The distance is |dx| + |dy|: 3 right and 2 down is 5 and still a click, 3 and 3 is 6 and
        // a drag. Once passed it is not tested again, so the dock can also be moved back to where
        // it began.
        if ((global_point - m_drag_start_global).manhattanLength() < dock_geometry::DRAG_THRESHOLD)
            return;
        m_did_drag_move = true;
    }
    // Taken before the move, because the area the dock leaves has to be repainted too.
    const QRect previous = geometry();
    const QPoint target = dock_geometry::clamp_drag(usable_area(), global_point - m_drag_offset, width(),
                                                    m_is_collapsed, _menu_bar_gap());
    move(target);
    _invalidate_parent_area(previous);
}

void KestruneDock::end_drag()
{
    if (m_is_lock_center_enabled) {
        m_is_dragging = false;
        m_did_drag_move = false;
        // The lock may have come on during the drag; its cursor goes too.
        stop_drag_watch();
        return;
    }
    if (!m_is_dragging)
        return;
    // Cleared before settling: moveEvent skips the glass refresh while this is set, and a snap to
    // the centre moves the dock.
    m_is_dragging = false;
    stop_drag_watch();
    // A press without real movement stores no position and repaints nothing.
    if (m_did_drag_move) {
        settle_after_drag();
        _invalidate_parent_area();
        if (glass_theme())
            _refresh_glass(false);
    }
    m_did_drag_move = false;
}

void KestruneDock::settle_after_drag()
{
    const QPoint centre = dock_geometry::snap_target(usable_area(), width(), _menu_bar_gap());
    // The position tested is the clamped one that update_drag gave the dock, not the pointer's.
    if (dock_geometry::within_snap(pos(), centre)) {
        m_db->delete_settings({QStringLiteral("dock_pos_x"), QStringLiteral("dock_pos_y")});
        move(centre);
        return;
    }
    // Both coordinates are stored as decimal text under separate keys; write and delete them
    // together, or half a position remains.
    m_db->set_setting(QStringLiteral("dock_pos_x"), QString::number(x()));
    m_db->set_setting(QStringLiteral("dock_pos_y"), QString::number(y()));
}

// Flips the lock, stores it and returns the new state. The flag changes first because the calls
// after it work from the new state.
bool KestruneDock::toggle_lock_center()
{
    m_is_lock_center_enabled = !m_is_lock_center_enabled;
    m_db->set_setting(QStringLiteral("dock_lock_center"),
                      m_is_lock_center_enabled ? QStringLiteral("true") : QStringLiteral("false"));
    _sync_drag_handle_lock_state();
    if (m_is_lock_center_enabled) {
        // The saved position stays stored: unlocking later brings it back.
        reposition_in_parent();
        _invalidate_parent_area();
        if (glass_theme())
            _refresh_glass(false);
    }
    return m_is_lock_center_enabled;
}

void KestruneDock::_toggle_lock_center()
{
    core::guarded(lcDock(), "KestruneDock::_toggle_lock_center", [this] { toggle_lock_center(); });
}

void KestruneDock::mousePressEvent(QMouseEvent *event)
{
    core::guarded(lcDock(), "KestruneDock::mousePressEvent", [&] {
        if (event->button() == Qt::LeftButton) {
            start_drag(event->globalPosition().toPoint());
            event->accept();
        }
    });
    QWidget::mousePressEvent(event);
}

void KestruneDock::mouseMoveEvent(QMouseEvent *event)
{
    core::guarded(lcDock(), "KestruneDock::mouseMoveEvent", [&] {
        // The held button is tested as well as the flag, so a drag whose release was missed does
        // not pull the dock along behind a free pointer.
        if (m_is_dragging && event->buttons().testFlag(Qt::LeftButton)) {
            update_drag(event->globalPosition().toPoint());
            event->accept();
        }
    });
    QWidget::mouseMoveEvent(event);
}

void KestruneDock::mouseReleaseEvent(QMouseEvent *event)
{
    core::guarded(lcDock(), "KestruneDock::mouseReleaseEvent", [&] {
        if (m_is_dragging) {
            end_drag();
            event->accept();
        }
    });
    QWidget::mouseReleaseEvent(event);
}

} // namespace kestrune::ui
