// The troubleshooting category's last two cards: putting every control back
// to its standard value after an inline confirmation, and the factory
// reset drawer. The reset itself is in dock_settings_dialog_reset.cpp.

#include "ui/dialogs/settings/dock_settings_dialog.h"

#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "ui/common.h"
#include "ui/icons/icons.h"
#include "ui/widgets/smooth_corners.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

QString trouble_text(const char *key, const char *default_text)
{
    return core::t(QString::fromLatin1(key), QString::fromUtf8(default_text));
}

QPixmap trouble_icon(const char *key, const char *colour)
{
    return render_svg_icon(QString::fromLatin1(key), QString::fromLatin1(colour), 16).pixmap(16, 16);
}

QLabel *trouble_label(QWidget *parent, const char *name, const QString &text, bool wrap)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(wrap);
    return label;
}

// The icon, the title above its description, on a row of the card.
QHBoxLayout *trouble_row(QWidget *row, const QPixmap &icon_pixmap, const QString &title, const QString &desc)
{
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(14, 11, 14, 11);
    line->setSpacing(12);
    QLabel *icon = trouble_label(row, "stIcon", QString(), false);
    icon->setFixedSize(18, 18);
    icon->setPixmap(icon_pixmap);
    line->addWidget(icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(trouble_label(row, "stCardTitle", title, false));
    texts->addWidget(trouble_label(row, "stCardDesc", desc, true));
    line->addLayout(texts, 1);
    return line;
}

QPushButton *trouble_button(QWidget *parent, const char *name, const QString &text, int height)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedHeight(height);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A line of the drawer: a bold coloured mark before the text.
QLabel *marked_line(QWidget *parent, const QString &mark, const char *colour, const QString &text)
{
    QLabel *label = trouble_label(parent, "stDrawerBody", QString(), true);
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<span style=\"color:%1; font-weight:700;\">%2</span>&nbsp;&nbsp;%3")
                       .arg(QString::fromLatin1(colour), mark, text.toHtmlEscaped()));
    return label;
}

QFrame *drawer_divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("stDivider"));
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

} // namespace

void DockSettingsDialog::_build_troubleshooting_reset_settings_card()
{
    QFrame *card = _make_card(QStringLiteral("troubleshooting"),
                              QStringLiteral("reset settings standard defaults restore theme opacity behavior"), false);
    auto *outer = new QVBoxLayout(card);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *row = new QWidget(card);
    row->setObjectName(QStringLiteral("stRow"));
    QHBoxLayout *line = trouble_row(
        row, trouble_icon("sliders", "#CBD5E1"),
        trouble_text("settings.reset_defaults_title", "Reset Settings to Standard"),
        trouble_text("settings.reset_defaults_desc",
                     "Restores the standard theme, dock and behavior options. Your workspaces and files stay as they are."));
    btn_reset_settings_card = trouble_button(row, "stBtnSec", escape_mnemonic(trouble_text("settings.reset_short", "Reset")), 28);
    line->addWidget(btn_reset_settings_card, 0, Qt::AlignVCenter);
    outer->addWidget(row);

    std_reset_confirm_bar = new QFrame(card);
    std_reset_confirm_bar->setObjectName(QStringLiteral("stDrawer"));
    std_reset_confirm_bar->hide();
    auto *bar = new QHBoxLayout(std_reset_confirm_bar);
    bar->setContentsMargins(14, 8, 14, 8);
    bar->setSpacing(8);
    bar->addWidget(trouble_label(std_reset_confirm_bar, "stDrawerBody",
                                 trouble_text("settings.reset_inline_confirm",
                                              "Restore standard theme, dock & behavior? Nothing is deleted."),
                                 true),
                   1);
    btn_std_cancel = trouble_button(std_reset_confirm_bar, "stBtnSecMini", trouble_text("common.cancel", "Cancel"), 24);
    bar->addWidget(btn_std_cancel);
    btn_std_confirm = trouble_button(std_reset_confirm_bar, "stBtnPriMini",
                                     escape_mnemonic(trouble_text("common.confirm", "Confirm")), 24);
    bar->addWidget(btn_std_confirm);
    outer->addWidget(std_reset_confirm_bar);

    connect(btn_reset_settings_card, &QPushButton::clicked, this,
            core::guard_entry(lcSettingsDlg(), "settings reset bar", [this] { _toggle_std_reset_confirm(); }));
    connect(btn_std_cancel, &QPushButton::clicked, std_reset_confirm_bar, &QWidget::hide);
    connect(btn_std_confirm, &QPushButton::clicked, this,
            core::guard_entry(lcSettingsDlg(), "settings reset to standard", [this] { _on_confirm_inline_std_reset(); }));
}

