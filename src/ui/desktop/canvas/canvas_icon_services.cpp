// The canvas's icon services: each call goes to the part that does the
// work. The icons never see the engine, the database, the target watcher
// or the dock: the records and the dock's drop target stand between.

#include "ui/desktop/canvas/canvas_icon_services.h"

#include "ui/desktop/canvas/items/dock_drop_target.h"
#include "ui/desktop/canvas/items/engine_icon_records.h"
#include "ui/desktop/canvas/shared/fence_canvas.h"
#include "ui/desktop/canvas/items/icon_drop_targets.h"
#include "ui/desktop/canvas/items/icon_layer.h"
#include "ui/desktop/canvas/items/icon_pool.h"
#include "ui/desktop/canvas/editing/item_removal.h"
#include "ui/desktop/canvas/adding/new_file_prompt.h"
#include "ui/desktop/canvas/adding/outside_items.h"
#include "ui/desktop/canvas/editing/workspace_undo.h"
#include "ui/desktop/canvas/shared/canvas_file_changes.h"

namespace kestrune::ui::desktop {

// Copying the wiring copies its references, not the parts behind them. References cannot be bound
// anew, so these services talk to the same parts for their whole life.
CanvasIconServices::CanvasIconServices(Wiring wiring) : m_wiring(wiring) {}

// Defaulted here and not in the header, where EngineIconRecords is only declared: the unique_ptr
// needs the complete type to delete it.
CanvasIconServices::~CanvasIconServices() = default;

QList<DraggableDesktopIcon *> CanvasIconServices::get_selected_icons() const
{
    return m_wiring.layer.selected_icons();
}

// The ids and the count come from the pool, while get_selected_icons asks the layer for widgets.
// To learn how many items are selected, use selected_item_count, not the length of the widget
// list: in a workspace past the widget bound some items have no widget.
QList<qint64> CanvasIconServices::get_selected_item_ids() const
{
    return m_wiring.icons.selected_ids();
}

qsizetype CanvasIconServices::selected_item_count() const
{
    return m_wiring.icons.selected_count();
}

void CanvasIconServices::_icon_selection_changed(const DraggableDesktopIcon &icon)
{
    m_wiring.layer.note_selected(icon);
}

DraggableDesktopIcon *CanvasIconServices::take_icon_for_item(qint64 item_id)
{
    return m_wiring.icons.take_for(item_id);
}

void CanvasIconServices::deselect_all_icons(DraggableDesktopIcon *except_icon)
{
    m_wiring.layer.deselect_all(except_icon);
}

void CanvasIconServices::select_all_icons()
{
    m_wiring.layer.select_all();
}

void CanvasIconServices::delete_selected_icons()
{
    m_wiring.removal.delete_selected_icons();
}

// Raising a child widget puts it over all its siblings, so an icon that raises itself also covers
// the fences until the canvas puts the layers back in order.
void CanvasIconServices::_restack_canvas_layers()
{
    m_wiring.canvas._restack_canvas_layers();
}

void CanvasIconServices::highlight_fence_drop_target(const QPoint &pos,
                                                     const QList<DraggableDesktopIcon *> &dragged_icons)
{
    m_wiring.drop_targets.highlight_fence_drop_target(pos, dragged_icons);
}

void CanvasIconServices::clear_fence_drop_highlights()
{
    m_wiring.drop_targets.clear_fence_drop_highlights();
}

// The point is in screen coordinates, since the dock is a window of its own. Dock and workspace id
// are both read at each call, so a dock dropped or a workspace switched during the session is
// taken into account.
std::optional<qint64> CanvasIconServices::dock_drop_target_at(const QPoint &global)
{
    return point_dock_drop_target(m_wiring.canvas.dock(), global, m_wiring.workspace.id);
}

void CanvasIconServices::clear_dock_drop_target()
{
    // The namespace is needed: inside this method the bare name finds the member, which takes no
    // argument, and the call would not compile.
    desktop::clear_dock_drop_target(m_wiring.canvas.dock());
}

int CanvasIconServices::copy_icons_to_workspace(const QList<DraggableDesktopIcon *> &icons, qint64 target_workspace_id)
{
    return m_wiring.outside_items.copy_icons_to_workspace(icons, target_workspace_id);
}

bool CanvasIconServices::try_drop_icons_into_virtual_folder(const QList<DraggableDesktopIcon *> &dragged_icons,
                                                            DraggableDesktopIcon *primary_icon)
{
    return m_wiring.drop_targets.try_drop_icons_into_virtual_folder(dragged_icons, primary_icon);
}

void CanvasIconServices::adjust_icon_if_overlapping(DraggableDesktopIcon *moved_icon)
{
    m_wiring.drop_targets.adjust_icon_if_overlapping(moved_icon);
}

void CanvasIconServices::_record_move_undo(const QList<std::tuple<qint64, int, int>> &moved_entries)
{
    m_wiring.undo._record_move_undo(moved_entries);
}

// A reference to the wired workspace, not a copy. A caller that needs the values from before a
// switch must copy them first.
const core::Workspace &CanvasIconServices::active_workspace() const
{
    return m_wiring.workspace;
}

// Never null, as it is the address of a wired reference. The cache belongs to someone else, so
// callers must not delete it.
IconPixmapCache *CanvasIconServices::_icon_pixmap_cache()
{
    return &m_wiring.cache;
}

IconRecords &CanvasIconServices::icon_records()
{
    // The engine and database are read once, at the first call, and later calls return the same
    // object. A call made before the engine exists would therefore fix that early value for good.
    if (!m_records) {
        CanvasFileChanges &changes = m_wiring.changes;
        // The lambda asks for the target sync each time it runs, so a later one is picked up. It
        // holds the file changes by reference, which is valid because they outlive these services.
        m_records = std::make_unique<EngineIconRecords>(m_wiring.canvas.engine(), m_wiring.canvas.db(),
                                                        [&changes] { return changes.target_sync(); });
    }
    return *m_records;
}

void CanvasIconServices::load_workspace_icons(bool sync_watcher)
{
    m_wiring.canvas.load_workspace_icons(sync_watcher);
}

// The workspace comes from the caller and is not filled in from the active one, unlike in
// dock_drop_target_at.
void CanvasIconServices::watch_source_folder_for_save_as(const QString &folder, qint64 workspace_id,
                                                         const QString &original_filename,
                                                         std::optional<qint64> virtual_folder_id)
{
    m_wiring.new_file_prompt.watch_source_folder_for_save_as(folder, workspace_id, original_filename,
                                                             virtual_folder_id);
}

void CanvasIconServices::handle_uninstalled_app_click(const core::DesktopItem &item)
{
    m_wiring.changes.handle_uninstalled_app_click(item);
}

bool CanvasIconServices::locate_and_relink_path(const QString &old_path, const RelinkOptions &options)
{
    return m_wiring.changes.locate_and_relink_path(old_path, options);
}

bool CanvasIconServices::delete_virtual_folder_with_confirm(qint64 folder_id, const QString &folder_name)
{
    return m_wiring.removal.delete_virtual_folder_with_confirm(folder_id, folder_name);
}

// Both ids are optional numbers and both names are strings, so swapped arguments still compile:
// the item's id goes first, the virtual folder's last, the old name before the new.
void CanvasIconServices::_record_rename_undo(std::optional<qint64> item_id, const QString &old_name,
                                             const QString &new_name, std::optional<qint64> vf_id)
{
    m_wiring.undo._record_rename_undo(item_id, old_name, new_name, vf_id);
}

} // namespace kestrune::ui::desktop
