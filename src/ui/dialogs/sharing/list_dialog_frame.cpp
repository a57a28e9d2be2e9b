/*
 * Sets up a dialog's window properties, sheet and top-level layout in one call, and hands the
 * layout back open so the caller's widgets stack under the intro.
 */
#include "ui/dialogs/sharing/list_dialog_frame.h"

#include <QDialog>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

// Set on the dialog, these rules also reach children added later, such as the caller's
// QListWidget.
const QString kSheet = QStringLiteral(
    "QDialog { background-color: #1E1E28; }"
    " QLabel { color: #F3F4F6; font-size: 13px; background: transparent; }"
    " QListWidget { background-color: #141622; color: #F3F4F6; border: 1px solid #374151; border-radius: 6px; }");

} // namespace

QVBoxLayout *frame_list_dialog(QDialog *dialog, const QString &title, const QString &intro)
{
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setMinimumWidth(420);
    dialog->setStyleSheet(kSheet);
    // Built on the dialog, this becomes its top-level layout, so the dialog must not have one yet.
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 18, 20, 14);
    auto *label = new QLabel(intro, dialog);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    return layout;
}

} // namespace kestrune::ui::dialogs
