#pragma once

// The frame the small ask-and-accept dialogs share (new folder, new
// workspace, website shortcut): a modal window with a column of fields,
// then a hidden error line, then OK and Cancel, in the add-dialog look.
// The dialog builds its own fields between the two calls.

class QDialog;
class QLabel;
class QString;
class QVBoxLayout;

namespace kestrune::ui::dialogs {

// Makes the dialog modal with this title and least width and hands back
// the column its fields go into.
QVBoxLayout *begin_add_dialog(QDialog *dialog, const QString &title, int min_width);

// Closes the column: the error line (hidden until the dialog shows it),
// OK wired to the dialog's accept() and Cancel to its reject(), and the
// look. Call once, after the fields; hands back the error line.
QLabel *end_add_dialog(QDialog *dialog, QVBoxLayout *layout);

} // namespace kestrune::ui::dialogs
