#pragma once

// The arithmetic of moving and resizing a fence, kept apart from the widget
// so the zones and the placement rules can be checked without events.

#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

class QWidget;

namespace kestrune::ui::desktop {

// The largest right and bottom coordinates a fence may reach.
struct FenceBounds
{
    int max_x = 1920;
    int max_y = 1080;
};

// The canvas's width and height less a 10 px gap; without a parent the
// primary screen's usual size, with no gap.
FenceBounds fence_bounds(const QWidget *parent);

// The grab zone at (x, y) of a fence of w x h, or nothing. `over_button`
// says a push button lies under the point: it keeps its clicks unless the
// point is within 5 px of the fence's border.
std::optional<QString> fence_hit_zone(int x, int y, int w, int h, bool over_button);

// Where a move puts the fence's top-left corner: the press geometry shifted
// by the total travel, kept at x >= 10, y >= 60 and inside the bounds.
QPoint fence_move_target(const QRect &press_geometry, const QPoint &travel, const FenceBounds &bounds);

// The geometry a resize from `mode` (a zone name) gives: the edges the mode
// names follow the travel, the opposite edges stay, and the size stays
// within the fence's limits and the bounds.
QRect fence_resize_target(const QString &mode, const QRect &press_geometry, const QPoint &travel,
                          const FenceBounds &bounds);

} // namespace kestrune::ui::desktop
