// The card factory of the settings window: every option sits on a card
// that is registered with its category and search text, so the category
// and search filter is the only thing that shows or hides cards.

#include "ui/dialogs/settings/dock_settings_dialog.h"

#include "ui/dialogs/settings/dock_settings_dialog_parts.h"
#include "ui/dialogs/settings/toggle_switch.h"
#include "ui/styles/palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

CardTexts card_texts(QWidget *parent, const QString &title, const QString &desc, const CardTextsOptions &options)
{
    CardTexts texts;
    texts.column = new QVBoxLayout();
    texts.column->setSpacing(options.spacing);
    texts.title = new QLabel(title, parent);
    texts.title->setObjectName(QStringLiteral("stCardTitle"));
    texts.title->setWordWrap(options.wrap_title);
    texts.desc = new QLabel(desc, parent);
    texts.desc->setObjectName(QStringLiteral("stCardDesc"));
    texts.desc->setWordWrap(options.wrap_desc);
    texts.column->addWidget(texts.title);
    texts.column->addWidget(texts.desc);
    return texts;
}

void pad_card_layout(QBoxLayout *layout, int spacing)
{
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(spacing);
}

QFrame *DockSettingsDialog::_make_card(const QString &cat_id, const QString &keywords, bool danger,
                                       bool platform_allowed)
{
    auto *card = new QFrame();
    card->setObjectName(danger ? QStringLiteral("settingCardDanger") : QStringLiteral("settingCard"));
    _setting_cards.push_back(SettingCardEntry{cat_id, keywords.toLower(), card, platform_allowed});
    // Hidden cards are hidden by the next filter pass, before the window
    // is first shown.
    cards_lay->addWidget(card);
    return card;
}

ToggleSwitch *DockSettingsDialog::_make_switch_card(const QString &cat_id, const QString &title, const QString &desc,
                                                    bool checked, const QString &keywords, bool platform_allowed)
{
    // Title and description are searchable besides the keywords.
    QFrame *card = _make_card(cat_id, title + QLatin1Char(' ') + desc + QLatin1Char(' ') + keywords, false,
                              platform_allowed);
    auto *row = new QHBoxLayout(card);
    pad_card_layout(row, 14);
    row->addLayout(card_texts(card, title, desc, {2, true, true}).column, 1);
    auto *toggle = new ToggleSwitch(checked, title, card);
    row->addWidget(toggle);
    // Every change, by the user or by code, refreshes the indicator.
    connect(toggle, &ToggleSwitch::toggled, this, [this] { _update_dirty_indicator(); });
    if (!platform_allowed) {
        toggle->hide();
        card->hide();
    }
    return toggle;
}

void DockSettingsDialog::_build_all_setting_cards(QWidget *cards_wrap)
{
    // This order is the card column's and the search results' order.
    _build_appearance_cards(cards_wrap);
    _build_workspace_cards();
    _build_behavior_cards();
    _build_file_tracking_cards();
    _build_shortcuts_cards();
    _build_language_update_cards();
    _build_troubleshooting_backup_card();
    _build_troubleshooting_reset_settings_card();
    _build_troubleshooting_factory_reset_card();
}

QString DockSettingsDialog::_combo_qss(int min_w, int font_px)
{
    const auto k = [](const char *colour) { return QLatin1String(colour) + QLatin1Char(' ') + styles::KEEP_COLOR; };
    return QStringLiteral("QComboBox { background-color: %1; border: 1px solid %2; border-radius: 6px; "
                          "padding: 4px 10px; color: %3; font-size: %4px; min-width: %5px; }\n")
               .arg(k("rgba(15, 23, 42, 0.90)"), k("rgba(255, 255, 255, 0.14)"), k("#F8FAFC"),
                    QString::number(font_px), QString::number(min_w))
           + QStringLiteral("QComboBox:hover:enabled { border-color: %1; }\n").arg(k("#60A5FA"))
           + QStringLiteral("QComboBox:disabled { background-color: %1; color: %2; border-color: %3; }\n")
                 .arg(k("rgba(15, 23, 42, 0.45)"), k("rgba(148, 163, 184, 0.50)"), k("rgba(255, 255, 255, 0.06)"))
           + QStringLiteral("QComboBox::drop-down { border: none; width: 22px; }\n")
           + QStringLiteral("QComboBox QAbstractItemView { background-color: %1; border: 1px solid %2; color: %3; "
                            "selection-background-color: %4; selection-color: %5; }")
                 .arg(k("#0F172A"), k("#334155"), k("#F8FAFC"), k("#2563EB"), k("#FFFFFF"));
}

} // namespace kestrune::ui::dialogs
