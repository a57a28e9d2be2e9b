#pragma once

// Where the dock stands, worked out without any window: the centred place
// below the menu bar, a saved place held inside the usable area, and the
// limits a drag keeps to. Everything is in global screen pixels of the
// window's top-left corner.

#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

namespace kestrune::ui::dock_geometry {

// The usable area when there is no primary screen.
inline constexpr QRect FALLBACK_AREA{0, 0, 1920, 1080};
// The dock never comes closer than this to the left or right of the area.
inline constexpr int SIDE_MARGIN = 10;
// A saved or dragged top edge stays this far above the area's bottom.
inline constexpr int BOTTOM_RESERVE = 50;
// A drag keeps the dock this far inside the left and right of the area.
inline constexpr int DRAG_SIDE_MARGIN = 5;
// The least gap between the area's top and the expanded dock.
inline constexpr int MIN_TOP_GAP = 8;
// Width used when nothing else gives one.
inline constexpr int DEFAULT_WIDTH = 640;
// Qt's "no maximum width set".
inline constexpr int UNBOUNDED_WIDTH = 16777215;
// Height of the dock collapsed to its tab.
inline constexpr int COLLAPSED_HEIGHT = 22;
// Release within this distance of the centred place on both axes snaps back.
inline constexpr int SNAP_DISTANCE = 24;
// A drag moves the window only once the pointer went this far (Manhattan).
inline constexpr int DRAG_THRESHOLD = 6;
// The saved top an expanding dock takes when none is stored.
inline constexpr int EXPAND_DEFAULT_TOP = 8;
// What a move repaints beyond the dock's old and new rectangles.
inline constexpr int REPAINT_MARGIN = 16;

// A stored coordinate: decimal integer text with optional blanks around it
// and an optional sign. Absent, empty or anything else gives nothing, so a
// damaged value (a restored backup can hold one) counts as no saved value.
std::optional<int> parse_saved_coordinate(const std::optional<QString> &text);

// The width a placement uses: a positive target width, else a maximum width
// that was set, else the current width, else DEFAULT_WIDTH.
int choose_width(std::optional<int> target_width, int maximum_width, int current_width);

// ax + max(10, floor((aw - w) / 2)).
int centred_x(const QRect &area, int width);

// The top of the dock at its default place: flush with the area when
// collapsed, else max(8, gap) below it.
int default_top(const QRect &area, bool collapsed, int gap);

struct PlacementInput
{
    QRect area;
    int width = 0;
    int expanded_height = 0;
    int gap = MIN_TOP_GAP;
    bool collapsed = false;
    bool lock_center = true;
    std::optional<int> saved_x;
    std::optional<int> saved_y;
};

// The geometry the dock takes (position, width and height).
QRect place(const PlacementInput &in);

// The top of a dock coming back from its tab: the saved top (the stored
// text already read with parse_saved_coordinate), never closer than the
// least gap to the area's top. `area_top` is 0 without a primary screen.
int expanded_top(int area_top, std::optional<int> saved_y);

// The part of the parent to repaint after the dock moved from `old_rect`
// (none or null: only where it stands now) to `current`.
QRect repaint_rect(const QRect &current, std::optional<QRect> old_rect);

// Where a dragged window goes for the wanted corner `wanted`.
QPoint clamp_drag(const QRect &area, const QPoint &wanted, int width, bool collapsed, int gap);

// The centred place a released drag snaps back to (not lowered while
// collapsed), and whether `pos` is near enough to it.
QPoint snap_target(const QRect &area, int width, int gap);
bool within_snap(const QPoint &pos, const QPoint &target);

} // namespace kestrune::ui::dock_geometry
