#include "ui/dialogs/new_workspace_dialog.h"

#include "core/i18n.h"
#include "ui/dialogs/add_dialog_frame.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

NewWorkspaceDialog::NewWorkspaceDialog(QWidget *parent)
    : QDialog(parent)
{
    QVBoxLayout *layout =
        begin_add_dialog(this, core::t(QStringLiteral("new_workspace.title"), QStringLiteral("New Workspace")), 400);
    auto *form = new QFormLayout;
    m_name = new QLineEdit(this);
    // No icon chosen leaves the icon to the caller's default.
    m_icon = new QLineEdit(this);
    m_color = new QLineEdit(QStringLiteral("#4A90E2"), this);
    // The first entry leaves the background to the caller's default.
    m_wallpaper_type = new QComboBox(this);
    m_wallpaper_type->addItems({QString(), QStringLiteral("COLOR"), QStringLiteral("IMAGE")});
    m_wallpaper_value = new QLineEdit(this);
    form->addRow(core::t(QStringLiteral("new_workspace.name"), QStringLiteral("Name:")), m_name);
    form->addRow(core::t(QStringLiteral("new_workspace.icon"), QStringLiteral("Icon:")), m_icon);
    form->addRow(core::t(QStringLiteral("new_workspace.color"), QStringLiteral("Colour:")), m_color);
    form->addRow(core::t(QStringLiteral("new_workspace.background"), QStringLiteral("Background:")),
                 m_wallpaper_type);
    form->addRow(QString(), m_wallpaper_value);
    layout->addLayout(form);
    // The entered name is repeated in the error; the frame shows it as typed.
    m_error = end_add_dialog(this, layout);
}

std::optional<NewWorkspaceResult> NewWorkspaceDialog::get_result() const
{
    const QString name = m_name->text().trimmed();
    if (result() != QDialog::Accepted || name.isEmpty())
        return std::nullopt;
    NewWorkspaceResult chosen{name, m_icon->text().trimmed(), m_color->text().trimmed()};
    const QString type = m_wallpaper_type->currentText();
    if (!type.isEmpty()) {
        chosen.wallpaper_type = type;
        chosen.wallpaper_value = m_wallpaper_value->text().trimmed();
    }
    return chosen;
}

void NewWorkspaceDialog::accept()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        show_error(core::t(QStringLiteral("new_workspace.name_required"), QStringLiteral("Please enter a name.")));
        return;
    }
    if (taken_names.contains(name.toLower())) {
        show_error(core::t(QStringLiteral("new_workspace.name_taken"),
                           QStringLiteral("A workspace named '{name}' already exists."),
                           {{QStringLiteral("name"), name}}));
        return;
    }
    QDialog::accept();
}

void NewWorkspaceDialog::show_error(const QString &text)
{
    m_error->setText(text);
    m_error->show();
}

} // namespace kestrune::ui::dialogs
