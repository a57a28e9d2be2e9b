#pragma once

// The free-place searches of the icon grid over a still picture of the
// canvas (its size, the icon area's height and where its fences stand), so
// they can run away from the canvas: a drop of many files is placed on the
// drop worker. The canvas's own searches (icon_grid.h) answer through
// these with a picture taken at the moment.

#include <QList>
#include <QRect>

#include <set>
#include <utility>

namespace kestrune::ui::desktop {

using IconPositions = std::set<std::pair<int, int>>;

struct IconPlaces
{
    int width = 0;
    // The height icons may use (the screen's area above a panel).
    int icon_area_height = 0;
    // The shown fences; icons are kept off them where possible.
    QList<QRect> fences;
};

// Whether an icon at (x, y) would sit on top of one at any of `occupied`.
bool is_place_taken(int x, int y, const IconPositions &occupied);

// Whether an icon tile at (x, y) overlaps a fence.
bool overlaps_a_fence(const IconPlaces &places, int x, int y);

// The first grid slot, column by column, clear of every occupied place and
// of the fences (within a bounded width), else clear of icons alone.
std::pair<int, int> next_free_slot(const IconPlaces &places, const IconPositions &occupied);

// The answers of next_free_slot, one after another, for a set that only
// grows between the asks (a batch placed in order, each answer added to the
// set): a slot once taken stays taken, so each walk goes on from the slot
// it answered last and never starts again from the first. A batch of n
// places costs one pass over the slots it walks, not n of them.
class FreeSlotWalk
{
public:
    explicit FreeSlotWalk(IconPlaces places);

    // What next_free_slot(places, occupied) gives now; `occupied` must hold
    // every place it held at the last ask.
    std::pair<int, int> next(const IconPositions &occupied);

private:
    struct Slot
    {
        int column = 0;
        int row = 0;
    };
    void step(Slot &slot) const;

    IconPlaces m_places;
    int m_rows = 1;
    // The walk clear of fences too, within its bounded width, and the one
    // clear of icons alone, which begins once the first has run out.
    Slot m_fenced;
    Slot m_unfenced;
};

// (x, y) kept on the canvas when it is free; else the nearest free grid
// slot on the canvas (clear of fences first); else next_free_slot.
std::pair<int, int> nearest_free_place(const IconPlaces &places, int x, int y, const IconPositions &occupied);

} // namespace kestrune::ui::desktop
