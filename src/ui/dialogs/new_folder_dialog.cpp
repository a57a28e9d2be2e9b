#include "ui/dialogs/new_folder_dialog.h"

#include "core/i18n.h"
#include "ui/dialogs/add_dialog_frame.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

NewFolderDialog::NewFolderDialog(QWidget *parent)
    : QDialog(parent)
{
    QVBoxLayout *layout =
        begin_add_dialog(this, core::t(QStringLiteral("new_folder.title"), QStringLiteral("New Virtual Folder")), 360);
    layout->addWidget(new QLabel(core::t(QStringLiteral("new_folder.name"), QStringLiteral("Folder name:")), this));
    m_name = new QLineEdit(this);
    layout->addWidget(m_name);
    m_error = end_add_dialog(this, layout);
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
