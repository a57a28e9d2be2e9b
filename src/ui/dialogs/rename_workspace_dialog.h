#pragma once

// RenameWorkspaceDialog: the new-workspace dialog filled in with a stored
// workspace's name, icon, accent colour and background, for editing it. The
// caller fills `taken_names` without the workspace's own name, so only a
// clash with another workspace is refused.

#include "ui/dialogs/new_workspace_dialog.h"

namespace kestrune::ui::dialogs {

class RenameWorkspaceDialog : public NewWorkspaceDialog
{
    Q_OBJECT

public:
    RenameWorkspaceDialog(const QString &current_name, const QString &current_icon, const QString &current_color,
                          QWidget *parent = nullptr, const QString &current_wallpaper_type = QString(),
                          const QString &current_wallpaper_value = QString());
};

} // namespace kestrune::ui::dialogs