void DockSettingsDialog::_toggle_std_reset_confirm()
{
    const bool show = std_reset_confirm_bar->isHidden();
    std_reset_confirm_bar->setVisible(show);
    if (show && isVisible())
        smooth_corners(this, true);
}

void DockSettingsDialog::_on_confirm_inline_std_reset()
{
    std_reset_confirm_bar->hide();
    // The bar was the question: the routine asks nothing more.
    _reset_settings_to_standard(false);
}

void DockSettingsDialog::_build_troubleshooting_factory_reset_card()
{
    QFrame *card = _make_card(QStringLiteral("troubleshooting"),
                              QStringLiteral("reset default troubleshooting restore factory wipe"), false);
    auto *outer = new QVBoxLayout(card);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    reset_header_row = new QFrame(card);
    reset_header_row->setObjectName(QStringLiteral("stRow"));
    reset_header_row->setCursor(Qt::PointingHandCursor);
    reset_header_row->installEventFilter(this);
    QHBoxLayout *line = trouble_row(
        reset_header_row, trouble_icon("admin_shield", "#F87171"),
        trouble_text("reset.title", "Reset Kestrune to Default"),
        trouble_text("reset.section_hint", "Clears workspaces, fences and settings, then restarts Kestrune. "
                                           "Your real files stay untouched."));
    lbl_reset_chev = trouble_label(reset_header_row, "stIcon", QString(), false);
    lbl_reset_chev->setFixedSize(16, 16);
    lbl_reset_chev->setPixmap(trouble_icon("chevron_down", "#94A3B8"));
    line->addWidget(lbl_reset_chev, 0, Qt::AlignVCenter);
    outer->addWidget(reset_header_row);

    factory_reset_drawer = new QFrame(card);
    factory_reset_drawer->setObjectName(QStringLiteral("factoryResetDrawer"));
    factory_reset_drawer->hide();
    auto *drawer = new QVBoxLayout(factory_reset_drawer);
    drawer->setContentsMargins(14, 10, 14, 11);
    drawer->setSpacing(8);
    drawer->addWidget(marked_line(factory_reset_drawer, QStringLiteral("×"), "#F87171",
                                  trouble_text("reset.summary_clears", "Clears workspaces, fences, wallpapers & settings")));
    drawer->addWidget(marked_line(factory_reset_drawer, QStringLiteral("✓"), "#34D399",
                                  trouble_text("reset.files_safe",
                                               "Your own files and folders are not touched: Kestrune only links to them.")));
    drawer->addWidget(drawer_divider(factory_reset_drawer));
    chk_inline_reset_backup =
        new QCheckBox(trouble_text("reset.backup", "Save a backup first (recommended)"), factory_reset_drawer);
    chk_inline_reset_backup->setChecked(true);
    drawer->addWidget(chk_inline_reset_backup);
    drawer->addWidget(trouble_label(factory_reset_drawer, "stDrawerHint",
                                    trouble_text("reset.backup_folder_short", "Documents › Kestrune Backups"), false));
    drawer->addWidget(drawer_divider(factory_reset_drawer));
    auto *bottom = new QHBoxLayout();
    bottom->setContentsMargins(0, 2, 0, 0);
    bottom->setSpacing(10);
    chk_inline_reset_confirm = new QCheckBox(
        trouble_text("reset.confirm_understand",
                     "I understand that all workspaces, fences, wallpapers and settings will be removed."),
        factory_reset_drawer);
    bottom->addWidget(chk_inline_reset_confirm, 1);
    btn_inline_factory_reset = trouble_button(factory_reset_drawer, "stBtnDanger",
                                              escape_mnemonic(trouble_text("reset.confirm_btn", "Reset & Restart")), 28);
    btn_inline_factory_reset->setEnabled(false);
    bottom->addWidget(btn_inline_factory_reset, 0, Qt::AlignVCenter);
    drawer->addLayout(bottom);
    outer->addWidget(factory_reset_drawer);

    connect(chk_inline_reset_confirm, &QCheckBox::toggled, btn_inline_factory_reset, &QWidget::setEnabled);
    connect(btn_inline_factory_reset, &QPushButton::clicked, this,
            core::guard_entry(lcSettingsDlg(), "settings factory reset", [this] { _on_inline_factory_reset(); }));

    _refresh_inline_backups(true);
}

void DockSettingsDialog::_toggle_reset_drawer(std::optional<bool> expand)
{
    const bool open = expand.value_or(factory_reset_drawer->isHidden());
    factory_reset_drawer->setVisible(open);
    lbl_reset_chev->setPixmap(open ? trouble_icon("chevron_up", "#E2E8F0") : trouble_icon("chevron_down", "#94A3B8"));
    if (!open)
        return;
    if (bk_drawer && !bk_drawer->isHidden())
        _toggle_bk_drawer(false);
    if (isVisible())
        smooth_corners(this, true);
}

} // namespace kestrune::ui::dialogs
