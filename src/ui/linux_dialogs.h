#pragma once

// Dialogs on the Linux desktop. Without a desktop environment's platform
// theme Qt gives every widget its light default palette, and a dialog
// opened from the dock is centred over the dock's strip at the top of the
// screen. Under the linux profile the dialog polish (common_polish.cpp)
// settles each dialog as it is shown: a dialog with no sheet of its own
// (file pickers and the like) takes the active theme's dark palette, and a
// dialog nothing else placed opens centred on the screen that shows the
// canvas.

#include <QAnyStringView>
#include <QString>

class QComboBox;
class QDialog;
class QFileDialog;
class QPalette;
class QRect;
class QScreen;
class QSize;
class QTimer;
class QWidget;

namespace kestrune::ui {

// The screen of the first visible canvas window, else the primary screen;
// null only without any screen.
QScreen *canvas_screen();

// A window of `size` centred on `available` and kept inside it where it
// fits (its top-left corner never leaves the area).
QRect _centred_on(const QSize &size, const QRect &available);

// The dark base colours of the program's sheets through `theme` (the
// active one when empty), every colour opaque.
QPalette dialog_palette(QAnyStringView theme = {});

// The sheet of Qt's own file dialog through `theme` (the active one when
// empty): its labels, buttons, fields, lists and column headings in the
// palette's opaque colours, so a parent's sheet (the dock's transparent
// one, say) does not reach them.
QString file_dialog_sheet(QAnyStringView theme = {});

// What the polish does at a file dialog's show, under every profile (a
// native dialog is never shown as a widget): the sheet and palette above,
// a first size that holds the details view's columns, and columns that
// widen to their names, sizes, types and dates whenever a folder is read
// (never narrower than the user made them).
void settle_file_dialog(QFileDialog *dialog);

// Part of the settling: the details view's columns as wide as the rows
// read so far need, the names as far as the other columns stay in view,
// and the places beside it as wide as their names. With `may_grow` the
// dialog widens by what its columns then lack, where the screen has room;
// true when it did. Nothing grows while the details view is hidden.
bool fit_file_dialog_columns(QFileDialog *dialog, bool may_grow);
// Starts `fit` whenever the dialog changes its size or its details view
// comes to show.
void refit_file_dialog_on_resize(QFileDialog *dialog, QTimer *fit);

// Part of the settling: in a right-to-left window the folder box's paths
// read left to right (in the box and in its list), the file-type box's
// types and the views' names, sizes, types and dates each in their own
// direction.
void keep_file_dialog_texts_whole(QFileDialog *dialog);

// The path the folder box shows, cut in the middle to its room and, right
// to left, isolated to read left to right.
QString shown_path_of(const QComboBox *box);

// The width a title bar needs beside its text: the window manager's icon
// and buttons.
inline constexpr int kTitleBarAllowance = 140;

// Widens a dialog to show `title` whole in its title bar (the system's
// title font, bold), where the screen has room.
void fit_dialog_title(QDialog *dialog);

// What the polish does at a dialog window's show under the linux profile;
// nothing under the others or for a widget that is no window.
void settle_linux_dialog(QDialog *dialog);

// Centres `window` on canvas_screen() again after it changed its size, when
// settle_linux_dialog placed it.
void recentre_settled_dialog(QWidget *window);

} // namespace kestrune::ui
