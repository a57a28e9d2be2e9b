// The grid searches behind every place the program picks for an icon. The
// grid is x = 40 + 112 c, y = 80 + 116 r, walked column by column; its pitch
// is a little wider than the collision window (100 x 104), so neighbouring
// slots never collide while icons the user dropped by hand may sit closer.

#include "ui/desktop/canvas/items/icon_places.h"

#include "core/workspace/icon_grid.h"
#include "base/textnum.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

namespace kestrune::ui::desktop {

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

// The y of every occupied position within horizontal reach of column x:
// the only ones that can block a slot of that column. Read once per column
// instead of once per slot, which is what makes placing a batch cheap.
void ys_within_reach(const IconPositions &occupied, int x, std::vector<int> &ys)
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

// The rows the next-free search walks: those of the icon area, or of 800
// px when the area is too small to be trusted.
int next_free_slot_rows(const IconPlaces &places)
{
    const int area = places.icon_area_height;
    return grid::rows_for_height(area > kSmallestTrustedArea ? area : kAssumedArea);
}

} // namespace

bool is_place_taken(int x, int y, const IconPositions &occupied)
{
    // The set is ordered by x, then y: only the positions within reach
    // horizontally are looked at, and of each x among them only the first
    // at or below the top of the reach, so a tall column of places costs a
    // look-up and not a look at each of its places. The answer is that of
    // a full scan.
    constexpr long long kLowest = std::numeric_limits<int>::min();
    constexpr long long kHighest = std::numeric_limits<int>::max();
    const int low_y = int(std::max(kLowest, (long long)y - kCollisionReachY + 1));
    const long long high_y = (long long)y + kCollisionReachY - 1;
    const long long last_x = (long long)x + kCollisionReachX - 1;
    auto it = occupied.lower_bound({int(std::max(kLowest, (long long)x - kCollisionReachX + 1)), low_y});
    while (it != occupied.end() && it->first <= last_x) {
        if (it->second < low_y) {
            // The first place of a further x: go on from its top of reach.
            it = occupied.lower_bound({it->first, low_y});
            continue;
        }
        if (it->second <= high_y)
            return true;
        // Every further place of this x lies lower still.
        if (it->first == kHighest)
            break;
        it = occupied.lower_bound({it->first + 1, low_y});
    }
    return false;
}

bool overlaps_a_fence(const IconPlaces &places, int x, int y)
{
    // Rectangles that only touch do not intersect.
    const QRect tile(x, y, grid::ICON_W, grid::ICON_H);
    return std::any_of(places.fences.begin(), places.fences.end(),
                       [&tile](const QRect &fence) { return fence.intersects(tile); });
}

std::pair<int, int> next_free_slot(const IconPlaces &places, const IconPositions &occupied)
{
    const int rows = next_free_slot_rows(places);

    // The same answers as is_place_taken, column by column.
    std::vector<int> ys;
    // First a slot clear of icons and fences, within a bounded width; the
    // fence test runs only for slots no icon blocks.
    for (int column = 0; column < kFencedColumns; ++column) {
        const int x = grid::column_x(column);
        ys_within_reach(occupied, x, ys);
        for (int row = 0; row < rows; ++row) {
            const int y = grid::row_y(row);
            if (!blocked_in_column(ys, y) && !overlaps_a_fence(places, x, y))
                return {x, y};
        }
    }
    // Then one clear of icons only, under a fence if need be. The set is
    // finite, so some column lies beyond every occupied position.
    for (int column = 0;; ++column) {
        const int x = grid::column_x(column);
        ys_within_reach(occupied, x, ys);
        for (int row = 0; row < rows; ++row) {
            const int y = grid::row_y(row);
            if (!blocked_in_column(ys, y))
                return {x, y};
        }
    }
}

FreeSlotWalk::FreeSlotWalk(IconPlaces places)
    : m_places(std::move(places))
    , m_rows(next_free_slot_rows(m_places))
{
}

void FreeSlotWalk::step(Slot &slot) const
{
    if (++slot.row < m_rows)
        return;
    slot.row = 0;
    ++slot.column;
}

std::pair<int, int> FreeSlotWalk::next(const IconPositions &occupied)
{
    // A slot passed over was taken by an icon or covered a fence; the set
    // only grows and the fences stay, so it is still so. The answer itself
    // is looked at again: the caller adds it to the set, or asks again for
    // the same place.
    while (m_fenced.column < kFencedColumns) {
        const int x = grid::column_x(m_fenced.column);
        const int y = grid::row_y(m_fenced.row);
        if (!is_place_taken(x, y, occupied) && !overlaps_a_fence(m_places, x, y))
            return {x, y};
        step(m_fenced);
    }
    for (;; step(m_unfenced)) {
        const int x = grid::column_x(m_unfenced.column);
        const int y = grid::row_y(m_unfenced.row);
        if (!is_place_taken(x, y, occupied))
            return {x, y};
    }
}

std::pair<int, int> nearest_free_place(const IconPlaces &places, int x, int y, const IconPositions &occupied)
{
    const int width_px = std::max(kNearestFloorWidth, places.width);
    const int height_px = std::max(kNearestFloorHeight, places.icon_area_height);
    // The wanted place is first kept on the canvas; a free one is used as
    // it is, without a snap to the grid.
    const int tx = std::max(20, std::min(x, width_px - 110));
    const int ty = std::max(70, std::min(y, height_px - 115));
    if (!is_place_taken(tx, ty, occupied) && !overlaps_a_fence(places, tx, ty))
        return {tx, ty};

    const int rows = grid::rows_for_height(height_px);
    // Two columns more than fit, so a full screen still finds a place.
    const int columns =
        int(std::max<long long>(1, textnum::floor_div(width_px - grid::ORIGIN_X - grid::MARGIN, grid::PITCH_X))) + 2;
    // First a slot clear of fences too; failing that one clear of icons.
    std::vector<int> ys;
    for (const bool respect_fences : {true, false}) {
        std::optional<std::pair<int, int>> best;
        long long best_distance = 0;
        for (int column = 0; column < columns; ++column) {
            const int slot_x = grid::column_x(column);
            ys_within_reach(occupied, slot_x, ys);
            for (int row = 0; row < rows; ++row) {
                const int slot_y = grid::row_y(row);
                if (blocked_in_column(ys, slot_y) || (respect_fences && overlaps_a_fence(places, slot_x, slot_y)))
                    continue;
                const long long dx = slot_x - tx;
                const long long dy = slot_y - ty;
                const long long distance = dx * dx + dy * dy;
                // Strictly nearer only: on a tie the slot visited first wins.
                if (!best || distance < best_distance) {
                    best = std::pair(slot_x, slot_y);
                    best_distance = distance;
                }
            }
        }
        if (best)
            return *best;
    }
    return next_free_slot(places, occupied);
}

} // namespace kestrune::ui::desktop
