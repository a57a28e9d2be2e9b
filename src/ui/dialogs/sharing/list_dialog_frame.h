#pragma once

// The frame the small list windows of backups and sharing share: a modal
// dark window with a plain-text intro above whatever the caller lays out.

class QDialog;
class QString;
class QVBoxLayout;

namespace kestrune::ui::dialogs {

// Titles and styles the dialog and returns its layout holding the intro,
// shown as plain text since it may carry a file name from outside.
QVBoxLayout *frame_list_dialog(QDialog *dialog, const QString &title, const QString &intro);

} // namespace kestrune::ui::dialogs
