// The canvas's icon grid: occupied places, collision and fence tests and the
// free-slot searches, answered through icon_places.h with a picture of the
// canvas taken here.

#include "ui/desktop/canvas/items/icon_grid.h"

#include "core/engine/engine.h"
#include "ui/desktop/fence/fence.h"

#include <QWidget>

namespace kestrune::ui::desktop {

IconGrid::IconGrid(const QWidget &canvas, const IconGridHost &host)
    : m_canvas(canvas)
    , m_host(host)
{
}

IconGrid::Positions IconGrid::get_occupied_positions(std::optional<qint64> workspace_id) const
{
    // 0 is no workspace; a canvas without one reads the first workspace.
    const qint64 ws =
        workspace_id && *workspace_id != 0 ? *workspace_id : m_host.active_workspace().id.value_or(1);
    Positions positions;
    for (const core::DesktopItem &item : m_host.engine()->get_desktop_items(ws))
        positions.emplace(int(item.pos_x), int(item.pos_y));
    return positions;
}

IconPlaces IconGrid::icon_places() const
{
    IconPlaces places;
    places.width = m_canvas.width();
    places.icon_area_height = m_host._icon_area_height();
    // A hidden fence covers nothing.
    for (const DesktopFenceWidget *fence : m_host._fence_widgets()) {
        if (fence && fence->isVisible())
            places.fences << fence->geometry();
    }
    return places;
}

bool IconGrid::is_slot_occupied(int x, int y, const Positions &occupied_positions) const
{
    return is_place_taken(x, y, occupied_positions);
}

bool IconGrid::overlaps_any_fence(int x, int y) const
{
    return overlaps_a_fence(icon_places(), x, y);
}

std::pair<int, int> IconGrid::find_next_free_slot(const std::optional<Positions> &occupied_positions,
                                                  std::optional<qint64> workspace_id) const
{
    if (occupied_positions)
        return next_free_slot(icon_places(), *occupied_positions);
    return next_free_slot(icon_places(), get_occupied_positions(workspace_id));
}

std::pair<int, int> IconGrid::find_next_free_slot(const Positions &occupied_positions) const
{
    // A caller placing a batch passes one set for all of it; it is read,
    // never copied.
    return next_free_slot(icon_places(), occupied_positions);
}

std::pair<int, int> IconGrid::find_nearest_non_overlapping_pos(int target_x, int target_y,
                                                               const std::optional<Positions> &occupied_positions,
                                                               std::optional<qint64> workspace_id) const
{
    if (occupied_positions)
        return nearest_free_place(icon_places(), target_x, target_y, *occupied_positions);
    return nearest_free_place(icon_places(), target_x, target_y, get_occupied_positions(workspace_id));
}

std::pair<int, int> IconGrid::find_nearest_non_overlapping_pos(int target_x, int target_y,
                                                               const Positions &occupied_positions) const
{
    return nearest_free_place(icon_places(), target_x, target_y, occupied_positions);
}

} // namespace kestrune::ui::desktop
