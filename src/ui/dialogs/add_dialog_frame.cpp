#include "ui/dialogs/add_dialog_frame.h"

#include "ui/dialogs/add_dialog_look.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

QVBoxLayout *begin_add_dialog(QDialog *dialog, const QString &title, int min_width)
{
    dialog->setModal(true);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(min_width);
    return new QVBoxLayout(dialog);
}

QLabel *end_add_dialog(QDialog *dialog, QVBoxLayout *layout)
{
    auto *error = new QLabel(dialog);
    // The look draws this name in the warning colour.
    error->setObjectName(QStringLiteral("addDialogError"));
    // An error may repeat what the user typed: shown as typed, never as markup.
    error->setTextFormat(Qt::PlainText);
    error->hide();
    layout->addWidget(error);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // accept() is virtual: the dialog's own check runs before it closes.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    apply_add_dialog_look(dialog);
    return error;
}

} // namespace kestrune::ui::dialogs
