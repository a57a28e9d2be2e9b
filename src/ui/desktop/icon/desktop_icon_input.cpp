// Selection by click, group drag with its drops, double click and keys.
//
// The icon leaves everything collective to the canvas (the other icons'
// selection, fence highlights, overlap, undo, copies between workspaces);
// without a canvas it can still be selected but never moves. Nothing is
// stored while the pointer moves: positions are written at the release.

#include "ui/desktop/icon/desktop_icon.h"

#include "base/entry_guard.h"
#include "ui/desktop/icon/icon_drops.h"
#include "ui/desktop/icon/icon_records.h"
#include "ui/desktop/icon/icon_actions.h"
#include "ui/desktop/icon/icon_selection.h"

#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QRegion>
#include <QSet>

#include <algorithm>
#include <tuple>
#include <utility>

namespace kestrune::ui::desktop {

namespace {

Q_LOGGING_CATEGORY(lcIconInput, "kestrune.ui.desktop.icon.input")

// Dragged icons keep this far from the canvas's left, right and bottom
// edges, and below the band at the top where the dock sits.
constexpr int kEdgeMargin = 10;
constexpr int kTopMargin = 60;

bool toggles_selection(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ControlModifier | Qt::ShiftModifier);
}

// The icon's top-left corner for a drag by `delta` from `start`, kept on a
// `canvas_size` canvas. The lower bounds win on a canvas too small for the
// icon, so an icon never goes left of the margin or up into the dock band.
QPoint clamped_drag_position(const QPoint &start, const QPoint &delta, const QSize &icon_size,
                             const QSize &canvas_size)
{
    const int x = std::max(kEdgeMargin,
                           std::min(start.x() + delta.x(), canvas_size.width() - icon_size.width() - kEdgeMargin));
    const int y = std::max(kTopMargin,
                           std::min(start.y() + delta.y(), canvas_size.height() - icon_size.height() - kEdgeMargin));
    return {x, y};
}

// The icons of the drag that still exist, in the order of the drag.
QList<DraggableDesktopIcon *> dragged_icons(const DraggableDesktopIcon::InitialPositions &positions)
{
    QList<DraggableDesktopIcon *> icons;
    icons.reserve(qsizetype(positions.size()));
    for (const auto &[icon, start] : positions) {
        if (icon)
            icons << icon.data();
    }
    return icons;
}

// Moves every dragged icon by `delta` from its start, each kept on the
// canvas on its own (a group pushed against an edge closes up), and
// repaints the canvas once over what the icons left and entered.
void move_group(const DraggableDesktopIcon::InitialPositions &positions, const QPoint &delta, QWidget &canvas,
                bool first_step)
{
    const QSize canvas_size = canvas.size();
    QRegion dirty;
    for (const auto &[icon, start] : positions) {
        if (!icon)
            continue;
        // Raised once, so the dragged icons pass over the fences.
        if (first_step)
            icon->raise();
        dirty += icon->geometry();
        icon->move(clamped_drag_position(start, delta, icon->size(), canvas_size));
        dirty += icon->geometry();
    }
    canvas.update(dirty);
}

// A drop on another workspace's dock button copies the items there and
// leaves the originals where they were: nothing is stored and there is
// nothing to undo.
void copy_to_workspace(IconDrops &drops, IconSelection *selection,
                       const DraggableDesktopIcon::InitialPositions &positions, qint64 workspace_id)
{
    for (const auto &[icon, start] : positions) {
        if (icon)
            icon->move(start);
    }
    drops.copy_icons_to_workspace(dragged_icons(positions), workspace_id);
    if (selection)
        selection->_restack_canvas_layers();
}

// A drop on free ground: only the grabbed icon is moved off others, then
// every dragged icon's place is stored, announced through the grabbed
// icon's `moved`, and the icons that changed place make one undo entry.
void place_dragged(IconDrops &drops, IconSelection *selection, IconRecords *records, DraggableDesktopIcon &grabbed,
                   const DraggableDesktopIcon::InitialPositions &positions)
{
    drops.adjust_icon_if_overlapping(&grabbed);
    QList<std::tuple<qint64, int, int>> moves;
    for (const auto &[icon, start] : positions) {
        if (!icon)
            continue;
        core::DesktopItem &item = icon->item();
        const int x = icon->x();
        const int y = icon->y();
        item.pos_x = x;
        item.pos_y = y;
        if (!item.id || *item.id == 0 || !records || !records->keeps_items())
            continue;
        const qint64 id = *item.id;
        // One failed write must not cost the other icons their places,
        // the undo entry or the restacking.
        const bool stored = core::guarded(lcIconInput(), "DraggableDesktopIcon store position",
                                          [&] { records->store_position(id, x, y); });
        if (!stored) {
            qCWarning(lcIconInput).noquote()
                << QStringLiteral("Position of item %1 not stored; it keeps its old place on the next load").arg(id);
            continue;
        }
        Q_EMIT grabbed.moved(id, x, y);
        if (QPoint(x, y) != start)
            moves.append({id, start.x(), start.y()});
    }
    if (!moves.isEmpty())
        drops._record_move_undo(moves);
    if (selection)
        selection->_restack_canvas_layers();
}

} // namespace

