#include "ui/desktop/fence/fence_columns.h"

#include <algorithm>
#include <tuple>

namespace kestrune::ui::desktop::fence_columns {

namespace {

// Top to bottom, then left to right, then by folder: a total order even for
// fences stacked exactly on top of each other. Stable, so equal keys keep
// the list order.
void sort_by_place(QList<int> &indices, const QList<FenceBox> &fences)
{
    std::stable_sort(indices.begin(), indices.end(), [&](int a, int b) {
        const FenceBox &fa = fences[a];
        const FenceBox &fb = fences[b];
        return std::tuple(fa.rect.y(), fa.rect.x(), fa.folder_id) < std::tuple(fb.rect.y(), fb.rect.x(), fb.folder_id);
    });
}

int right_of(const QRect &rect)
{
    return rect.x() + rect.width();
}

int bottom_of(const QRect &rect)
{
    return rect.y() + rect.height();
}

struct ColumnProbe
{
    std::optional<QPoint> place;
    // The other fences standing in the column, top to bottom.
    QList<int> fences;
};

// The first height in the column ending at `col_right` where the fence fits
// under the dock and clear of the column's fences, tried once in order of
// their tops.
ColumnProbe probe_column(const QList<FenceBox> &fences, int index, int col_right, int bottom_limit,
                         const std::optional<QRect> &dock)
{
    const QRect &own = fences[index].rect;
    const int w = own.width();
    const int h = own.height();
    const int x = std::max(LEFT_LIMIT, col_right - w);

    ColumnProbe probe;
    for (int i = 0; i < fences.size(); ++i) {
        if (i == index)
            continue;
        const QRect &other = fences[i].rect;
        if (other.x() < col_right + COLUMN_REACH && right_of(other) > x - COLUMN_REACH)
            probe.fences << i;
    }
    std::stable_sort(probe.fences.begin(), probe.fences.end(),
                     [&](int a, int b) { return fences[a].rect.y() < fences[b].rect.y(); });

    int y = COLUMN_TOP;
    if (dock && dock->x() < col_right + COLUMN_REACH && dock->x() + dock->width() - 1 > x - COLUMN_REACH)
        y = std::max(y, bottom_of(*dock) + STACK_GAP);
    for (int i : std::as_const(probe.fences)) {
        const QRect &other = fences[i].rect;
        if (y < bottom_of(other) + STACK_GAP && y + h + STACK_GAP > other.y())
            y = bottom_of(other) + STACK_GAP;
    }
    if (y + h <= bottom_limit)
        probe.place = QPoint(x, y);
    return probe;
}

} // namespace

OrderGroup order_group(const QList<FenceBox> &fences, int index)
{
    if (index < 0 || index >= fences.size())
        return order_group_of(fences, QRect(), -1);
    return order_group_of(fences, fences[index].rect, index);
}

OrderGroup order_group_of(const QList<FenceBox> &fences, const QRect &own, int index)
{
    OrderGroup group;
    if (fences.size() < 2) {
        for (int i = 0; i < fences.size(); ++i)
            group.members << i;
        return group;
    }
    const int left = own.x();
    const int right = right_of(own);
    for (int i = 0; i < fences.size(); ++i) {
        const QRect &other = fences[i].rect;
        if (i == index || (other.x() < right - GROUP_OVERLAP && right_of(other) > left + GROUP_OVERLAP))
            group.members << i;
    }
    if (group.members.size() < 2) {
        // No column neighbour: the order of all fences stands in.
        group.members.clear();
        for (int i = 0; i < fences.size(); ++i)
            group.members << i;
        group.column = false;
    }
    sort_by_place(group.members, fences);
    return group;
}

QList<OrderButtons> order_buttons(const QList<FenceBox> &fences)
{
    QList<OrderButtons> buttons;
    buttons.reserve(fences.size());
    for (int i = 0; i < fences.size(); ++i) {
        const OrderGroup group = order_group(fences, i);
        const qsizetype at = group.members.indexOf(i);
        if (group.members.size() < 2 || at < 0)
            buttons << OrderButtons{};
        else
            buttons << OrderButtons{at > 0, at < group.members.size() - 1};
    }
    return buttons;
}

std::optional<std::pair<FenceMove, FenceMove>> order_exchange(const QList<FenceBox> &fences, int index,
                                                               int direction)
{
    if (index < 0 || index >= fences.size() || (direction != -1 && direction != 1))
        return std::nullopt;
    const OrderGroup group = order_group(fences, index);
    const qsizetype at = group.members.indexOf(index);
    if (group.members.size() < 2 || at < 0)
        return std::nullopt;
    const qsizetype target = at + direction;
    if (target < 0 || target >= group.members.size())
        return std::nullopt;

    const int upper = group.members[std::min(at, target)];
    const int lower = group.members[std::max(at, target)];
    const QRect u = fences[upper].rect;
    const QRect d = fences[lower].rect;
    if (group.column) {
        // The pair keeps the upper fence's top edge and the gap between the
        // two, but never ends closer than the stacking gap.
        const int gap = std::max(STACK_GAP, d.y() - bottom_of(u));
        return std::pair{FenceMove{lower, QPoint(d.x(), u.y())},
                         FenceMove{upper, QPoint(u.x(), u.y() + d.height() + gap)}};
    }
    // Neighbours in the order of all fences may stand in different columns:
    // they simply trade corners.
    return std::pair{FenceMove{lower, u.topLeft()}, FenceMove{upper, d.topLeft()}};
}

QPoint send_to_right_position(const QList<FenceBox> &fences, int index, const RightEdgeArea &area)
{
    const QRect &own = fences[index].rect;
    const int w = own.width();
    const int h = own.height();
    const int width = std::max(area.canvas.width(), MIN_CANVAS_WIDTH);
    int usable = area.icon_area_height > MIN_ICON_AREA ? area.icon_area_height : area.canvas.height();
    usable = std::max(usable, MIN_USABLE_HEIGHT);
    const int bottom_limit = std::max(COLUMN_TOP + h, usable - EDGE_MARGIN);

    const int rightmost = width - EDGE_MARGIN;
    const ColumnProbe first = probe_column(fences, index, rightmost, bottom_limit, area.dock);
    if (first.place)
        return *first.place;
    if (!first.fences.isEmpty()) {
        int least_x = fences[first.fences.first()].rect.x();
        for (int i : first.fences)
            least_x = std::min(least_x, fences[i].rect.x());
        const int next_right = least_x - STACK_GAP;
        if (next_right - w >= LEFT_LIMIT) {
            const ColumnProbe second = probe_column(fences, index, next_right, bottom_limit, area.dock);
            if (second.place)
                return *second.place;
        }
    }
    // Neither column has room: the foot of the rightmost one, even though it
    // then overlaps what stands there.
    return QPoint(std::max(LEFT_LIMIT, rightmost - w), std::max(COLUMN_TOP, bottom_limit - h));
}

} // namespace kestrune::ui::desktop::fence_columns
