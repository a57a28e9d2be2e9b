/*
 * Builds the modal window that asks for a factory reset, and ties its parts together. The
 * constructor stacks a header, an impact card, the backup option, a confirmation card and the
 * buttons, in that order. The reset button follows the confirmation box and stays disabled until
 * that is ticked. A backup runs in a PreResetBackup object while the window is open; its end is
 * passed to _on_backup_finished(), and closing the window in any way stops it. Colours pass
 * through keep() before a sheet is set, and the slots that do real work run inside entry guards
 * under one logging category.
 */
#include "ui/dialogs/sharing/factory_reset_dialog.h"

#include "base/entry_guard.h"
#include "core/wallpaper/assets.h"
#include "core/sharing/backup_folder.h"
#include "core/text/i18n.h"
#include "platform/windows.h"
#include "ui/common.h"
#include "ui/dialogs/sharing/pre_reset_backup.h"
#include "ui/styles/palette.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace kestrune::ui::dialogs {

// Defines a function of this name: the guards call it to get the category, while qCWarning takes
// the bare name.
Q_LOGGING_CATEGORY(lcFactoryResetDlg, "kestrune.ui.dialogs.factory_reset_dlg")

namespace {

// Every colour below is written with "K" after it, which becomes the
// marker that keeps it out of the theme's recolouring: the reset window
// warns in red whatever the theme.
QString keep(const char *sheet)
{
    // The match needs the blank before the K and the semicolon right after it: "color: #FFFFFF K;"
    // is marked, but a K followed by a closing brace would stay in the sheet as a stray letter.
    // Sizes and other values that aren't colours carry no K.
    return QString::fromUtf8(sheet).replace(QStringLiteral(" K;"), QLatin1Char(' ') + styles::KEEP_COLOR + u';');
}

// The %1 takes the path of the tick image. Set on the dialog, these rules reach all its children,
// and the smaller sheets below override them widget by widget.
const char kResetDialogSheet[] = R"(
QDialog { background-color: #0B1120 K; }
QLabel { color: #E2E8F0 K; background: transparent; border: none; }
QCheckBox { color: #E2E8F0 K; font-size: 12px; font-weight: 500; spacing: 8px; }
QCheckBox:disabled { color: #64748B K; }
QCheckBox::indicator { width: 16px; height: 16px; border-radius: 4px; border: 1.5px solid #64748B K; background-color: rgba(15, 23, 42, 0.95) K; }
QCheckBox::indicator:hover { border-color: #60A5FA K; }
QCheckBox::indicator:checked { background-color: #2563EB K; border: 1.5px solid #60A5FA K; image: url("%1"); }
)";

const char kTitleSheet[] = "QLabel { font-size: 15px; color: #FFFFFF K; font-weight: bold; }";
const char kPillSheet[] =
    "QLabel { background-color: rgba(148, 163, 184, 0.14) K; color: #CBD5E1 K; "
    "border: 1px solid rgba(255, 255, 255, 0.12) K; border-radius: 8px; padding: 2px 8px; font-size: 10.5px; }";
// The %1 takes the card's object name. Without that selector the rule would also hit the labels
// inside the card, since QLabel is itself a QFrame, and each would get a border of its own.
const char kInfoCardSheet[] =
    "QFrame#%1 { background-color: rgba(15, 23, 42, 0.78) K; border: 1px solid rgba(255, 255, 255, 0.10) K; "
    "border-radius: 7px; }";
const char kImpactLineSheet[] = "QLabel { font-size: 12px; color: #E2E8F0 K; }";
const char kFolderLinkSheet[] =
    "QPushButton { background: transparent; border: none; color: #60A5FA K; font-size: 11px; font-weight: 600; "
    "padding: 1px 0px; } QPushButton:hover { text-decoration: underline; color: #93C5FD K; }";
// The 24 px are the checkbox's 16 px indicator plus its 8 px spacing, so the folder line starts
// right under the box's text. Change them together with the dialog's sheet.
const char kBackupSubSheet[] = "QLabel { font-size: 11px; color: #94A3B8 K; padding-left: 24px; }";
// Tied to the object name set in build_confirm_card(); renaming one without the other loses the
// card's red look.
const char kConfirmCardSheet[] =
    "QFrame#resetConfirmCard { background-color: rgba(127, 29, 29, 0.22) K; "
    "border: 1px solid rgba(239, 68, 68, 0.45) K; border-radius: 7px; }";
const char kConfirmLabelSheet[] = "QLabel { color: #FECACA K; font-size: 11.5px; font-weight: 600; }";
const char kBackupsLinkSheet[] =
    "QPushButton { background: transparent; border: none; color: #60A5FA K; font-size: 12px; font-weight: 600; "
    "padding: 4px 0px; } QPushButton:hover { text-decoration: underline; color: #93C5FD K; }";
const char kCancelSheet[] =
    "QPushButton { background-color: rgba(30, 41, 59, 0.90) K; color: #E2E8F0 K; "
    "border: 1px solid rgba(255, 255, 255, 0.14) K; border-radius: 7px; padding: 4px 14px; font-size: 12px; "
    "font-weight: 600; } QPushButton:hover { background-color: rgba(51, 65, 85, 0.95) K; }";
// The disabled look comes last, so hovering a disabled button changes
// nothing.
const char kResetButtonSheet[] =
    "QPushButton { background-color: #DC2626 K; color: #FFFFFF K; border: 1px solid #F87171 K; border-radius: 7px; "
    "padding: 4px 16px; font-size: 12px; font-weight: 700; } "
    "QPushButton:hover { background-color: #B91C1C K; } "
    "QPushButton:disabled { background-color: rgba(69, 26, 26, 0.70) K; color: #94A3B8 K; "
    "border: 1px solid rgba(248, 113, 113, 0.25) K; }";

QString tr_text(const char *key, const char *english)
{
    return core::t(QString::fromLatin1(key), QString::fromUtf8(english));
}

// One glyph in its own colour, two spaces, then the line's text.
QString impact_line(const char *glyph, const char *colour, const QString &text)
{
    // All three values go in with one arg() call, so a "%1" inside the text is not taken for a
    // placeholder. Only the text is escaped: glyph and colour enter the markup as they are and
    // should be constants.
    return QStringLiteral("<span style=\"font-weight: 700; color: %1;\">%2</span>&nbsp;&nbsp;%3")
        .arg(QLatin1String(colour), QString::fromUtf8(glyph), text.toHtmlEscaped());
}

// Leaves the text format to the caller. Each label made with it gets its format set right
// afterwards, rich for the title and the impact lines, plain for the others.
QLabel *sheet_label(const QString &text, const char *sheet, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(keep(sheet));
    return label;
}

QPushButton *link_button(const QString &text, const char *sheet, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(keep(sheet));
    return button;
}

// The layout inside a card, 11 px from its sides and 8 px from its top and
// bottom.
template <typename Layout>
Layout *card_layout(QFrame *card, int spacing)
{
    // Creating the layout with the card as its parent installs it there, so this may be called
    // once per card.
    auto *layout = new Layout(card);
    layout->setContentsMargins(11, 8, 11, 8);
    layout->setSpacing(spacing);
    return layout;
}

// One name serves as the object name and as the selector in the sheet, so the two always match.
// keep() runs before the name is filled in, which leaves the name itself untouched.
QFrame *info_card(const char *object_name, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QString::fromLatin1(object_name));
    card->setStyleSheet(keep(kInfoCardSheet).arg(QString::fromLatin1(object_name)));
    return card;
}

// A press on the confirmation card or its text ticks or unticks the box
// once. Every press ends here: the text's press never reaches the card, so
// one click cannot toggle twice. A double click counts as a second press,
// as it does on the box itself.
class ResetConfirmPressFilter final : public QObject
{
public:
    // The box is borrowed, not owned, and has to be there as long as the filter still gets events.
    ResetConfirmPressFilter(QCheckBox *box, QObject *parent)
        : QObject(parent)
        , m_box(box)
    {
    }

    // Installed on the card and on its text, but not on the box, which handles its own clicks.
    // Moves, releases and the rest pass through untouched.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
            return QObject::eventFilter(watched, event);
        // The cast is sound because only the two mouse press types get this far. Other mouse
        // buttons change nothing, yet their presses are swallowed too. A fast double click toggles
        // on the press and again on the double click, so an empty box ends up empty.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_box->toggle();
        return true;
    }

private:
    QCheckBox *m_box;
};

} // namespace

// The order matters here: the cards go into the column from top to bottom, and the size is settled
// only after all of them are in.
FactoryResetDialog::FactoryResetDialog(std::shared_ptr<core::DatabaseManager> database, QWidget *parent)
    : QDialog(parent)
    , db(std::move(database))
    , win(&platform::platform_class())
    , m_backup(std::make_unique<PreResetBackup>())
{
    setWindowTitle(tr_text("reset.title", "Reset Kestrune to Default"));
    setModal(true);
    const QString chk_svg = core::get_checkmark_svg_path();
    setStyleSheet(keep(kResetDialogSheet).arg(chk_svg));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);
    // The window always has the size its layout asks for, and the user can't resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // In a vertical layout a strut sets a least width. With the 18 px margins on both sides, the
    // window is at least 424 + 36 = 460 px wide.
    column->addStrut(424);
    build_header(column);
    build_impact_card(column);
    build_options_card(column);
    build_confirm_card(column);
    build_footer(column);

    // The dialog is the context object, so the connection ends with it and no result reaches a
    // destroyed window.
    connect(m_backup.get(), &PreResetBackup::finished, this,
            core::guard_entry(lcFactoryResetDlg(), "pre-reset backup finished",
                              [this](const PreResetBackupResult &result) { _on_backup_finished(result); }));
    // Cancel, Esc or the close button while the backup is written stop it:
    // no file is left and no reset follows.
    connect(this, &QDialog::finished, this, [this] {
        // Read before stop() is called, so it records whether a backup was still running when the
        // window closed. The signal also comes when the dialog is accepted, and m_abandoned is
        // then false if nothing was running.
        m_abandoned = backup_running();
        core::guarded(lcFactoryResetDlg(), "stopping the pre-reset backup", [this] { m_backup->stop(); });
    });

    apply_window_theme(this);
    // The fixed size is the layout's: take it before the window is placed.
    column->activate();
    // Centring needs the final size, which is why the layout is activated just before.
    center_window_safely(this, parent, 80);
}

FactoryResetDialog::~FactoryResetDialog() = default;

bool FactoryResetDialog::backup_running() const
{
    return m_backup->running();
}

void FactoryResetDialog::build_header(QVBoxLayout *column)
{
    auto *header_row = new QHBoxLayout;
    header_row->setContentsMargins(0, 0, 0, 0);
    header_row->setSpacing(8);
    // The translated title is escaped before it goes between the bold tags, so a "<" or "&" in a
    // translation shows up as text.
    auto *title = sheet_label(
        QStringLiteral("<b>%1</b>").arg(tr_text("reset.title", "Reset Kestrune to Default").toHtmlEscaped()),
        kTitleSheet, this);
    title->setTextFormat(Qt::RichText);
    header_row->addWidget(title);
    header_row->addStretch();
    auto *pill_restart = sheet_label(tr_text("reset.restarts_pill", "Restarts app"), kPillSheet, this);
    pill_restart->setTextFormat(Qt::PlainText);
    header_row->addWidget(pill_restart);
    column->addLayout(header_row);
}

void FactoryResetDialog::build_impact_card(QVBoxLayout *column)
{
    QFrame *impact_card = info_card("resetImpactCard", this);
    auto *impact_lay = card_layout<QVBoxLayout>(impact_card, 4);
    const QString clears = tr_text("reset.summary_clears", "Clears workspaces, fences, wallpapers & settings");
    const QString safe = tr_text("reset.files_safe",
                                 "Your own files and folders are not touched: Kestrune only links to them.");
    // What is lost comes first, with a red cross, then what stays, with a green tick. Both texts
    // are escaped in impact_line(), which the "&" in the first one needs because the label is rich
    // text.
    for (const QString &line : {impact_line("×", "#F87171", clears), impact_line("✓", "#34D399", safe)}) {
        QLabel *label = sheet_label(line, kImpactLineSheet, impact_card);
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        impact_lay->addWidget(label);
    }
    column->addWidget(impact_card);
}

void FactoryResetDialog::build_options_card(QVBoxLayout *column)
{
    QFrame *opts_card = info_card("resetOptsCard", this);
    auto *opts_lay = card_layout<QVBoxLayout>(opts_card, 6);
    auto *bk_top = new QHBoxLayout;
    bk_top->setContentsMargins(0, 0, 0, 0);
    bk_top->setSpacing(8);
    chk_backup = new QCheckBox(tr_text("reset.backup", "Save a backup first (recommended)"), opts_card);
    // Ticked from the start, so going without a backup takes a deliberate click.
    chk_backup->setChecked(true);
    bk_top->addWidget(chk_backup);
    bk_top->addStretch();
    btn_open_folder = link_button(tr_text("backup.open_folder", "Open folder"), kFolderLinkSheet, opts_card);
    connect(btn_open_folder, &QPushButton::clicked, this,
            core::guard_entry(lcFactoryResetDlg(), "open backups folder", [this] { _open_backups_folder(); }));
    bk_top->addWidget(btn_open_folder);
    opts_lay->addLayout(bk_top);
    QLabel *backup_sub =
        sheet_label(tr_text("reset.backup_folder_short", "Documents › Kestrune Backups"), kBackupSubSheet, opts_card);
    backup_sub->setTextFormat(Qt::PlainText);
    opts_lay->addWidget(backup_sub);
    column->addWidget(opts_card);
}

void FactoryResetDialog::build_confirm_card(QVBoxLayout *column)
{
    confirm_card = new QFrame(this);
    confirm_card->setObjectName(QStringLiteral("resetConfirmCard"));
    confirm_card->setStyleSheet(keep(kConfirmCardSheet));
    confirm_card->setCursor(Qt::PointingHandCursor);
    auto *confirm_lay = card_layout<QHBoxLayout>(confirm_card, 8);
    const QString confirm_text = tr_text(
        "reset.confirm_understand",
        "I understand that all workspaces, fences, wallpapers and settings will be removed.");
    // The box has no text of its own, because a QCheckBox can't wrap a long sentence. The label
    // beside it shows the sentence, and the accessible name gives the same words to screen
    // readers.
    chk_confirm = new QCheckBox(confirm_card);
    chk_confirm->setChecked(false);
    chk_confirm->setAccessibleName(confirm_text);
    chk_confirm->setCursor(Qt::PointingHandCursor);
    // Keeps the box level with the first line when the sentence wraps.
    confirm_lay->addWidget(chk_confirm, 0, Qt::AlignTop);
    _confirm_lbl = sheet_label(confirm_text, kConfirmLabelSheet, confirm_card);
    _confirm_lbl->setTextFormat(Qt::PlainText);
    _confirm_lbl->setWordWrap(true);
    _confirm_lbl->setCursor(Qt::PointingHandCursor);
    confirm_lay->addWidget(_confirm_lbl, 1);
    // One filter serves both widgets, so a press on either ends in the same toggle. It belongs to
    // the dialog, as installing a filter does not hand over ownership.
    auto *presses = new ResetConfirmPressFilter(chk_confirm, this);
    confirm_card->installEventFilter(presses);
    _confirm_lbl->installEventFilter(presses);
    column->addWidget(confirm_card);
}

void FactoryResetDialog::build_footer(QVBoxLayout *column)
{
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->setSpacing(8);
    btn_open_backups = link_button(tr_text("reset.btn_backups", "Backups"), kBackupsLinkSheet, this);
    connect(btn_open_backups, &QPushButton::clicked, this,
            core::guard_entry(lcFactoryResetDlg(), "open backup manager", [this] { _open_backups_manager(); }));
    buttons->addWidget(btn_open_backups);
    buttons->addStretch();
    btn_cancel = new QPushButton(tr_text("common.cancel", "Cancel"), this);
    btn_cancel->setCursor(Qt::PointingHandCursor);
    btn_cancel->setFixedHeight(30);
    btn_cancel->setStyleSheet(keep(kCancelSheet));
    // reject() also makes the dialog emit finished, so the handler in the constructor stops a
    // running backup; nothing more is needed here.
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(btn_cancel);
    // Escaped because the text holds an "&", which a button would otherwise read as a mnemonic
    // mark and not show.
    m_reset_text = escape_mnemonic(tr_text("reset.confirm_btn", "Reset & Restart"));
    btn_reset = new QPushButton(m_reset_text, this);
    // Set by hand to match the unticked box: the connection below acts only when the box changes,
    // so it would not disable the button at the start.
    btn_reset->setEnabled(false);
    btn_reset->setCursor(Qt::PointingHandCursor);
    btn_reset->setFixedHeight(30);
    btn_reset->setStyleSheet(keep(kResetButtonSheet));
    buttons->addWidget(btn_reset);
    column->addLayout(buttons);

    // Unticking the box disables the button again, so a reset can be clicked only while the
    // confirmation stands.
    connect(chk_confirm, &QCheckBox::toggled, btn_reset, &QPushButton::setEnabled);
    connect(btn_reset, &QPushButton::clicked, this,
            core::guard_entry(lcFactoryResetDlg(), "factory reset", [this] { _on_reset(); }));
}

// A failure to open the folder is only logged. The window stays open and usable, since the reset
// does not depend on this link.
void FactoryResetDialog::_open_backups_folder()
{
    try {
        core::open_backups_folder();
    } catch (const std::exception &error) {
        qCWarning(lcFactoryResetDlg).noquote()
            << QStringLiteral("Could not open the backups folder: ") + QString::fromUtf8(error.what());
    }
}

} // namespace kestrune::ui::dialogs