void DraggableDesktopIcon::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    core::guarded(lcIconInput(), "DraggableDesktopIcon press", [&] {
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        IconSelection *canvas = selection();
        // The canvas ends up with the focus, so the next keys reach its
        // shortcuts and key handling whichever icon was clicked.
        setFocus(Qt::MouseFocusReason);
        if (canvas)
            parentWidget()->setFocus(Qt::MouseFocusReason);

        if (toggles_selection(modifiers)) {
            set_selected(!m_is_selected);
        } else if (!m_is_selected) {
            if (canvas)
                canvas->deselect_all_icons(this);
            set_selected(true);
        }
        // A press on an already selected icon keeps the selection so the
        // whole of it can be dragged; a click narrows it at the release.

        m_is_dragging = true;
        m_has_moved = false;
        m_dock_drop_target_ws_id.reset();
        m_drag_start_global = event->globalPosition().toPoint();
        m_initial_positions.clear();

        QList<DraggableDesktopIcon *> group;
        m_group_items_to_take.clear();
        if (canvas) {
            group = canvas->get_selected_icons();
            // An icon just unselected by a toggle is still the one dragged.
            if (!group.contains(this))
                group << this;
            // Selected items off the canvas's area have no widget yet: the
            // first step of the drag brings them onto the canvas.
            QSet<qint64> with_widget;
            for (const DraggableDesktopIcon *icon : std::as_const(group)) {
                if (icon->item().id)
                    with_widget.insert(*icon->item().id);
            }
            for (const qint64 id : canvas->get_selected_item_ids()) {
                if (!with_widget.contains(id))
                    m_group_items_to_take.push_back(id);
            }
        } else {
            group << this;
        }
        m_initial_positions.reserve(std::size_t(group.size()));
        for (DraggableDesktopIcon *icon : std::as_const(group)) {
            m_initial_positions.emplace_back(icon, icon->pos());
            icon->raise();
        }
        if (canvas)
            canvas->_restack_canvas_layers();
    });
}

void DraggableDesktopIcon::_take_group_items(IconSelection &canvas)
{
    // Each stands where its item is stored until the group moves it.
    for (const qint64 id : std::exchange(m_group_items_to_take, {})) {
        if (DraggableDesktopIcon *icon = canvas.take_icon_for_item(id))
            m_initial_positions.emplace_back(icon, icon->pos());
    }
}

void DraggableDesktopIcon::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_is_dragging || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    core::guarded(lcIconInput(), "DraggableDesktopIcon move", [&] {
        const QPoint global = event->globalPosition().toPoint();
        const QPoint delta = global - m_drag_start_global;
        IconDrops *canvas = drops();
        // Measured from the press point at every step: coming back near it
        // leaves everything as the last step left it.
        if (delta.manhattanLength() < DRAG_THRESHOLD || !canvas)
            return;
        const bool first_step = !m_has_moved;
        m_has_moved = true;
        if (first_step) {
            if (IconSelection *group = selection())
                _take_group_items(*group);
        }
        move_group(m_initial_positions, delta, *parentWidget(), first_step);

        if (const std::optional<qint64> target = canvas->dock_drop_target_at(global)) {
            m_dock_drop_target_ws_id = *target;
            setCursor(Qt::DragCopyCursor);
            canvas->clear_fence_drop_highlights();
        } else {
            m_dock_drop_target_ws_id.reset();
            setCursor(Qt::PointingHandCursor);
            canvas->highlight_fence_drop_target(geometry().center(), dragged_icons(m_initial_positions));
        }
    });
}

void DraggableDesktopIcon::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_is_dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    core::guarded(lcIconInput(), "DraggableDesktopIcon release", [&] {
        m_is_dragging = false;
        const std::optional<qint64> dock_target = std::exchange(m_dock_drop_target_ws_id, std::nullopt);
        setCursor(Qt::PointingHandCursor);

        // The canvas outlives any reload that the drop causes (a reload
        // only detaches this icon), so it is taken once, here.
        IconDrops *canvas = drops();
        IconSelection *group = selection();
        IconActions *acts = actions();
        IconRecords *records = acts ? &acts->icon_records() : nullptr;
        if (canvas) {
            canvas->clear_dock_drop_target();
            canvas->clear_fence_drop_highlights();
        }

        if (m_has_moved && canvas) {
            // A copy of the list: a drop may reload the canvas, and the
            // canvas's `moved` slot may too.
            const InitialPositions dragged = m_initial_positions;
            if (dock_target) {
                copy_to_workspace(*canvas, group, dragged, *dock_target);
            } else if (canvas->try_drop_icons_into_virtual_folder(dragged_icons(dragged), this)) {
                if (group)
                    group->_restack_canvas_layers();
            } else {
                place_dragged(*canvas, group, records, *this, dragged);
            }
            return;
        }

        // A click: without a modifier it narrows the selection to this
        // icon; with one, the press has already toggled it.
        if (toggles_selection(event->modifiers()))
            return;
        if (group)
            group->deselect_all_icons(this);
        set_selected(true);
        if (group)
            group->_restack_canvas_layers();
    });
}

void DraggableDesktopIcon::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    core::guarded(lcIconInput(), "DraggableDesktopIcon double click", [&] { _launch_item(); });
}

void DraggableDesktopIcon::keyPressEvent(QKeyEvent *event)
{
    // The canvas's shortcuts take these keys first whenever they match;
    // what reaches the icon here is what they left.
    IconSelection *canvas = selection();
    const int key = event->key();
    bool handled = false;
    core::guarded(lcIconInput(), "DraggableDesktopIcon key", [&] {
        if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && canvas) {
            handled = true;
            canvas->delete_selected_icons();
        } else if (key == Qt::Key_F2) {
            handled = true;
            _rename_item();
        } else if (key == Qt::Key_A && (event->modifiers() & Qt::ControlModifier) && canvas) {
            handled = true;
            canvas->select_all_icons();
        }
    });
    if (handled)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

} // namespace kestrune::ui::desktop
