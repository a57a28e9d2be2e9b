// The troubleshooting category: backups, reset to standard with an inline
// confirmation, and the factory reset window.

#include "ui/dialogs/dock_settings_dialog.h"

#include "base/entry_guard.h"
#include "core/i18n.h"
#include "ui/dialogs/dock_settings_dialog_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

// A card with a title, a description and one button on the right; the
// card's vertical layout is returned so a drawer can go below.
QVBoxLayout *action_card(QFrame *card, const QString &title, const QString &desc, QPushButton *button)
{
    // The outer layout has no margins, so a drawer added to it later can span the card's full
    // width. The padding belongs to the inner row alone.
    auto *outer = new QVBoxLayout(card);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *row = new QHBoxLayout();
    pad_card_layout(row, 12);
    // The texts take stretch 1 and the button 0, so spare width goes to the texts and the button
    // is pushed to the right edge.
    row->addLayout(card_texts(card, title, desc).column, 1);
    // The callers create the button without a parent; from here on the card owns it.
    button->setParent(card);
    button->setFixedHeight(28);
    button->setCursor(Qt::PointingHandCursor);
    row->addWidget(button, 0, Qt::AlignVCenter);
    outer->addLayout(row);
    return outer;
}

} // namespace

void DockSettingsDialog::_build_troubleshooting_backup_card()
{
    // Each of the three builders here follows the same path: make the card, create and connect the
    // button, then let action_card place it. The button has no owner until that last step, so a
    // builder must not return before it.
    QFrame *card = _make_card(QStringLiteral("troubleshooting"), QStringLiteral("backup restore import snapshots json"),
                              false);
    auto *button = new QPushButton(core::t(QStringLiteral("settings.manage_backups"), QStringLiteral("Manage Backups")));
    button->setObjectName(QStringLiteral("stBtnSec"));
    // The dialog is the connection's context object, so the handler is dropped if the dialog goes
    // first.
    connect(button, &QPushButton::clicked, this,
            core::guard_entry(lcSettingsDlg(), "settings backups", [this] { open_backup_manager(); }));
    action_card(card, core::t(QStringLiteral("settings.backup_title"), QStringLiteral("Backup & Restore")),
                QStringLiteral("Save a snapshot of your workspaces and settings, or restore an earlier one"), button);
}

void DockSettingsDialog::_build_troubleshooting_reset_settings_card()
{
    QFrame *card = _make_card(QStringLiteral("troubleshooting"),
                              QStringLiteral("reset settings standard defaults restore theme opacity behavior"), false);
    auto *button = new QPushButton(core::t(QStringLiteral("settings.reset_short"), QStringLiteral("Reset")));
    button->setObjectName(QStringLiteral("stBtnSec"));
    // The returned layout is kept because the confirmation drawer is added below the row.
    QVBoxLayout *outer = action_card(
        card, core::t(QStringLiteral("settings.reset_defaults_title"), QStringLiteral("Reset Settings to Standard")),
        QStringLiteral("Put every option of this window back to its standard value; nothing is stored before Save"),
        button);

    // The drawer asks inside the card instead of opening a message box. The card's button only
    // reveals it; Cancel hides it again and changes nothing, and Confirm alone leads to the reset.
    auto *bar = new QFrame(card);
    bar->setObjectName(QStringLiteral("stDrawer"));
    auto *bar_lay = new QHBoxLayout(bar);
    bar_lay->setContentsMargins(16, 8, 16, 8);
    bar_lay->setSpacing(8);
    auto *question = new QLabel(QStringLiteral("Reset every option to its standard value?"), bar);
    question->setObjectName(QStringLiteral("stDrawerBody"));
    auto *keep = new QPushButton(core::t(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), bar);
    keep->setObjectName(QStringLiteral("stBtnSecMini"));
    // Kept in a member, unlike the drawer's other widgets, so it can be reached after this method
    // returns.
    btn_confirm_std_reset = new QPushButton(core::t(QStringLiteral("common.confirm"), QStringLiteral("Confirm")), bar);
    btn_confirm_std_reset->setObjectName(QStringLiteral("stBtnPriMini"));
    bar_lay->addWidget(question, 1);
    bar_lay->addWidget(keep);
    bar_lay->addWidget(btn_confirm_std_reset);
    // Hidden explicitly, so that showing the card does not show the drawer along with it. Only the
    // card's button brings it up.
    bar->hide();
    outer->addWidget(bar);
    // Pressing the button again while the drawer is open has no effect, as showing a visible
    // widget changes nothing.
    connect(button, &QPushButton::clicked, bar, &QWidget::show);
    connect(keep, &QPushButton::clicked, bar, &QWidget::hide);
    connect(btn_confirm_std_reset, &QPushButton::clicked, this, [this, bar] {
        // The drawer closes before the reset runs, so it must be opened again for another one.
        bar->hide();
        _on_confirm_inline_std_reset();
    });
}

void DockSettingsDialog::_on_confirm_inline_std_reset()
{
    // The drawer's Confirm button ends up here, so the user has already agreed by this point.
    _reset_settings_to_standard(false);
}

void DockSettingsDialog::_build_troubleshooting_factory_reset_card()
{
    QFrame *card = _make_card(QStringLiteral("troubleshooting"),
                              QStringLiteral("reset default troubleshooting restore factory wipe"), false);
    btn_factory_reset = new QPushButton(core::t(QStringLiteral("settings.factory_reset"), QStringLiteral("Factory Reset")));
    btn_factory_reset->setObjectName(QStringLiteral("stBtnDanger"));
    // Pressing this erases nothing by itself. It opens the factory reset window, and this dialog
    // closes only if that window is accepted.
    connect(btn_factory_reset, &QPushButton::clicked, this,
            core::guard_entry(lcSettingsDlg(), "settings factory reset", [this] { _open_factory_reset(); }));
    action_card(card, core::t(QStringLiteral("settings.factory_reset_title"), QStringLiteral("Factory Reset")),
                QStringLiteral("Erase all workspaces, items and settings and start Kestrune fresh"), btn_factory_reset);
}

} // namespace kestrune::ui::dialogs
