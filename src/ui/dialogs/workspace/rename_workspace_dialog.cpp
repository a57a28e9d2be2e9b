/*
 * Opens the shared workspace editor on an existing workspace. The stored values are normalised
 * into a starting state, joined with the dialog's texts and handed to the base constructor, while
 * the name is also kept as it was given. The constructor with separate arguments packs them into a
 * record and delegates, so both ways of opening share one path.
 */
#include "ui/dialogs/workspace/rename_workspace_dialog.h"

#include "ui/dialogs/workspace/workspace_catalog.h"
#include "ui/icons/icons.h"

namespace kestrune::ui::dialogs {

namespace {

WorkspaceEditorSetup edit_workspace_setup(const WorkspaceEditValues &values)
{
    WorkspaceEditorSetup setup;
    setup.window_title = QStringLiteral("Edit Workspace - ") + values.current_name;
    // The name may come from someone else's exported file: it is text, not
    // markup, inside the bold header.
    setup.header_markup = QStringLiteral("<b>Edit Workspace - %1</b>").arg(values.current_name.toHtmlEscaped());
    // The name goes on here as stored; an escaped copy would carry HTML entities into the text to
    // be edited.
    setup.initial_name = values.current_name;
    setup.pill_text = values.current_name;
    setup.submit_text = QStringLiteral("Save Changes");
    setup.submit_icon = QStringLiteral("cloud_sync");
    setup.state = normalised_edit_state(values);
    return setup;
}

} // namespace

WorkspaceEditorState normalised_edit_state(const WorkspaceEditValues &values)
{
    WorkspaceEditorState state;
    state.icon = values.current_icon.isEmpty() ? QString(WORKSPACE_ICONS.front().icon_name)
                                               : map_icon_key(values.current_icon);
    // Only the leading "#" is checked: "3B82F6" is replaced by the first catalogue colour, while
    // "#12" is kept as it is.
    state.color = !values.current_color.isEmpty() && values.current_color.startsWith(QLatin1Char('#'))
                      ? values.current_color
                      : QString(WORKSPACE_COLORS.front().hex_code);
    // Only emptiness is tested, so any other kind goes on unchanged.
    state.wallpaper_type =
        values.current_wallpaper_type.isEmpty() ? QString(kWallpaperTypeColor) : values.current_wallpaper_type;
    state.wallpaper_value = values.current_wallpaper_value.isEmpty() ? QString(WORKSPACE_BACKGROUNDS.front().hex_code)
                                                                     : values.current_wallpaper_value;
    // The stored record holds no name for its background, hence the fixed label.
    state.bg_label = QStringLiteral("Current Background");
    return state;
}

RenameWorkspaceDialog::RenameWorkspaceDialog(const WorkspaceEditValues &values, QWidget *parent)
    : WorkspaceEditorBase(parent, edit_workspace_setup(values))
    , m_current_name(values.current_name)
{
}

// The parent comes before the wallpaper arguments here, whereas the record is filled in the order
// of its fields.
RenameWorkspaceDialog::RenameWorkspaceDialog(const QString &current_name, const QString &current_icon,
                                             const QString &current_color, QWidget *parent,
                                             const QString &current_wallpaper_type,
                                             const QString &current_wallpaper_value)
    : RenameWorkspaceDialog(WorkspaceEditValues{current_name, current_icon, current_color, current_wallpaper_type,
                                                current_wallpaper_value},
                            parent)
{
}

} // namespace kestrune::ui::dialogs
