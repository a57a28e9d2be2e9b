#include "ui/desktop/dock/shared/dock_geometry.h"

#include <QMargins>

#include <algorithm>
#include <cstdlib>

namespace kestrune::ui::dock_geometry {

namespace {

// Rounds towards minus infinity, as the centring rule wants for areas
// narrower than the dock.
int floor_half(int value)
{
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

} // namespace

std::optional<int> parse_saved_coordinate(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int value = trimmed.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

int choose_width(std::optional<int> target_width, int maximum_width, int current_width)
{
    if (target_width && *target_width > 0)
        return *target_width;
    if (maximum_width > 0 && maximum_width < UNBOUNDED_WIDTH)
        return maximum_width;
    return current_width > 0 ? current_width : DEFAULT_WIDTH;
}

int centred_x(const QRect &area, int width)
{
    return area.x() + std::max(SIDE_MARGIN, floor_half(area.width() - width));
}

int default_top(const QRect &area, bool collapsed, int gap)
{
    return collapsed ? area.y() : area.y() + std::max(MIN_TOP_GAP, gap);
}

QRect place(const PlacementInput &in)
{
    const int height = in.collapsed ? COLLAPSED_HEIGHT : in.expanded_height;
    const int cx = centred_x(in.area, in.width);
    int x = cx;
    int y = default_top(in.area, in.collapsed, in.gap);
    if (!in.lock_center) {
        if (in.saved_x) {
            // Reaching into the right margin sends the dock back to the
            // centre rather than pushing it left.
            const bool too_far_right = *in.saved_x + in.width > in.area.x() + in.area.width() - SIDE_MARGIN;
            x = too_far_right ? cx : std::max(in.area.x() + SIDE_MARGIN, *in.saved_x);
        }
        if (in.saved_y && !in.collapsed) {
            // When the two limits cross, the top one wins.
            const int lowest = in.area.y() + in.area.height() - BOTTOM_RESERVE;
            y = std::max(in.area.y() + in.gap, std::min(*in.saved_y, lowest));
        }
    }
    return QRect(x, y, in.width, height);
}

int expanded_top(int area_top, std::optional<int> saved_y)
{
    return std::max(area_top + MIN_TOP_GAP, saved_y.value_or(EXPAND_DEFAULT_TOP));
}

QRect repaint_rect(const QRect &current, std::optional<QRect> old_rect)
{
    const QMargins margin(REPAINT_MARGIN, REPAINT_MARGIN, REPAINT_MARGIN, REPAINT_MARGIN);
    QRect dirty = current.marginsAdded(margin);
    if (old_rect && !old_rect->isNull())
        dirty = dirty.united(old_rect->marginsAdded(margin));
    return dirty;
}

QPoint clamp_drag(const QRect &area, const QPoint &wanted, int width, bool collapsed, int gap)
{
    const int top = collapsed ? 0 : gap;
    const int x = std::max(area.x() + DRAG_SIDE_MARGIN,
                           std::min(wanted.x(), area.x() + area.width() - width - DRAG_SIDE_MARGIN));
    const int y = std::max(area.y() + top, std::min(wanted.y(), area.y() + area.height() - BOTTOM_RESERVE));
    return QPoint(x, y);
}

QPoint snap_target(const QRect &area, int width, int gap)
{
    return QPoint(centred_x(area, width), area.y() + std::max(MIN_TOP_GAP, gap));
}

bool within_snap(const QPoint &pos, const QPoint &target)
{
    return std::abs(pos.x() - target.x()) <= SNAP_DISTANCE && std::abs(pos.y() - target.y()) <= SNAP_DISTANCE;
}

} // namespace kestrune::ui::dock_geometry
