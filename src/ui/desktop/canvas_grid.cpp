// The icon grid: occupied places, collision and fence tests, the free-slot
// searches and the repair of an icon dropped onto another.
//
// Every place the program picks by itself is a slot of one grid,
// x = 40 + 112 c, y = 80 + 116 r, walked column by column. Its pitch is a
// little wider than the collision window (100 x 104), so neighbouring slots
// never collide while icons the user dropped by hand may sit closer.

#include "ui/desktop/canvas.h"

#include "core/engine.h"
#include "core/icon_grid.h"
#include "core/textnum.h"
#include "ui/desktop/desktop_icon.h"
#include "ui/desktop/fence.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace kestrune;

namespace {

namespace grid = core::icon_grid;

// Two icon corners closer than this on both axes at once put the icons on
// top of each other; exactly this far apart they do not, although the
// 102 x 108 tiles then still overlap by a few pixels.
constexpr int kCollisionReachX = 100;
constexpr int kCollisionReachY = 104;

// The fenced pass of the next-free search stops here (x = 5528), so a
// canvas covered by fences still gets an answer from the second pass.
constexpr int kFencedColumns = 50;

// Heights at or below this are not trusted as an icon area (a canvas that
// has not been laid out yet); the next-free search then assumes 800.
constexpr int kSmallestTrustedArea = 200;
constexpr int kAssumedArea = 800;
constexpr int kNearestFloorHeight = 300;
constexpr int kNearestFloorWidth = 400;

int grid_x(int column)
{
    return grid::column_x(column);
}

int grid_y(int row)
{
    return grid::row_y(row);
}

int grid_rows(int height)
{
    return grid::rows_for_height(height);
}

// The y of every occupied position within horizontal reach of column x:
// the only ones that can block a slot of that column. Read once per column
// instead of once per slot, which is what makes placing a batch cheap.
void ys_within_reach(const KestruneCanvas::Positions &occupied, int x, std::vector<int> &ys)
{
    ys.clear();
    const auto first = occupied.lower_bound({x - kCollisionReachX + 1, std::numeric_limits<int>::min()});
    for (auto it = first; it != occupied.end() && it->first < x + kCollisionReachX; ++it)
        ys.push_back(it->second);
}

bool blocked_in_column(const std::vector<int> &ys, int y)
{
    return std::any_of(ys.begin(), ys.end(), [y](int oy) { return std::abs(oy - y) < kCollisionReachY; });
}

} // namespace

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

bool KestruneCanvas::is_slot_occupied(int x, int y, const Positions &occupied_positions) const
{
    // The set is ordered by x, so only the band of positions within reach
    // horizontally is looked at; the answer is that of a full scan.
    const auto first = occupied_positions.lower_bound({x - kCollisionReachX + 1, std::numeric_limits<int>::min()});
    for (auto it = first; it != occupied_positions.end() && it->first < x + kCollisionReachX; ++it) {
        if (std::abs(it->second - y) < kCollisionReachY)
            return true;
    }
    return false;
}

bool KestruneCanvas::_overlaps_any_fence(int x, int y) const
{
    // Rectangles that only touch do not intersect; a hidden fence covers
    // nothing.
    const QRect tile(x, y, ui::desktop::DraggableDesktopIcon::TILE_WIDTH, ui::desktop::DraggableDesktopIcon::TILE_HEIGHT);
    return std::any_of(m_fence_widgets.begin(), m_fence_widgets.end(), [&](const DesktopFenceWidget *fence) {
        return fence && fence->isVisible() && fence->geometry().intersects(tile);
    });
}

std::pair<int, int> KestruneCanvas::find_next_free_slot(const std::optional<Positions> &occupied_positions,
                                                        std::optional<qint64> workspace_id) const
{
    // A caller placing a batch passes one set for all of it; it is read,
    // never copied or added to here.
    Positions read;
    if (!occupied_positions)
        read = get_occupied_positions(workspace_id);
    const Positions &occupied = occupied_positions ? *occupied_positions : read;

    const int area = _icon_area_height();
    const int rows = grid_rows(area > kSmallestTrustedArea ? area : kAssumedArea);

    // The same answers as is_slot_occupied, column by column.
    std::vector<int> ys;
    // First a slot clear of icons and fences, within a bounded width; the
    // fence test runs only for slots no icon blocks.
    for (int column = 0; column < kFencedColumns; ++column) {
        const int x = grid_x(column);
        ys_within_reach(occupied, x, ys);
        for (int row = 0; row < rows; ++row) {
            const int y = grid_y(row);
            if (!blocked_in_column(ys, y) && !_overlaps_any_fence(x, y))
                return {x, y};
        }
    }
    // Then one clear of icons only, under a fence if need be. The set is
    // finite, so some column lies beyond every occupied position.
    for (int column = 0;; ++column) {
        const int x = grid_x(column);
        ys_within_reach(occupied, x, ys);
        for (int row = 0; row < rows; ++row) {
            const int y = grid_y(row);
            if (!blocked_in_column(ys, y))
                return {x, y};
        }
    }
}

std::pair<int, int> KestruneCanvas::find_nearest_non_overlapping_pos(int target_x, int target_y,
                                                                     const std::optional<Positions> &occupied_positions,
                                                                     std::optional<qint64> workspace_id) const
{
    Positions read;
    if (!occupied_positions)
        read = get_occupied_positions(workspace_id);
    const Positions &occupied = occupied_positions ? *occupied_positions : read;

    const int width_px = std::max(kNearestFloorWidth, width());
    const int height_px = std::max(kNearestFloorHeight, _icon_area_height());
    // The wanted place is first kept on the canvas; a free one is used as
    // it is, without a snap to the grid.
    const int tx = std::max(20, std::min(target_x, width_px - 110));
    const int ty = std::max(70, std::min(target_y, height_px - 115));
    if (!is_slot_occupied(tx, ty, occupied) && !_overlaps_any_fence(tx, ty))
        return {tx, ty};

    const int rows = grid_rows(height_px);
    // Two columns more than fit, so a full screen still finds a place.
    const int columns =
        int(std::max<long long>(1, textnum::floor_div(width_px - grid::ORIGIN_X - grid::MARGIN, grid::PITCH_X))) + 2;
    // First a slot clear of fences too; failing that one clear of icons.
    for (const bool respect_fences : {true, false}) {
        std::optional<std::pair<int, int>> best;
        long long best_distance = 0;
        for (int column = 0; column < columns; ++column) {
            for (int row = 0; row < rows; ++row) {
                const int x = grid_x(column);
                const int y = grid_y(row);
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
