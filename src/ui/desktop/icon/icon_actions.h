#pragma once

// What an icon asks of the canvas for itself: a reload after a change, the
// Save-As watch after a launch, the relink of a missing target, the
// uninstalled-program dialog, deleting the folder it stands for, the undo
// entry of a rename, the workspace shown, the shared image cache and the
// stored facts of its item (IconRecords). The icon keeps no pointer to the
// canvas: the canvas is its parent widget, and the icon finds this among the
// services it provides (DraggableDesktopIcon::actions(), icon_services.h).
// An icon whose parent does not offer it (no parent, a detached icon during
// a reload, a plain widget in a test) skips every step that needs the
// canvas and goes on with the rest.

#include "base/models.h"
#include "ui/desktop/icon/relink_options.h"

#include <QString>

#include <optional>

namespace kestrune::ui::desktop {

class IconPixmapCache;
class IconRecords;

class IconActions
{
public:
    virtual ~IconActions() = default;

    virtual const kestrune::core::Workspace &active_workspace() const = 0;
    // The images shared by every icon of the canvas; null for none.
    virtual IconPixmapCache *_icon_pixmap_cache() = 0;
    virtual IconRecords &icon_records() = 0;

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
    IconActions() = default;
    IconActions(const IconActions &) = default;
    IconActions &operator=(const IconActions &) = default;
};

} // namespace kestrune::ui::desktop
