// Fence columns: the move-up and move-down order within a column and the
// move to the right edge.

#include "ui/desktop/canvas/canvas.h"

#include "core/engine.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_columns.h"

using namespace kestrune;
namespace columns = kestrune::ui::desktop::fence_columns;

namespace {

// The live fences of the canvas with their rectangles, side by side.
struct FenceLayout
{
    QList<KestruneCanvas::DesktopFenceWidget *> widgets;
    QList<columns::FenceBox> boxes;
};

template <typename FenceList>
FenceLayout layout_of(const FenceList &fences)
{
    FenceLayout layout;
    for (KestruneCanvas::DesktopFenceWidget *fence : fences) {
        if (!fence)
            continue;
        layout.widgets << fence;
        layout.boxes << columns::FenceBox{fence->folder_id(), fence->geometry()};
    }
    return layout;
}

} // namespace

KestruneCanvas::DesktopFenceWidget *KestruneCanvas::fence_of_folder(qint64 folder_id) const
{
    for (DesktopFenceWidget *fence : m_fence_widgets) {
        if (fence && fence->folder_id() == folder_id)
            return fence;
    }
    return nullptr;
}

void KestruneCanvas::place_fence(DesktopFenceWidget *fence, const QPoint &to)
{
    fence->move(to);
    DesktopItem &item = fence->desktop_item();
    item.pos_x = to.x();
    item.pos_y = to.y();
    // An item without a row has nowhere to be stored; a row gone meanwhile
    // (false) leaves the widget where it now is.
    if (item.id && *item.id != 0)
        m_engine->update_desktop_item_pos(*item.id, to.x(), to.y());
}

void KestruneCanvas::_on_fence_send_to_right(qint64 folder_id)
{
    DesktopFenceWidget *fence = fence_of_folder(folder_id);
    if (!fence)
        return;
    const FenceLayout layout = layout_of(m_fence_widgets);
    columns::RightEdgeArea area{size(), _icon_area_height(), std::nullopt};
    if (m_dock && m_dock->isVisible())
        area.dock = QRect(mapFromGlobal(m_dock->geometry().topLeft()), m_dock->size());
    const QPoint to = columns::send_to_right_position(layout.boxes, int(layout.widgets.indexOf(fence)), area);
    place_fence(fence, to);
    fence->raise();
    _sync_fence_order_buttons();
    _restack_canvas_layers();
}

std::pair<QList<KestruneCanvas::DesktopFenceWidget *>, bool> KestruneCanvas::_fence_order_group(
    DesktopFenceWidget *fence) const
{
    const FenceLayout layout = layout_of(m_fence_widgets);
    const qsizetype at = layout.widgets.indexOf(fence);
    const QRect own = fence ? fence->geometry() : QRect();
    const columns::OrderGroup group = columns::order_group_of(layout.boxes, own, int(at));
    QList<DesktopFenceWidget *> members;
    members.reserve(group.members.size());
    for (int i : group.members)
        members << layout.widgets[i];
    return {members, group.column};
}

void KestruneCanvas::_sync_fence_order_buttons()
{
    const FenceLayout layout = layout_of(m_fence_widgets);
    const QList<columns::OrderButtons> buttons = columns::order_buttons(layout.boxes);
    for (qsizetype i = 0; i < layout.widgets.size(); ++i)
        layout.widgets[i]->set_move_order_enabled(buttons[i].can_up, buttons[i].can_down);
}

void KestruneCanvas::_on_fence_move_order(qint64 folder_id, int direction)
{
    DesktopFenceWidget *fence = fence_of_folder(folder_id);
    if (!fence)
        return;
    const FenceLayout layout = layout_of(m_fence_widgets);
    const auto exchange = columns::order_exchange(layout.boxes, int(layout.widgets.indexOf(fence)), direction);
    if (!exchange)
        return;
    // The lower fence first: should its store fail, the upper one has not
    // moved onto it yet.
    place_fence(layout.widgets[exchange->first.index], exchange->first.to);
    place_fence(layout.widgets[exchange->second.index], exchange->second.to);
    fence->raise();
    _sync_fence_order_buttons();
    _restack_canvas_layers();
}
