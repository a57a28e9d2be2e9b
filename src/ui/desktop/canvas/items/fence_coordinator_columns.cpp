// Fence columns: the move-up and move-down order within a column and the
// move to the right edge.

#include "ui/desktop/canvas/items/fence_coordinator.h"

#include "core/engine/engine.h"
#include "ui/desktop/canvas/shared/fence_canvas.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_columns.h"

namespace kestrune::ui::desktop {

namespace columns = fence_columns;

namespace {

// The live fences of the canvas with their rectangles, side by side.
struct FenceLayout
{
    QList<DesktopFenceWidget *> widgets;
    QList<columns::FenceBox> boxes;
};

FenceLayout layout_of(const QList<DesktopFenceWidget *> &fences)
{
    FenceLayout layout;
    for (DesktopFenceWidget *fence : fences) {
        if (!fence)
            continue;
        layout.widgets << fence;
        layout.boxes << columns::FenceBox{fence->folder_id(), fence->geometry()};
    }
    return layout;
}

} // namespace

DesktopFenceWidget *FenceCoordinator::of_folder(qint64 folder_id) const
{
    for (DesktopFenceWidget *fence : m_widgets) {
        if (fence && fence->folder_id() == folder_id)
            return fence;
    }
    return nullptr;
}

void FenceCoordinator::place(DesktopFenceWidget *fence, const QPoint &to)
{
    fence->move(to);
    core::DesktopItem &item = fence->desktop_item();
    item.pos_x = to.x();
    item.pos_y = to.y();
    // An item without a row has nowhere to be stored; a row gone meanwhile
    // (false) leaves the widget where it now is.
    if (item.id && *item.id != 0)
        m_host.engine()->update_desktop_item_pos(*item.id, to.x(), to.y());
}

void FenceCoordinator::send_to_right(qint64 folder_id)
{
    DesktopFenceWidget *fence = of_folder(folder_id);
    if (!fence)
        return;
    const FenceLayout layout = layout_of(m_widgets);
    columns::RightEdgeArea area{m_canvas->size(), m_host._icon_area_height(), std::nullopt};
    if (const KestruneDock *dock = m_host.dock(); dock && dock->isVisible())
        area.dock = QRect(m_canvas->mapFromGlobal(dock->geometry().topLeft()), dock->size());
    const QPoint to = columns::send_to_right_position(layout.boxes, int(layout.widgets.indexOf(fence)), area);
    place(fence, to);
    fence->raise();
    sync_order_buttons();
    m_host._restack_canvas_layers();
}

std::pair<QList<DesktopFenceWidget *>, bool> FenceCoordinator::order_group(DesktopFenceWidget *fence) const
{
    const FenceLayout layout = layout_of(m_widgets);
    const qsizetype at = layout.widgets.indexOf(fence);
    const QRect own = fence ? fence->geometry() : QRect();
    const columns::OrderGroup group = columns::order_group_of(layout.boxes, own, int(at));
    QList<DesktopFenceWidget *> members;
    members.reserve(group.members.size());
    for (int i : group.members)
        members << layout.widgets[i];
    return {members, group.column};
}

void FenceCoordinator::sync_order_buttons()
{
    const FenceLayout layout = layout_of(m_widgets);
    const QList<columns::OrderButtons> buttons = columns::order_buttons(layout.boxes);
    for (qsizetype i = 0; i < layout.widgets.size(); ++i)
        layout.widgets[i]->set_move_order_enabled(buttons[i].can_up, buttons[i].can_down);
}

void FenceCoordinator::move_order(qint64 folder_id, int direction)
{
    DesktopFenceWidget *fence = of_folder(folder_id);
    if (!fence)
        return;
    const FenceLayout layout = layout_of(m_widgets);
    const auto exchange = columns::order_exchange(layout.boxes, int(layout.widgets.indexOf(fence)), direction);
    if (!exchange)
        return;
    // The lower fence first: should its store fail, the upper one has not
    // moved onto it yet.
    place(layout.widgets[exchange->first.index], exchange->first.to);
    place(layout.widgets[exchange->second.index], exchange->second.to);
    fence->raise();
    sync_order_buttons();
    m_host._restack_canvas_layers();
}

} // namespace kestrune::ui::desktop
