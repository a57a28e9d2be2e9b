// The icon grid: occupied places, collision and fence tests, the free-slot
// searches and the repair of an icon dropped onto another.

#include "ui/desktop/canvas.h"

#include "core/engine.h"
#include "ui/desktop/desktop_icon.h"
#include "ui/desktop/fence.h"

#include <algorithm>
#include <cstdlib>

using namespace kestrune;

namespace {

constexpr int kSlotReach = 40; // an occupied position this close blocks a slot

} // namespace

QPoint kestrune::ui::desktop::next_free_grid_slot(const QList<QPoint> &occupied)
{
    constexpr int rows = 8;
    for (int column = 0;; ++column) {
        for (int row = 0; row < rows; ++row) {
            const QPoint slot(40 + 90 * column, 80 + 96 * row);
            const bool blocked = std::any_of(occupied.cbegin(), occupied.cend(), [&](const QPoint &p) {
                return std::abs(p.x() - slot.x()) < kSlotReach && std::abs(p.y() - slot.y()) < kSlotReach;
            });
            if (!blocked)
                return slot;
        }
    }
}

KestruneCanvas::Positions KestruneCanvas::get_occupied_positions(std::optional<qint64> workspace_id) const
{
    Positions positions;
    const std::optional<qint64> ws = workspace_id ? workspace_id : m_active_workspace.id;
    if (!ws)
        return positions;
    for (const core::DesktopItem &item : m_engine->get_desktop_items(*ws))
        positions.emplace(int(item.pos_x), int(item.pos_y));
    return positions;
}

namespace {

// Two icon corners closer than this on both axes at once put the icons on
// top of each other (the tiles are 102 x 108).
constexpr int kCollisionReachX = 100;
constexpr int kCollisionReachY = 104;

// The grid that the nearest-place search walks: slot (column c, row r) at
// x = 40 + 112 c, y = 80 + 116 r, so that neighbouring slots never collide.
constexpr int kNearestGridX = 40;
constexpr int kNearestGridY = 80;
constexpr int kNearestPitchX = 112;
constexpr int kNearestPitchY = 116;


} // namespace

bool KestruneCanvas::is_slot_occupied(int x, int y, const Positions &occupied_positions) const
{
    return std::any_of(occupied_positions.begin(), occupied_positions.end(), [&](const auto &p) {
        return std::abs(p.first - x) < kCollisionReachX && std::abs(p.second - y) < kCollisionReachY;
    });
}

bool KestruneCanvas::_overlaps_any_fence(int x, int y) const
{
    const QRect tile(x, y, ui::desktop::DraggableDesktopIcon::TILE_WIDTH, ui::desktop::DraggableDesktopIcon::TILE_HEIGHT);
    return std::any_of(m_fence_widgets.begin(), m_fence_widgets.end(),
                       [&](const DesktopFenceWidget *fence) { return fence->geometry().intersects(tile); });
}

std::pair<int, int> KestruneCanvas::find_next_free_slot(const std::optional<Positions> &occupied_positions,
                                                        std::optional<qint64> workspace_id) const
{
    const Positions occupied = occupied_positions ? *occupied_positions : get_occupied_positions(workspace_id);
    QList<QPoint> points;
    for (const auto &[x, y] : occupied)
        points << QPoint(x, y);
    const QPoint slot = ui::desktop::next_free_grid_slot(points);
    return {slot.x(), slot.y()};
}

std::pair<int, int> KestruneCanvas::find_nearest_non_overlapping_pos(int target_x, int target_y,
                                                                     const std::optional<Positions> &occupied_positions,
                                                                     std::optional<qint64> workspace_id) const
{
    const Positions occupied = occupied_positions ? *occupied_positions : get_occupied_positions(workspace_id);
    const int width_px = std::max(400, width());
    const int height_px = std::max(300, _icon_area_height());
    // The wanted place is first kept on the canvas; a free one is used as
    // it is, without a snap to the grid.
    const int tx = std::max(20, std::min(target_x, width_px - 110));
    const int ty = std::max(70, std::min(target_y, height_px - 115));
    if (!is_slot_occupied(tx, ty, occupied) && !_overlaps_any_fence(tx, ty))
        return {tx, ty};

    const int rows = std::max(1, (height_px - kNearestGridY - 40) / kNearestPitchY);
    // Two columns more than fit, so a full screen still finds a place.
    const int columns = std::max(1, (width_px - kNearestGridX - 40) / kNearestPitchX) + 2;
    // First a slot clear of fences too; failing that one clear of icons.
    for (const bool respect_fences : {true, false}) {
        std::optional<std::pair<int, int>> best;
        long long best_distance = 0;
        for (int column = 0; column < columns; ++column) {
            for (int row = 0; row < rows; ++row) {
                const int x = kNearestGridX + kNearestPitchX * column;
                const int y = kNearestGridY + kNearestPitchY * row;
                if (is_slot_occupied(x, y, occupied) || (respect_fences && _overlaps_any_fence(x, y)))
                    continue;
                const long long dx = x - tx;
                const long long dy = y - ty;
                const long long distance = dx * dx + dy * dy;
                // Strictly nearer only: on a tie the slot visited first wins.
                if (!best || distance < best_distance) {
                    best = std::pair(x, y);
                    best_distance = distance;
                }
            }
        }
        if (best)
            return *best;
    }
    return find_next_free_slot(occupied, workspace_id);
}

void KestruneCanvas::adjust_icon_if_overlapping(DraggableDesktopIcon *moved_icon)
{
    if (!moved_icon)
        return;
    // The icons as they stand now, not their stored places.
    Positions occupied;
    for (const DraggableDesktopIcon *icon : findChildren<DraggableDesktopIcon *>(Qt::FindDirectChildrenOnly)) {
        if (icon != moved_icon && icon->isVisible())
            occupied.emplace(icon->x(), icon->y());
    }
    const int x = moved_icon->x();
    const int y = moved_icon->y();
    if (!is_slot_occupied(x, y, occupied) && !_overlaps_any_fence(x, y))
        return;
    const auto [free_x, free_y] = find_nearest_non_overlapping_pos(x, y, occupied);
    moved_icon->move(free_x, free_y);
    moved_icon->update();
}
