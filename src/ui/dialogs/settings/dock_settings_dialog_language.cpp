// The language and update category: the interface language (applied on
// Save), automatic update checks, and the manual check that opens the
// update window at once.

#include "ui/dialogs/settings/dock_settings_dialog.h"

#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "core/update/update_checks.h"
#include "ui/common.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/dock/dock.h"
#include "ui/dialogs/settings/dock_settings_dialog_parts.h"
#include "ui/modal_runner.h"
#include "ui/dialogs/settings/settings_order_rows.h"
#include "ui/dialogs/settings/toggle_switch.h"
#include "ui/dialogs/update/update_dialogs.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

// Builds the language choice, the automatic update switch and the manual update check, and handles
// their events. Picking a language only changes current_lang and refreshes the dirty indicator,
// whereas the update button acts at once by running a modal dialog. Whether updates are managed by
// the Store is asked once per build and decides the texts of both update cards. The manual check
// reuses a Store result held by the dock when one can be reached through the dialog's parent.
void DockSettingsDialog::_build_language_update_cards()
{
    const QString cat = QStringLiteral("language");
    QFrame *language =
        _make_card(cat, QStringLiteral("application language locale translation english arabic"));
    auto *lang_row = new QHBoxLayout(language);
    pad_card_layout(lang_row, 12);
    lang_row->addLayout(card_texts(language, core::t(QStringLiteral("common.language"), QStringLiteral("Application Language")),
                                   QStringLiteral("Select the display language used across menus and dialogs"))
                            .column,
                        1);
    combo_lang = new _NoWheelComboBox(language);
    // Strong focus accepts Tab and click but not the wheel, so scrolling over the box does not
    // move focus to it.
    combo_lang->setFocusPolicy(Qt::StrongFocus);
    combo_lang->setFixedHeight(32);
    combo_lang->setStyleSheet(_combo_qss(220, 13));
    for (const auto &[code, name] : i18n->get_supported_languages()) {
        // The label is for reading and the item data carries the code unchanged. Name "English"
        // with code "en" is shown as "English (EN)" and stored as "en".
        combo_lang->addItem(name + QStringLiteral(" (") + code.toUpper() + QLatin1Char(')'), code);
        // If no code matches, the box stays on its first item while current_lang keeps its old
        // value until the user picks another entry.
        if (code == current_lang)
            combo_lang->setCurrentIndex(combo_lang->count() - 1);
    }
    // Only now: filling the list must not count as a choice.
    connect(combo_lang, &QComboBox::currentIndexChanged, this, &DockSettingsDialog::_on_language_changed);
    lang_row->addWidget(combo_lang);

    const bool store = core::is_store_managed_updates();
    cb_auto_updates = _make_switch_card(
        cat, core::t(QStringLiteral("dock.auto_check_updates"), QStringLiteral("Automatically check for Kestrune updates")),
        store ? core::t(QStringLiteral("update.auto_check_store_desc"),
                        QStringLiteral("Check quietly in the background for Microsoft Store updates"))
              : core::t(QStringLiteral("update.auto_check_desc"),
                        QStringLiteral("Check quietly in the background for new Kestrune releases")),
        auto_check_updates, QStringLiteral("updates version release check microsoft store"));

    QFrame *manual =
        _make_card(cat, QStringLiteral("check updates version software release microsoft store now manual"));
    auto *manual_row = new QHBoxLayout(manual);
    pad_card_layout(manual_row, 12);
    const CardTexts version = card_texts(
        manual, core::t(QStringLiteral("update.manual_check_title"), QStringLiteral("Software updates")),
        QStringLiteral("Kestrune v") + QStringLiteral(KESTRUNE_VERSION)
            + (store ? QStringLiteral(" · Microsoft Store") : QString()),
        {2, false, false});
    // Plain text keeps Qt from guessing whether the version line is rich text.
    version.desc->setTextFormat(Qt::PlainText);
    manual_row->addLayout(version.column, 1);
    // A translation may contain an ampersand, which a button would otherwise take as the mark of a
    // shortcut letter.
    btn_check_updates = new QPushButton(
        escape_mnemonic(core::t(QStringLiteral("dock.check_updates_short"), QStringLiteral("Check for Updates"))), manual);
    btn_check_updates->setObjectName(QStringLiteral("stBtnSec"));
    btn_check_updates->setFixedHeight(28);
    btn_check_updates->setCursor(Qt::PointingHandCursor);
    connect(btn_check_updates, &QPushButton::clicked, this,
            core::guard_entry(lcSettingsDlg(), "settings update check", [this] { _on_check_updates_clicked(); }));
    manual_row->addWidget(btn_check_updates, 0, Qt::AlignVCenter);
}

// Copies the picked code into current_lang; the interface is not retranslated here.
void DockSettingsDialog::_on_language_changed(int index)
{
    // An index of -1, as after clearing the list, has no data and gives an empty code, so the
    // previous language is kept.
    const QString code = combo_lang ? combo_lang->itemData(index).toString() : QString();
    if (!code.isEmpty())
        current_lang = code;
    _update_dirty_indicator();
}

void DockSettingsDialog::_on_check_updates_clicked()
{
    // The dock keeps the result of its last silent Store check; opened
    // from the canvas, the canvas's dock is asked.
    QWidget *owner = parentWidget();
    // Both casts give null for another kind of parent or for none. The dock then stays null and an
    // empty QVariant is passed on.
    auto *dock = qobject_cast<KestruneDock *>(owner);
    if (auto *canvas = qobject_cast<KestruneCanvas *>(owner))
        dock = canvas->dock();
    const QVariant preloaded = dock ? dock->_available_store_update() : QVariant();
    // The dialog is created with this window as its parent and could be destroyed while the modal
    // loop runs. QPointer then turns null, so the guard below does not touch a deleted object.
    const QPointer<QDialog> dialog = create_update_dialog(this, store_result_of(preloaded));
    // Runs on every way out, including an exception from run_modal. deleteLater leaves the
    // deletion to the event loop, so events still being handled can finish first.
    const auto release = qScopeGuard([dialog] {
        if (dialog)
            dialog->deleteLater();
    });
    run_modal(*dialog);
}

} // namespace kestrune::ui::dialogs
