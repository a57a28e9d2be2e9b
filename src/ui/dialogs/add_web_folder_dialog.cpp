/*
 * Builds a two-field form between the shared dialog frame's opening and closing calls, and turns
 * what was typed into a name and a complete address. Both the check on accepting and the data
 * handed out go through complete_address, so they agree on what counts as empty.
 */
#include "ui/dialogs/add_web_folder_dialog.h"

#include "core/i18n.h"
#include "ui/dialogs/add_dialog_frame.h"
#include "core/web_icons.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

AddWebFolderDialog::AddWebFolderDialog(QWidget *parent)
    : QDialog(parent)
{
    QVBoxLayout *layout =
        begin_add_dialog(this, core::t(QStringLiteral("add_web.title"), QStringLiteral("Add Website Shortcut")), 420);
    auto *form = new QFormLayout;
    m_address = new QLineEdit(this);
    m_address->setPlaceholderText(QStringLiteral("https://"));
    m_name = new QLineEdit(this);
    form->addRow(core::t(QStringLiteral("add_web.address"), QStringLiteral("Address:")), m_address);
    form->addRow(core::t(QStringLiteral("add_web.name"), QStringLiteral("Name:")), m_name);
    layout->addLayout(form);
    m_error = end_add_dialog(this, layout);
}

QString AddWebFolderDialog::complete_address(const QString &typed)
{
    // Blank input comes back empty, without a scheme, which is how accept recognises a missing
    // address.
    const QString address = typed.trimmed();
    if (address.isEmpty())
        return address;
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://"), QLatin1String("ftp://")}) {
        if (address.startsWith(scheme))
            return address;
    }
    return QStringLiteral("https://") + address;
}

std::pair<QString, QString> AddWebFolderDialog::get_data() const
{
    return {m_name->text().trimmed(), complete_address(m_address->text())};
}

void AddWebFolderDialog::accept()
{
    const QString address = complete_address(m_address->text());
    if (address.isEmpty()) {
        m_error->setText(core::t(QStringLiteral("add_web.address_required"), QStringLiteral("Please enter an address.")));
        m_error->show();
        return;
    }
    // Only a blank name is filled in. When no title can be suggested the address itself becomes
    // the name.
    if (m_name->text().trimmed().isEmpty()) {
        const QString title = core::suggest_title_from_url(address);
        m_name->setText(title.isEmpty() ? address : title);
    }
    QDialog::accept();
}

} // namespace kestrune::ui::dialogs
