#pragma once

// What a dragged icon asks of the canvas: the fence or dock button under
// it lit as the drop target, and what a drop does (a copy to another
// workspace, a move into a virtual folder, a place on free ground that is
// stored and can be undone). The canvas's icon services implement it; an
// icon finds them through its parent widget (DraggableDesktopIcon::drops()).

#include <QList>
#include <QPoint>

#include <optional>
#include <tuple>

namespace kestrune::ui::desktop {

class DraggableDesktopIcon;

class IconDrops
{
public:
    virtual ~IconDrops() = default;

    virtual void highlight_fence_drop_target(const QPoint &pos, const QList<DraggableDesktopIcon *> &dragged_icons) = 0;
    virtual void clear_fence_drop_highlights() = 0;
    // The workspace of the dock button under the global point, when that is
    // another workspace than the active one, lit as the drop target; none
    // (and no button lit) elsewhere or while the dock is hidden.
    virtual std::optional<qint64> dock_drop_target_at(const QPoint &global) = 0;
    virtual void clear_dock_drop_target() = 0;
    virtual int copy_icons_to_workspace(const QList<DraggableDesktopIcon *> &icons, qint64 target_workspace_id) = 0;
    virtual bool try_drop_icons_into_virtual_folder(const QList<DraggableDesktopIcon *> &dragged_icons,
                                                    DraggableDesktopIcon *primary_icon) = 0;
    virtual void adjust_icon_if_overlapping(DraggableDesktopIcon *moved_icon) = 0;
    // (item id, x at the press, y at the press) of every icon that moved.
    virtual void _record_move_undo(const QList<std::tuple<qint64, int, int>> &moved_entries) = 0;

protected:
    IconDrops() = default;
    IconDrops(const IconDrops &) = default;
    IconDrops &operator=(const IconDrops &) = default;
};

} // namespace kestrune::ui::desktop
