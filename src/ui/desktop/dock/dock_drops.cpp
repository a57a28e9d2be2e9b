// Drops onto the dock: a workspace button dropped on another reorders the
// workspaces, a fence tile is copied onto a workspace's desktop and files
// are added to it. Each lands only on a workspace button, which shows the
// ring while the drag is over it.
//
// A drop is reported done only when something was done, so the source of
// the drag is never told of a move or link that did not happen.

#include "ui/desktop/dock/dock.h"

#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "ui/desktop/dock/shared/dock_host.h"
#include "ui/desktop/toast_options.h"
#include "ui/desktop/dock/shared/dock_log.h"
#include "ui/desktop/dock/shared/dock_mime.h"
#include "ui/desktop/dock/dock_workspace_button.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

namespace kestrune::ui {

namespace {

// Sets the action before accepting, so the drag's source is told this action and not the one Qt
// proposed.
void accept_with(QDropEvent *event, Qt::DropAction action)
{
    event->setDropAction(action);
    event->accept();
}

// The drag and drop handlers below start with this, so every early return leaves the event refused
// unless accept_with runs later.
void refuse(QDropEvent *event)
{
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

// The button stands for a stored workspace other than `source_id`.
bool other_workspace(const DockWorkspaceButton *button, qint64 source_id)
{
    return button && button->workspace().id && *button->workspace().id != source_id;
}

} // namespace

// childAt gives the deepest child, which may be a part inside a button, so the search climbs until
// it meets a button or the dock itself. Null means the point is over no workspace button.
DockWorkspaceButton *KestruneDock::_workspace_button_at(const QPoint &pos) const
{
    for (QWidget *widget = childAt(pos); widget && widget != this; widget = widget->parentWidget()) {
        if (auto *button = qobject_cast<DockWorkspaceButton *>(widget))
            return button;
    }
    return nullptr;
}

DockWorkspaceButton *KestruneDock::_drop_target() const
{
    return m_drop_target.data();
}

// Moves the ring from the old button to the new one; null just removes it.
void KestruneDock::_set_drop_target(DockWorkspaceButton *btn)
{
    DockWorkspaceButton *old = m_drop_target.data();
    // Move events arrive in quick succession over one button; leaving here spares it a needless
    // change at each.
    if (old == btn)
        return;
    m_drop_target = btn;
    if (old)
        old->set_drop_hovered(false);
    if (btn)
        btn->set_drop_hovered(true);
}

QStringList KestruneDock::_desktop_drop_paths(const QDropEvent *event) const
{
    return desktop_paths_from_mime(event->mimeData());
}

std::optional<qint64> KestruneDock::_dock_ws_drag_id(const QDropEvent *event) const
{
    return read_dock_ws_id(event->mimeData());
}

std::optional<std::pair<qint64, qint64>> KestruneDock::_fence_tile_drag_payload(const QDropEvent *event) const
{
    return read_fence_tile_payload(event->mimeData());
}

// Judges only what is being dragged, not where: the place is tested at each move. The kinds are
// tried in the same order as in dropEvent, so data that fits several is treated alike in both.
void KestruneDock::dragEnterEvent(QDragEnterEvent *event)
{
    refuse(event);
    core::guarded(lcDock(), "KestruneDock drag enter", [&] {
        if (_dock_ws_drag_id(event))
            accept_with(event, Qt::MoveAction);
        else if (_fence_tile_drag_payload(event))
            accept_with(event, Qt::CopyAction);
        else if (!_desktop_drop_paths(event).isEmpty())
            accept_with(event, Qt::LinkAction);
    });
}

void KestruneDock::dragMoveEvent(QDragMoveEvent *event)
{
    refuse(event);
    core::guarded(lcDock(), "KestruneDock drag move", [&] {
        DockWorkspaceButton *target = _workspace_button_at(event->position().toPoint());
        if (const std::optional<qint64> source = _dock_ws_drag_id(event)) {
            const bool onto_other = other_workspace(target, *source);
            // Over its own button a dragged workspace gets no ring and stays refused: workspace 4
            // held over button 4 has nowhere to go.
            _set_drop_target(onto_other ? target : nullptr);
            if (onto_other)
                accept_with(event, Qt::MoveAction);
            return;
        }
        _set_drop_target(target);
        if (_fence_tile_drag_payload(event)) {
            if (target && target->workspace().id)
                accept_with(event, Qt::CopyAction);
            return;
        }
        // Looked up afresh: a file gone during the drag refuses the drop.
        if (target && !_desktop_drop_paths(event).isEmpty())
            accept_with(event, Qt::LinkAction);
    });
}

void KestruneDock::dragLeaveEvent(QDragLeaveEvent *event)
{
    _set_drop_target(nullptr);
    QWidget::dragLeaveEvent(event);
}

void KestruneDock::dropEvent(QDropEvent *event)
{
    refuse(event);
    // The ring goes before anything can rebuild the bar, whatever the drop.
    _set_drop_target(nullptr);
    core::guarded(lcDock(), "KestruneDock drop", [&] {
        // Looked up from the drop position, since the remembered target has just been cleared.
        DockWorkspaceButton *target = _workspace_button_at(event->position().toPoint());
        if (const std::optional<qint64> source = _dock_ws_drag_id(event))
            drop_workspace(event, *source, target);
        else if (const auto tile = _fence_tile_drag_payload(event))
            drop_fence_tile(event, *tile, target);
        else
            drop_files(event, target);
    });
}

// Accepts only when the order was really changed; a drop on empty space, on the workspace's own
// button or on one without an id stays refused.
void KestruneDock::drop_workspace(QDropEvent *event, qint64 source_id, DockWorkspaceButton *target)
{
    if (!other_workspace(target, source_id))
        return;
    // The rebuild replaces the target button: only its id goes on.
    if (_reorder_dock_workspace(source_id, *target->workspace().id))
        accept_with(event, Qt::MoveAction);
}

// The pair holds the virtual folder's id first and the file record's id second. Without a target
// that has an id, or without a canvas, the drop stays refused.
void KestruneDock::drop_fence_tile(QDropEvent *event, std::pair<qint64, qint64> tile, DockWorkspaceButton *target)
{
    DockHost *canvas = this->canvas();
    if (!target || !target->workspace().id || !canvas)
        return;
    // A copy, because the name is still needed for the toast after the record was copied, whatever
    // that call does to the buttons.
    const core::Workspace workspace = target->workspace();
    for (const core::FileRecord &record : m_engine->get_files_in_virtual_folder(tile.first)) {
        if (record.id != tile.second)
            continue;
        if (canvas->copy_file_record_to_workspace(record, *workspace.id))
            canvas->show_toast(QStringLiteral("Copied to Workspace"),
                               QStringLiteral("Copied '") + record.filename + QStringLiteral("' to '") + workspace.name
                                   + QStringLiteral("'."));
        break;
    }
    accept_with(event, Qt::CopyAction);
}

// The paths are read again at the drop. The link is reported only if at least one item was added.
void KestruneDock::drop_files(QDropEvent *event, DockWorkspaceButton *target)
{
    const QStringList paths = _desktop_drop_paths(event);
    if (!target || !target->workspace().id || paths.isEmpty())
        return;
    if (add_desktop_items_to_workspace(*target->workspace().id, paths) > 0)
        accept_with(event, Qt::LinkAction);
}

// Moves the source to the index the target had and asks the engine to store the whole order.
// Returns true only when the engine took it.
bool KestruneDock::_reorder_dock_workspace(qint64 src_ws_id, qint64 dst_ws_id)
{
    if (src_ws_id == dst_ws_id)
        return false;
    QList<qint64> ids;
    for (const core::Workspace &workspace : m_engine->list_workspaces()) {
        if (workspace.id)
            ids.append(*workspace.id);
    }
    const qsizetype from = ids.indexOf(src_ws_id);
    const qsizetype to = ids.indexOf(dst_ws_id);
    // Either workspace may have gone since the drag began; then nothing is changed.
    if (from < 0 || to < 0)
        return false;
    ids.removeAt(from);
    // The target's index was taken before the removal, so the side depends on the direction. In 1,
    // 2, 3, 4, dropping 1 on 3 gives 2, 3, 1, 4, after the target; dropping 4 on 2 gives 1, 4, 2,
    // 3, before it. The index never exceeds the shortened list's size, so the insert is in range.
    ids.insert(to, src_ws_id);
    if (!m_engine->reorder_workspaces(ids))
        return false;
    // The bar is rebuilt before the signal, so listeners find it in the new order. Button pointers
    // taken earlier must not be used after this.
    refresh_dock();
    Q_EMIT workspaces_changed();
    return true;
}

// Returns how many items the canvas reports as added; 0 without a canvas, which drop_files treats
// as a refused drop.
int KestruneDock::add_desktop_items_to_workspace(qint64 workspace_id, const QStringList &paths)
{
    DockHost *canvas = this->canvas();
    if (!canvas)
        return 0;
    return int(canvas->add_external_items_to_workspace(workspace_id, paths).size());
}

} // namespace kestrune::ui
