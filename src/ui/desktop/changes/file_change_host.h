#pragma once

// What the file-change notifier needs of the canvas: the state that tells
// whether a toast would be seen, the toast itself, and the canvas
// operations that change notices and their actions call. The canvas's file
// changes (canvas_file_changes.h) implement it; tests put a recording host
// in its place, and a notifier
// without a host still stores, logs and counts every change.

#include "base/models.h"
#include "ui/desktop/toast_options.h"
#include "ui/desktop/icon/relink_options.h"

#include <QString>

#include <optional>

class QWidget;

namespace kestrune::ui::desktop {

class FileChangeHost
{
public:
    virtual ~FileChangeHost() = default;

    // The canvas widget: its visibility counts for the visibility test and
    // its lifetime bounds the notifier's use of this host.
    virtual QWidget *file_change_widget() = 0;
    // Whether the dock shows the virtual desktop; nothing while there is no
    // dock yet.
    virtual std::optional<bool> dock_shows_virtual_desktop() const = 0;
    virtual bool _virtual_desktop_active() const = 0;
    virtual bool _is_minimized_to_tray() const = 0;

    virtual void show_toast(const QString &title, const QString &message, const ShowToastOptions &options = {}) = 0;
    virtual bool dismiss_toast_for_event(qint64 event_id = 0, const QString &target_path = QString()) = 0;
    virtual void load_workspace_icons(bool sync_watcher = true) = 0;
    virtual void switch_and_flash_item(const QString &target_path, const QString &workspace_name = QString(),
                                       const QString &vf_name = QString()) = 0;
    virtual bool locate_and_relink_path(const QString &old_path, const RelinkOptions &options = {}) = 0;
    virtual int relink_missing_to_candidate(const QString &old_path, const QString &new_path) = 0;
    virtual std::optional<core::DesktopItem> add_external_item_to_workspace(qint64 workspace_id,
                                                                          const QString &target_path,
                                                                          bool skip_dna_check = false) = 0;
    virtual const core::Workspace &active_workspace() const = 0;
    // Shows the file selected in its folder; opens the trash.
    virtual void reveal_in_explorer(const QString &path) = 0;
    virtual void open_recycle_bin() = 0;
    virtual void open_file_changes_popover() = 0;
};

} // namespace kestrune::ui::desktop
