/*
 * Shows a modal form for a background's kind and value, with a tick box for applying it to all
 * workspaces. Apply reads the widgets, emits the choice and then accepts; Cancel rejects without
 * emitting.
 */
#include "ui/dialogs/wallpaper_selection_dialog.h"

#include "core/i18n.h"
#include "ui/dialogs/add_dialog_look.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

WallpaperSelectionDialog::WallpaperSelectionDialog(const QString &current_type, const QString &current_value,
                                                   const QString &workspace_name, QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    setWindowTitle(core::t(QStringLiteral("wallpaper.title"), QStringLiteral("Change Background")));
    setMinimumWidth(420);

    auto *layout = new QVBoxLayout(this);
    // The workspace's name is the user's own text: shown as typed.
    m_workspace = new QLabel(workspace_name, this);
    // By default a label detects rich text by itself, and a name containing tags would be rendered
    // instead of shown.
    m_workspace->setTextFormat(Qt::PlainText);
    layout->addWidget(m_workspace);

    auto *form = new QFormLayout;
    m_type = new QComboBox(this);
    // These texts are also the values sent with the signal, so unlike the labels they are not
    // translated.
    m_type->addItems({QStringLiteral("COLOR"), QStringLiteral("IMAGE")});
    // The indexes follow the order of the items above; any type other than exactly "IMAGE", an
    // empty one included, selects COLOR.
    m_type->setCurrentIndex(current_type == QLatin1String("IMAGE") ? 1 : 0);
    m_value = new QLineEdit(current_value, this);
    form->addRow(core::t(QStringLiteral("wallpaper.type"), QStringLiteral("Type:")), m_type);
    form->addRow(core::t(QStringLiteral("wallpaper.value"), QStringLiteral("Colour or picture:")), m_value);
    layout->addLayout(form);
    m_apply_to_all = new QCheckBox(
        core::t(QStringLiteral("wallpaper.apply_all"), QStringLiteral("Apply to all workspaces")), this);
    layout->addWidget(m_apply_to_all);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton *apply_button =
        buttons->addButton(core::t(QStringLiteral("wallpaper.apply"), QStringLiteral("Apply")),
                           QDialogButtonBox::AcceptRole);
    // The click goes to apply() and the button box's accepted signal stays unconnected, so the
    // accept role alone does not close the dialog and an empty value can keep it open.
    connect(apply_button, &QPushButton::clicked, this, &WallpaperSelectionDialog::apply);
    connect(buttons, &QDialogButtonBox::rejected, this, &WallpaperSelectionDialog::reject);
    layout->addWidget(buttons);
    apply_add_dialog_look(this);
}

void WallpaperSelectionDialog::apply()
{
    const QString value = m_value->text().trimmed();
    if (value.isEmpty())
        return;
    // Emitted before accept(), so directly connected receivers run before the dialog closes.
    Q_EMIT wallpaper_applied(m_type->currentText(), value, m_apply_to_all->isChecked());
    accept();
}

} // namespace kestrune::ui::dialogs
