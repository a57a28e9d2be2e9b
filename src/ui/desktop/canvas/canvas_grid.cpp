// The icon grid: occupied places, collision and fence tests, the free-slot
// searches and the repair of an icon dropped onto another. The searches
// themselves (icon_places.h) run on a picture of the canvas taken here.

#include "ui/desktop/canvas/canvas.h"

#include "core/engine.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/canvas/icon_places.h"


using namespace kestrune;

namespace desktop = ui::desktop;

KestruneCanvas::Positions KestruneCanvas::get_occupied_positions(std::optional<qint64> workspace_id) const
{
    // 0 is no workspace; a canvas without one reads the first workspace.
    const qint64 ws = workspace_id && *workspace_id != 0 ? *workspace_id : m_active_workspace.id.value_or(1);
    Positions positions;
    // Every item counts, shown or not: an expanded folder's item holds the
    // place of its fence.
    for (const core::DesktopItem &item : m_engine->get_desktop_items(ws))
        positions.emplace(int(item.pos_x), int(item.pos_y));
    return positions;
}

desktop::IconPlaces KestruneCanvas::icon_places() const
{
    desktop::IconPlaces places;
    places.width = width();
    places.icon_area_height = _icon_area_height();
    // A hidden fence covers nothing.
    for (const DesktopFenceWidget *fence : m_fences.widgets()) {
        if (fence && fence->isVisible())
            places.fences << fence->geometry();
    }
    return places;
}

bool KestruneCanvas::is_slot_occupied(int x, int y, const Positions &occupied_positions) const
{
    return desktop::is_place_taken(x, y, occupied_positions);
}

bool KestruneCanvas::_overlaps_any_fence(int x, int y) const
{
    return desktop::overlaps_a_fence(icon_places(), x, y);
}

std::pair<int, int> KestruneCanvas::find_next_free_slot(const std::optional<Positions> &occupied_positions,
                                                        std::optional<qint64> workspace_id) const
{
    if (occupied_positions)
        return desktop::next_free_slot(icon_places(), *occupied_positions);
    return desktop::next_free_slot(icon_places(), get_occupied_positions(workspace_id));
}

std::pair<int, int> KestruneCanvas::find_next_free_slot(const Positions &occupied_positions) const
{
    // A caller placing a batch passes one set for all of it; it is read,
    // never copied.
    return desktop::next_free_slot(icon_places(), occupied_positions);
}

std::pair<int, int> KestruneCanvas::find_nearest_non_overlapping_pos(int target_x, int target_y,
                                                                     const std::optional<Positions> &occupied_positions,
                                                                     std::optional<qint64> workspace_id) const
{
    if (occupied_positions)
        return desktop::nearest_free_place(icon_places(), target_x, target_y, *occupied_positions);
    return desktop::nearest_free_place(icon_places(), target_x, target_y, get_occupied_positions(workspace_id));
}

std::pair<int, int> KestruneCanvas::find_nearest_non_overlapping_pos(int target_x, int target_y,
                                                                     const Positions &occupied_positions) const
{
    return desktop::nearest_free_place(icon_places(), target_x, target_y, occupied_positions);
}

void KestruneCanvas::adjust_icon_if_overlapping(DraggableDesktopIcon *moved_icon)
{
    if (!moved_icon)
        return;
    // The icons as they stand now, not their stored places: the other
    // icons of a group drag have moved but are not stored yet.
    Positions occupied;
    for (const DraggableDesktopIcon *icon : findChildren<DraggableDesktopIcon *>(Qt::FindDirectChildrenOnly)) {
        if (icon != moved_icon && icon->isVisible())
            occupied.emplace(icon->x(), icon->y());
    }
    const int x = moved_icon->x();
    const int y = moved_icon->y();
    if (!is_slot_occupied(x, y, occupied) && !_overlaps_any_fence(x, y))
        return;
    // Only the widget moves; the caller stores the places of the group.
    const auto [free_x, free_y] = find_nearest_non_overlapping_pos(x, y, occupied);
    moved_icon->move(free_x, free_y);
    update();
}
