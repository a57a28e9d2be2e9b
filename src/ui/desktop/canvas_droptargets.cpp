// Drop targets of dragged desktop icons: the fence or virtual-folder icon
// under the grabbed icon, its drop border and the move into the folder.

#include "ui/desktop/canvas.h"

#include "core/engine.h"
#include "ui/desktop/desktop_icon.h"
#include "ui/desktop/fence.h"

#include <algorithm>

using namespace kestrune;

namespace {

// Virtual folders and workspace shortcuts never go into a virtual folder.
bool is_folder_or_workspace_shortcut(const core::DesktopItem &item)
{
    // Both type and target are checked, so an item is refused when either one marks it as a folder
    // or workspace shortcut.
    const QString type = item.item_type.toUpper();
    return type == QLatin1String("VIRTUAL_FOLDER") || type == QLatin1String("VIRTUAL_WORKSPACE")
           || type == QLatin1String("WORKSPACE") || item.target_path.startsWith(QLatin1String("virtual://"))
           || item.target_path.startsWith(QLatin1String("workspace://"));
}

bool is_web_address(const QString &target)
{
    const QString lowered = target.trimmed().toLower();
    return lowered.startsWith(QLatin1String("http://")) || lowered.startsWith(QLatin1String("https://"));
}

} // namespace

KestruneCanvas::DesktopFenceWidget *KestruneCanvas::_find_fence_at(const QPoint &pos) const
{
    // Walked from the end, so where visible fences overlap, the one later in the list wins. Hidden
    // fences are passed over, and pos is in the coordinates of the fences' parent, as geometry()
    // is.
    for (auto it = m_fence_widgets.crbegin(); it != m_fence_widgets.crend(); ++it) {
        if ((*it)->isVisible() && (*it)->geometry().contains(pos))
            return *it;
    }
    return nullptr;
}

void KestruneCanvas::highlight_fence_drop_target(const QPoint &pos, const QList<DraggableDesktopIcon *> &dragged_icons)
{
    // A group that holds a folder or a workspace shortcut promises no drop.
    const bool refused = std::any_of(dragged_icons.begin(), dragged_icons.end(), [](const DraggableDesktopIcon *icon) {
        // Null entries in the group are tolerated and refuse nothing.
        return icon && is_folder_or_workspace_shortcut(icon->item());
    });
    // Every fence is set on each call, so at most one stays highlighted, and a null target clears
    // the border left from the previous position.
    const DesktopFenceWidget *target = refused ? nullptr : _find_fence_at(pos);
    for (DesktopFenceWidget *fence : std::as_const(m_fence_widgets))
        fence->set_drop_hovered(fence == target);
}

void KestruneCanvas::clear_fence_drop_highlights()
{
    for (DesktopFenceWidget *fence : std::as_const(m_fence_widgets))
        fence->set_drop_hovered(false);
}

KestruneCanvas::DraggableDesktopIcon *KestruneCanvas::_find_virtual_folder_at(
    const QPoint &pos, const QSet<DraggableDesktopIcon *> *exclude_icons) const
{
    // Walked from the front, so the first matching icon in the list wins. A null exclude_icons
    // leaves no icon out.
    for (DraggableDesktopIcon *icon : m_icon_widgets) {
        if (exclude_icons && exclude_icons->contains(icon))
            continue;
        if (icon->item().item_type == QLatin1String("VIRTUAL_FOLDER") && icon->geometry().contains(pos))
            return icon;
    }
    return nullptr;
}

// Returns true when at least one icon moved. Icons that are null, shortcuts or refused by the
// engine are passed over without stopping the others.
bool KestruneCanvas::_move_icons_into_virtual_folder(const QList<DraggableDesktopIcon *> &dragged_icons, qint64 vf_id,
                                                     const QString &folder_name)
{
    int moved = 0;
    for (DraggableDesktopIcon *icon : dragged_icons) {
        if (!icon || is_folder_or_workspace_shortcut(icon->item()))
            continue;
        const core::DesktopItem &item = icon->item();
        const std::optional<qint64> entry =
            item.item_type == QLatin1String("LINK") && is_web_address(item.target_path)
                ? m_engine->link_url_to_virtual_folder(vf_id, item.target_path, item.name)
                : m_engine->link_path_to_virtual_folder(vf_id, item.target_path, item.name);
        // A refused link leaves the item on the desktop.
        if (!entry)
            continue;
        // Deleted only after the link succeeded, so an item is never gone from the desktop without
        // being in the folder. An item without a stored id has no row to delete.
        if (item.id && *item.id != 0)
            m_engine->delete_desktop_item(*item.id);
        ++moved;
    }
    // Nothing changed, so the icons are not rebuilt and no message appears.
    if (moved == 0)
        return false;
    load_workspace_icons();
    // The folder name is filled in last, so a name containing "%1" or "%2" appears as written.
    show_toast(QStringLiteral("Moved to Virtual Folder"),
               QStringLiteral("Moved %1 item(s) into '%2'.").arg(moved).arg(folder_name));
    return true;
}

bool KestruneCanvas::try_drop_icons_into_virtual_folder(const QList<DraggableDesktopIcon *> &dragged_icons,
                                                        DraggableDesktopIcon *primary_icon)
{
    // A grabbed folder or shortcut refuses the whole drop, whatever else is in the group.
    if (!primary_icon || is_folder_or_workspace_shortcut(primary_icon->item()))
        return false;
    // Only where the grabbed icon's centre lies decides.
    const QPoint centre = primary_icon->geometry().center();
    // A fence is asked before the folder icons. One with a usable folder settles the result even
    // if no icon could be moved; one without a positive id lets the search go on to the icons
    // beneath.
    if (const DesktopFenceWidget *fence = _find_fence_at(centre)) {
        const std::optional<qint64> folder_id = fence->folder_id();
        if (folder_id && *folder_id > 0)
            return _move_icons_into_virtual_folder(dragged_icons, *folder_id, fence->folder().name);
    }
    // No dragged icon can be its own target.
    const QSet<DraggableDesktopIcon *> excluded(dragged_icons.begin(), dragged_icons.end());
    const DraggableDesktopIcon *folder_icon = _find_virtual_folder_at(centre, &excluded);
    // The type alone does not make a target: the item must also carry the prefix that is cut off
    // below.
    if (!folder_icon || !folder_icon->item().target_path.startsWith(QLatin1String("virtual://")))
        return false;
    const std::optional<qint64> folder_id =
        ui::desktop::parse_item_id(QStringView(folder_icon->item().target_path).mid(int(qstrlen("virtual://"))));
    if (!folder_id)
        return false;
    return _move_icons_into_virtual_folder(dragged_icons, *folder_id, folder_icon->item().name);
}
