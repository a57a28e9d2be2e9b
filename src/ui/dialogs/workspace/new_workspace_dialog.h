#pragma once

// NewWorkspaceDialog: describes a new workspace (name, accent colour, icon
// and background) with a live preview. It accepts only a name that is not
// blank and not already in use; the caller creates the workspace from
// get_result().

#include "ui/dialogs/workspace/workspace_editor.h"

namespace kestrune::ui::dialogs {

using NewWorkspaceResult = WorkspaceEditorResult;

class NewWorkspaceDialog : public WorkspaceEditorBase
{
    Q_OBJECT

public:
    explicit NewWorkspaceDialog(QWidget *parent = nullptr);

    QPushButton *btn_create() const { return submit_button(); }
};

} // namespace kestrune::ui::dialogs
