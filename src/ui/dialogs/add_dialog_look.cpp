/*
 * Dresses a dialog in one shared style sheet, passed through the theme's recolouring as it is
 * applied, and then gives it the common window theme. In the sheet the default button's rule
 * follows the hover rule; both are equally specific, so the later one wins and the default button
 * stays blue under the mouse.
 */
#include "ui/dialogs/add_dialog_look.h"

#include "ui/common.h"
#include "ui/styles/palette.h"

#include <QString>
#include <QWidget>

namespace kestrune::ui::dialogs {

namespace {

// Written for the dark base look; the active theme recolours it.
const QString kAddDialogSheet = QStringLiteral(
    "QDialog { background-color: #161A24; }"
    " QLabel { color: #F3F4F6; background: transparent; font-size: 13px; }"
    " QLabel#addDialogError { color: #F87171; font-size: 12px; }"
    " QLineEdit, QComboBox { background-color: #1F2430; color: #E5E7EB; border: 1px solid #2D3340;"
    " border-radius: 6px; padding: 5px 8px; font-size: 13px; }"
    " QLineEdit:focus, QComboBox:focus { border: 1px solid #2563EB; }"
    " QCheckBox { color: #E5E7EB; font-size: 13px; spacing: 8px; }"
    " QPushButton { background-color: #2A3040; color: #F3F4F6; border: 1px solid #3B4252;"
    " border-radius: 6px; padding: 6px 18px; font-size: 13px; }"
    " QPushButton:hover { background-color: #343B4D; }"
    " QPushButton:default { background-color: #2563EB; border: 1px solid #2563EB; }");

} // namespace

void apply_add_dialog_look(QWidget *dialog)
{
    // A sheet set on the dialog also reaches its child widgets, so they need none of their own.
    dialog->setStyleSheet(styles::theme_qss(kAddDialogSheet));
    apply_window_theme(dialog);
}

} // namespace kestrune::ui::dialogs
