#pragma once

// The shared look of the small add dialogs the canvas opens (new folder,
// new workspace, website shortcut, background): one dark sheet, recoloured
// for the active theme, and the common window set-up.

class QWidget;

namespace kestrune::ui::dialogs {

// Call once from the dialog's constructor, after its widgets exist. An
// error label named "addDialogError" is drawn in the warning colour.
void apply_add_dialog_look(QWidget *dialog);

} // namespace kestrune::ui::dialogs
