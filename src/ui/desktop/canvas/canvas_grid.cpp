// The repair of an icon dropped onto another or onto a fence: it moves to
// the nearest free place of the grid (icon_grid.h).

#include "ui/desktop/canvas/canvas.h"

#include "ui/desktop/icon/desktop_icon.h"

using namespace kestrune;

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
    if (!m_grid.is_slot_occupied(x, y, occupied) && !m_grid.overlaps_any_fence(x, y))
        return;
    // Only the widget moves; the caller stores the places of the group.
    const auto [free_x, free_y] = m_grid.find_nearest_non_overlapping_pos(x, y, occupied);
    moved_icon->move(free_x, free_y);
    update();
}
