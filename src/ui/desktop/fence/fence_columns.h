#pragma once

// The arithmetic behind arranging fences among themselves, free of widgets:
// which fences share a column, which order buttons each fence may use, how
// two neighbours exchange places and where a fence parks along the right
// edge. The canvas feeds it the fences' current rectangles and applies what
// comes back, so every rule can be checked with plain numbers.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

#include <optional>

namespace kestrune::ui::desktop::fence_columns {

// Right margin of the rightmost column and of the bottom limit.
inline constexpr int EDGE_MARGIN = 14;
// The highest top edge a parked fence gets.
inline constexpr int COLUMN_TOP = 68;
// Gap between stacked fences, under the dock and between the two columns.
inline constexpr int STACK_GAP = 12;
// The least x a parked fence gets.
inline constexpr int LEFT_LIMIT = 10;
// A fence or the dock this close to a column's span stands in it.
inline constexpr int COLUMN_REACH = 8;
// The canvas is never taken as narrower than this.
inline constexpr int MIN_CANVAS_WIDTH = 800;
// An icon area this low or lower is not trusted; the canvas height is used.
inline constexpr int MIN_ICON_AREA = 200;
// The usable height is never taken as lower than this.
inline constexpr int MIN_USABLE_HEIGHT = 600;
// How far two fences must overlap horizontally to share a column.
inline constexpr int GROUP_OVERLAP = 20;

// One fence as the arithmetic sees it: the folder it shows (the last part
// of the order key) and its rectangle in canvas pixels.
struct FenceBox
{
    qint64 folder_id = 0;
    QRect rect;
};

// The fences a fence is ordered among, as indices into the list given, in
// their order top to bottom; `column` is false when the fence has no column
// neighbour and the order of all fences stands in for its group.
struct OrderGroup
{
    QList<int> members;
    bool column = true;
};

OrderGroup order_group(const QList<FenceBox> &fences, int index);
// The same for a fence with rectangle `own`, found at `index` of the list
// or not listed at all (-1): then only the listed fences around it count.
OrderGroup order_group_of(const QList<FenceBox> &fences, const QRect &own, int index);

// Whether a fence's move-up and move-down buttons may be used; both false
// means the buttons are hidden.
struct OrderButtons
{
    bool can_up = false;
    bool can_down = false;

    bool operator==(const OrderButtons &) const = default;
};

// The buttons of every fence of the list, in list order.
QList<OrderButtons> order_buttons(const QList<FenceBox> &fences);

// One fence's new top-left corner.
struct FenceMove
{
    int index = -1;
    QPoint to;

    bool operator==(const FenceMove &) const = default;
};

// The two moves that take the fence at `index` one place up (-1) or down
// (+1) in its group: the lower fence's move first, then the upper one's.
// Nothing when the direction, the group or the neighbour does not allow a
// move.
std::optional<std::pair<FenceMove, FenceMove>> order_exchange(const QList<FenceBox> &fences, int index,
                                                               int direction);

// What the canvas knows of the room along its right edge.
struct RightEdgeArea
{
    QSize canvas;
    int icon_area_height = 0;
    // The dock's rectangle in canvas pixels while it is visible.
    std::optional<QRect> dock;
};

// Where "send to right" parks the fence at `index`: the first free height
// of the rightmost column, else of the column just left of its fences,
// else the foot of the rightmost column whatever stands there.
QPoint send_to_right_position(const QList<FenceBox> &fences, int index, const RightEdgeArea &area);

} // namespace kestrune::ui::desktop::fence_columns
