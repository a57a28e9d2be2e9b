#pragma once

// RenameWorkspaceDialog: the workspace editor opened on a stored workspace
// to change its name, icon, accent colour and background. The caller fills
// `taken_names` without the workspace's own name, so keeping the name or
// changing only its letter case is accepted.

#include "ui/dialogs/workspace/workspace_editor.h"

namespace kestrune::ui::dialogs {

// A stored workspace record as the edit dialog opens with it.
struct WorkspaceEditValues
{
    QString current_name;
    QString current_icon = QStringLiteral("desktop_layers");
    QString current_color = QStringLiteral("#3B82F6");
    QString current_wallpaper_type = QStringLiteral("COLOR");
    QString current_wallpaper_value = QStringLiteral("#0D0F18");
};

// The stored values as the editor starts from them: an empty icon is the
// first icon, any other is mapped to a glyph key; a colour without "#" is
// the default accent; an empty background kind or value takes its default.
WorkspaceEditorState normalised_edit_state(const WorkspaceEditValues &values);

class RenameWorkspaceDialog : public WorkspaceEditorBase
{
    Q_OBJECT

public:
    RenameWorkspaceDialog(const WorkspaceEditValues &values, QWidget *parent = nullptr);
    RenameWorkspaceDialog(const QString &current_name, const QString &current_icon = QStringLiteral("desktop_layers"),
                          const QString &current_color = QStringLiteral("#3B82F6"), QWidget *parent = nullptr,
                          const QString &current_wallpaper_type = QStringLiteral("COLOR"),
                          const QString &current_wallpaper_value = QStringLiteral("#0D0F18"));

    const QString &current_name() const { return m_current_name; }
    QPushButton *btn_save() const { return submit_button(); }

private:
    QString m_current_name;
};

} // namespace kestrune::ui::dialogs
