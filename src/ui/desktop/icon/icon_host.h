#pragma once

// What a desktop icon asks of the canvas that holds it. The icon keeps no
// pointer to the canvas: the canvas is its parent widget, and the icon finds
// this interface there (`DraggableDesktopIcon::host()`). An icon whose
// parent does not offer it (no parent, a detached icon during a reload, a
// plain widget in a test) skips every step that needs the canvas and goes
// on with the rest. KestruneCanvas implements it; tests may give an icon a
// recording parent of their own.

#include "base/models.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <memory>
#include <optional>
#include <tuple>

namespace kestrune::core {
class DatabaseManager;
class TargetSyncService;
class VirtualEngine;
} // namespace kestrune::core

namespace kestrune::ui {
class KestruneDock;
} // namespace kestrune::ui

namespace kestrune::ui::desktop {

class DraggableDesktopIcon;
class IconPixmapCache;

// The hints of KestruneCanvas::locate_and_relink_path.
struct RelinkOptions
{
    std::optional<bool> is_folder_hint{};
    bool is_app_hint = false;
    std::optional<QString> expected_dna{};
    QString item_name{};
    std::optional<qint64> fallback_item_id{};
};

class IconHost
{
public:
    virtual ~IconHost() = default;

    // ---- fields ----------------------------------------------------------
    virtual kestrune::core::VirtualEngine *engine() const = 0;
    virtual const std::shared_ptr<kestrune::core::DatabaseManager> &db() const = 0;
    virtual kestrune::core::TargetSyncService *target_sync() const = 0;
    virtual kestrune::ui::KestruneDock *dock() const = 0;
    virtual const kestrune::core::Workspace &active_workspace() const = 0;
    // The images shared by every icon of the canvas; null for none.
    virtual IconPixmapCache *_icon_pixmap_cache() = 0;

    // ---- selection and layers --------------------------------------------
    virtual QList<DraggableDesktopIcon *> get_selected_icons() const = 0;
    virtual void deselect_all_icons(DraggableDesktopIcon *except_icon) = 0;
    virtual void select_all_icons() = 0;
    virtual void delete_selected_icons() = 0;
    virtual void _restack_canvas_layers() = 0;

    // ---- dragging and dropping -------------------------------------------
    virtual void highlight_fence_drop_target(const QPoint &pos, const QList<DraggableDesktopIcon *> &dragged_icons) = 0;
    virtual void clear_fence_drop_highlights() = 0;
    virtual int copy_icons_to_workspace(const QList<DraggableDesktopIcon *> &icons, qint64 target_workspace_id) = 0;
    virtual bool try_drop_icons_into_virtual_folder(const QList<DraggableDesktopIcon *> &dragged_icons,
                                                    DraggableDesktopIcon *primary_icon) = 0;
    virtual void adjust_icon_if_overlapping(DraggableDesktopIcon *moved_icon) = 0;
    // (item id, x at the press, y at the press) of every icon that moved.
    virtual void _record_move_undo(const QList<std::tuple<qint64, int, int>> &moved_entries) = 0;

    // ---- launching, relinking, removing, renaming --------------------------
    virtual void load_workspace_icons(bool sync_watcher) = 0;
    virtual void watch_source_folder_for_save_as(const QString &folder, qint64 workspace_id,
                                                 const QString &original_filename,
                                                 std::optional<qint64> virtual_folder_id) = 0;
    virtual void handle_uninstalled_app_click(const kestrune::core::DesktopItem &item) = 0;
    virtual bool locate_and_relink_path(const QString &old_path, const RelinkOptions &options) = 0;
    virtual bool delete_virtual_folder_with_confirm(qint64 folder_id, const QString &folder_name) = 0;
    virtual void _record_rename_undo(std::optional<qint64> item_id, const QString &old_name, const QString &new_name,
                                     std::optional<qint64> vf_id) = 0;

protected:
    IconHost() = default;
    IconHost(const IconHost &) = default;
    IconHost &operator=(const IconHost &) = default;
};

} // namespace kestrune::ui::desktop
