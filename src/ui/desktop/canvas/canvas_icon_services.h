#pragma once

// What the canvas's icons ask of it, answered by the parts that do the
// work: the icon layer (selection), the drop targets, the undo, the
// removals, the outside items (copies to another workspace), the new-file
// prompt (the Save-As watch) and the file changes (relinking, uninstalled
// programs). It also keeps the icons' stored facts (EngineIconRecords) and
// finds the dock button under a dragged icon. The canvas owns it and hands
// it to its icons as their IconServices; it sees only the parts it is
// given, never the canvas itself.

#include "ui/desktop/icon/icon_services.h"

#include <memory>

namespace kestrune::core {
struct Workspace;
} // namespace kestrune::core

namespace kestrune::ui::desktop {

class CanvasFileChanges;
class CanvasIconLayer;
class EngineIconRecords;
class FenceCanvas;
class IconDropTargets;
class IconPool;
class ItemRemoval;
class NewFilePrompt;
class OutsideItems;
class WorkspaceUndo;

class CanvasIconServices final : public IconServices
{
public:
    // Everything named here must outlive the services; none of it is
    // called before the canvas is made.
    struct Wiring
    {
        // The reload and the layers' order, the engine, database and dock.
        FenceCanvas &canvas;
        const core::Workspace &workspace;
        IconPixmapCache &cache;
        CanvasIconLayer &layer;
        IconPool &icons;
        ItemRemoval &removal;
        IconDropTargets &drop_targets;
        OutsideItems &outside_items;
        WorkspaceUndo &undo;
        NewFilePrompt &new_file_prompt;
        CanvasFileChanges &changes;
    };

    explicit CanvasIconServices(Wiring wiring);
    ~CanvasIconServices() override;
    CanvasIconServices(const CanvasIconServices &) = delete;
    CanvasIconServices &operator=(const CanvasIconServices &) = delete;

    // ---- IconSelection ----------------------------------------------------
    QList<DraggableDesktopIcon *> get_selected_icons() const override;
    QList<qint64> get_selected_item_ids() const override;
    qsizetype selected_item_count() const override;
    void _icon_selection_changed(const DraggableDesktopIcon &icon) override;
    DraggableDesktopIcon *take_icon_for_item(qint64 item_id) override;
    void deselect_all_icons(DraggableDesktopIcon *except_icon = nullptr) override;
    void select_all_icons() override;
    void delete_selected_icons() override;
    void _restack_canvas_layers() override;

    // ---- IconDrops -----------------------------------------------------------
    void highlight_fence_drop_target(const QPoint &pos, const QList<DraggableDesktopIcon *> &dragged_icons) override;
    void clear_fence_drop_highlights() override;
    std::optional<qint64> dock_drop_target_at(const QPoint &global) override;
    void clear_dock_drop_target() override;
    int copy_icons_to_workspace(const QList<DraggableDesktopIcon *> &icons, qint64 target_workspace_id) override;
    bool try_drop_icons_into_virtual_folder(const QList<DraggableDesktopIcon *> &dragged_icons,
                                            DraggableDesktopIcon *primary_icon) override;
    void adjust_icon_if_overlapping(DraggableDesktopIcon *moved_icon) override;
    void _record_move_undo(const QList<std::tuple<qint64, int, int>> &moved_entries) override;

    // ---- IconActions ---------------------------------------------------------
    const core::Workspace &active_workspace() const override;
    IconPixmapCache *_icon_pixmap_cache() override;
    IconRecords &icon_records() override;
    void load_workspace_icons(bool sync_watcher = true) override;
    void watch_source_folder_for_save_as(const QString &folder, qint64 workspace_id, const QString &original_filename,
                                         std::optional<qint64> virtual_folder_id = std::nullopt) override;
    void handle_uninstalled_app_click(const core::DesktopItem &item) override;
    bool locate_and_relink_path(const QString &old_path, const RelinkOptions &options = {}) override;
    bool delete_virtual_folder_with_confirm(qint64 folder_id, const QString &folder_name = QString()) override;
    void _record_rename_undo(std::optional<qint64> item_id, const QString &old_name, const QString &new_name,
                             std::optional<qint64> vf_id = std::nullopt) override;

private:
    Wiring m_wiring;
    // Made on first use: the engine is not there when the canvas is built.
    std::unique_ptr<EngineIconRecords> m_records;
};

} // namespace kestrune::ui::desktop
