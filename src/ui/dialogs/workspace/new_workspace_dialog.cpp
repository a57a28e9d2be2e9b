/*
 * Supplies the texts and starting choices with which the shared workspace editor opens for a new
 * workspace; the constructor only passes them to the base class.
 */
#include "ui/dialogs/workspace/new_workspace_dialog.h"

#include "ui/dialogs/workspace/workspace_catalog.h"

namespace kestrune::ui::dialogs {

namespace {

WorkspaceEditorSetup new_workspace_setup()
{
    WorkspaceEditorSetup setup;
    setup.window_title = QStringLiteral("New Virtual Workspace");
    setup.header_markup = QStringLiteral("<b>Create New Virtual Workspace</b>");
    setup.placeholder = QStringLiteral("e.g. AI Research, Work, Projects, Gaming...");
    setup.pill_text = QStringLiteral("New Workspace");
    setup.submit_text = QStringLiteral("Create Workspace");
    setup.submit_icon = QStringLiteral("add");
    // The values follow the field order of the state. The defaults are the first catalogue
    // entries, so those lists must not be empty, and reordering them changes what a new workspace
    // starts with.
    setup.state = {QString(WORKSPACE_ICONS.front().icon_name), QString(WORKSPACE_COLORS.front().hex_code),
                   QString(kWallpaperTypeColor), QString(WORKSPACE_BACKGROUNDS.front().hex_code),
                   QString(WORKSPACE_BACKGROUNDS.front().name)};
    return setup;
}

} // namespace

NewWorkspaceDialog::NewWorkspaceDialog(QWidget *parent)
    : WorkspaceEditorBase(parent, new_workspace_setup())
{
}

} // namespace kestrune::ui::dialogs
