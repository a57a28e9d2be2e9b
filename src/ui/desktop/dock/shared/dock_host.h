#pragma once

// What the dock asks of the desktop it floats over: the few calls its
// menu, its drops and its desktop toggles make. The canvas implements it;
// the dock never sees the canvas's own header, so a change there does not
// reach the dock's files. Everything else goes the other way, through the
// dock's signals.

#include "base/models.h"
#include "ui/desktop/toast_options.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrune::ui {

class DockHost
{
public:
    virtual ~DockHost() = default;

    // ---- drops onto a workspace button ---------------------------------
    // Whether the entry of a fence was copied into the workspace.
    virtual bool copy_file_record_to_workspace(const kestrune::core::FileRecord &file_record,
                                               qint64 target_workspace_id) = 0;
    // The items made for the paths (files dropped from outside).
    virtual QList<kestrune::core::DesktopItem> add_external_items_to_workspace(qint64 workspace_id,
                                                                             const QStringList &target_paths,
                                                                             bool skip_dna_check = false) = 0;
    virtual void show_toast(const QString &title, const QString &message,
                            const kestrune::ui::desktop::ShowToastOptions &options = {}) = 0;

    // ---- the menu's restart entry ----------------------------------------
    virtual void restart_application() = 0;

    // ---- the desktop toggles and the Win+D key ----------------------------
    virtual void switch_to_native_desktop() = 0;
    virtual void switch_to_virtual_desktop(std::optional<qint64> target_workspace_id = std::nullopt) = 0;
    virtual void _on_wind_hotkey_detected() = 0;
};

} // namespace kestrune::ui
