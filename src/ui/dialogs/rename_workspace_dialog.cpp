#include "ui/dialogs/rename_workspace_dialog.h"

#include "core/i18n.h"

#include <QComboBox>
#include <QLineEdit>

namespace kestrune::ui::dialogs {

RenameWorkspaceDialog::RenameWorkspaceDialog(const QString &current_name, const QString &current_icon,
                                             const QString &current_color, QWidget *parent,
                                             const QString &current_wallpaper_type,
                                             const QString &current_wallpaper_value)
    : NewWorkspaceDialog(parent)
{
    setWindowTitle(core::t(QStringLiteral("rename_workspace.title"), QStringLiteral("Edit Workspace")));
    name_edit()->setText(current_name);
    icon_edit()->setText(current_icon);
    color_edit()->setText(current_color);
    // A background type the dialog does not offer stays unchosen: the
    // result then leaves the background as it is.
    const int type_index = wallpaper_type_box()->findText(current_wallpaper_type);
    if (!current_wallpaper_type.isEmpty() && type_index > 0) {
        wallpaper_type_box()->setCurrentIndex(type_index);
        wallpaper_value_edit()->setText(current_wallpaper_value);
    }
}

} // namespace kestrune::ui::dialogs
