// Drop targets of dragged desktop icons: the fence or virtual-folder icon
// under the grabbed icon, its drop border and the move into the folder; and
// the repair of an icon dropped onto another.

#include "ui/desktop/canvas/items/icon_drop_targets.h"

#include "ui/desktop/canvas/shared/editing_canvas.h"
#include "ui/desktop/canvas/items/fence_coordinator.h"
#include "ui/desktop/canvas/items/icon_grid.h"
#include "ui/desktop/canvas/items/icon_pool.h"

#include "core/engine/engine.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/fence/fence.h"
#include "core/storage/item_schemes.h"

#include <algorithm>

using namespace kestrune;

namespace {


// Virtual folders and workspace shortcuts never go into a virtual folder;
// every other item may. ("WORKSPACE" is the older name of a workspace
// shortcut that the icons still recognise.)
bool is_droppable(const core::DesktopItem &item)
{
    const QString &type = item.item_type;
    if (type == QLatin1String("VIRTUAL_FOLDER") || type == QLatin1String("VIRTUAL_WORKSPACE")
        || type == QLatin1String("WORKSPACE"))
        return false;
    return !item.target_path.startsWith(core::VIRTUAL_PREFIX) && !item.target_path.startsWith(core::WORKSPACE_PREFIX);
}

// A web link by its type, or any item whose target is a web address.
bool is_web_item(const core::DesktopItem &item)
{
    if (item.item_type == QLatin1String("LINK"))
        return true;
    const QString lowered = item.target_path.trimmed().toLower();
    return lowered.startsWith(QLatin1String("http://")) || lowered.startsWith(QLatin1String("https://"));
}

bool is_virtual_folder_icon(const core::DesktopItem &item)
{
    return item.item_type == QLatin1String("VIRTUAL_FOLDER") && item.target_path.startsWith(core::VIRTUAL_PREFIX);
}

} // namespace

void ui::desktop::IconDropTargets::highlight_fence_drop_target(const QPoint &pos, const QList<DraggableDesktopIcon *> &dragged_icons)
{
    // The border promises a drop as soon as any dragged item could go in;
    // whether the drop happens is decided by the grabbed icon alone.
    const bool any_droppable = std::any_of(dragged_icons.begin(), dragged_icons.end(), [](const DraggableDesktopIcon *icon) {
        return icon && is_droppable(icon->item());
    });
    m_fences.show_drop_target(any_droppable ? m_fences.fence_at(pos) : nullptr);
}

void ui::desktop::IconDropTargets::clear_fence_drop_highlights()
{
    m_fences.show_drop_target(nullptr);
}

ui::desktop::DraggableDesktopIcon *ui::desktop::IconDropTargets::_find_virtual_folder_at(
    const QPoint &pos, const QSet<DraggableDesktopIcon *> *exclude_icons) const
{
    for (DraggableDesktopIcon *icon : m_widget.findChildren<DraggableDesktopIcon *>(Qt::FindDirectChildrenOnly)) {
        if (exclude_icons && exclude_icons->contains(icon))
            continue;
        if (icon->isVisible() && is_virtual_folder_icon(icon->item()) && icon->geometry().contains(pos))
            return icon;
    }
    return nullptr;
}

