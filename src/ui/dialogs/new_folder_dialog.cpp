#include "ui/dialogs/new_folder_dialog.h"

#include "core/i18n.h"
#include "ui/dialogs/add_dialog_look.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

NewFolderDialog::NewFolderDialog(QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    setWindowTitle(core::t(QStringLiteral("new_folder.title"), QStringLiteral("New Virtual Folder")));
    setMinimumWidth(360);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(core::t(QStringLiteral("new_folder.name"), QStringLiteral("Folder name:")), this));
    m_name = new QLineEdit(this);
    layout->addWidget(m_name);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("addDialogError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->hide();
    layout->addWidget(m_error);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &NewFolderDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &NewFolderDialog::reject);
    layout->addWidget(buttons);
    apply_add_dialog_look(this);
}

QString NewFolderDialog::get_name() const
{
    return m_name->text().trimmed();
}

void NewFolderDialog::accept()
{
    if (get_name().isEmpty()) {
        m_error->setText(core::t(QStringLiteral("new_folder.name_required"), QStringLiteral("Please enter a name.")));
        m_error->show();
        return;
    }
    QDialog::accept();
}

} // namespace kestrune::ui::dialogs