bool ui::desktop::IconDropTargets::_move_icons_into_virtual_folder(const QList<DraggableDesktopIcon *> &dragged_icons, qint64 vf_id,
                                                     const QString &folder_name)
{
    // The name may belong to a widget that the reload below retires.
    const QString name = folder_name;
    int moved = 0;
    for (DraggableDesktopIcon *icon : dragged_icons) {
        if (!icon || !is_droppable(icon->item()))
            continue;
        // A copy: the engine calls below must not see the widget's item
        // change under them.
        const core::DesktopItem item = icon->item();
        // The target goes to the engine as stored, untrimmed; the engine
        // refuses what it cannot link (a missing path, another machine).
        const std::optional<qint64> entry =
            is_web_item(item) ? m_canvas.engine()->link_url_to_virtual_folder(vf_id, item.target_path, item.name)
                              : m_canvas.engine()->link_path_to_virtual_folder(vf_id, item.target_path, item.name);
        // A refused link, or an item with no row to take off the desktop,
        // stays where it is and is not counted.
        if (!entry || !item.id || *item.id == 0)
            continue;
        m_canvas.engine()->delete_desktop_item(*item.id);
        ++moved;
    }
    if (moved == 0)
        return false;
    // The reload retires every icon, the callers' among them: nothing of
    // `dragged_icons` is touched after it.
    m_canvas.load_workspace_icons();
    m_canvas.show_toast(QStringLiteral("Moved to Virtual Folder"),
               QStringLiteral("Moved ") + QString::number(moved) + QStringLiteral(" item(s) into '") + name
                   + QStringLiteral("'."));
    return true;
}

bool ui::desktop::IconDropTargets::try_drop_icons_into_virtual_folder(const QList<DraggableDesktopIcon *> &dragged_icons,
                                                        DraggableDesktopIcon *primary_icon)
{
    // A grabbed folder or workspace shortcut makes the drop an ordinary
    // move, whatever the rest of the group holds.
    if (!primary_icon || !is_droppable(primary_icon->item()))
        return false;
    // Only where the grabbed icon's centre lies decides.
    const QPoint centre = primary_icon->geometry().center();
    if (const DesktopFenceWidget *fence = m_fences.fence_at(centre)) {
        const qint64 folder_id = fence->folder_id();
        if (folder_id > 0) {
            const QString name = fence->folder_name();
            return _move_icons_into_virtual_folder(dragged_icons, folder_id, name);
        }
    }
    // No dragged icon can be its own target.
    const QSet<DraggableDesktopIcon *> excluded(dragged_icons.begin(), dragged_icons.end());
    const DraggableDesktopIcon *folder_icon = _find_virtual_folder_at(centre, &excluded);
    if (!folder_icon)
        return false;
    const std::optional<qint64> folder_id =
        ui::desktop::parse_item_id(QString(folder_icon->item().target_path).remove(core::VIRTUAL_PREFIX));
    if (!folder_id)
        return false;
    const QString name = folder_icon->item().name;
    return _move_icons_into_virtual_folder(dragged_icons, *folder_id, name);
}

void ui::desktop::IconDropTargets::adjust_icon_if_overlapping(DraggableDesktopIcon *moved_icon)
{
    if (!moved_icon)
        return;
    // The icons as they stand now, not their stored places: the other
    // icons of a group drag have moved but are not stored yet.
    IconGrid::Positions occupied;
    for (const DraggableDesktopIcon *icon : m_widget.findChildren<DraggableDesktopIcon *>(Qt::FindDirectChildrenOnly)) {
        if (icon != moved_icon && icon->isVisible())
            occupied.emplace(icon->x(), icon->y());
    }
    // And the items that have no widget (past the canvas's area, or past
    // the widgets' bound) at their listed places: the search may answer
    // past the canvas's edge, where they stand.
    QSet<qint64> with_widget;
    for (const DraggableDesktopIcon *icon : m_canvas._icon_widgets()) {
        if (icon->item().id)
            with_widget.insert(*icon->item().id);
    }
    for (const ui::desktop::IconItem &item : m_canvas.icon_pool().items()) {
        if (item.id && !with_widget.contains(*item.id))
            occupied.emplace(item.x, item.y);
    }
    const int x = moved_icon->x();
    const int y = moved_icon->y();
    if (!m_grid.is_slot_occupied(x, y, occupied) && !m_grid.overlaps_any_fence(x, y))
        return;
    // Only the widget moves; the caller stores the places of the group.
    const auto [free_x, free_y] = m_grid.find_nearest_non_overlapping_pos(x, y, occupied);
    moved_icon->move(free_x, free_y);
    m_widget.update();
}
