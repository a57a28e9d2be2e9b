// One row of the settings window's backup drawer: the backup's time with
// its tags, Restore and Delete. Neither acts at once: each fills the strip
// under the row with its question and arms the strip's confirm button with
// its own action, replacing whatever was armed before, so one press runs
// exactly the action last asked about. A confirmed action that succeeds
// re-reads the rows, which removes this row while its own click is still
// being delivered: the refresh only schedules the row's deletion.

#include "ui/dialogs/settings/dock_settings_dialog.h"

#include "base/entry_guard.h"
#include "core/sharing/backup_folder.h"
#include "core/text/i18n.h"
#include "ui/common.h"
#include "ui/dialogs/sharing/kept_colours.h"
#include "ui/dialogs/settings/settings_backup_looks.h"
#include "ui/icons/icons.h"
#include "ui/prompts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

namespace looks = settings_backup_looks;

// The key is read as Latin-1 but the default as UTF-8, so just the default may hold letters
// outside Latin-1.
QString inline_row_text(const char *key, const char *default_text)
{
    return core::t(QString::fromLatin1(key), QString::fromUtf8(default_text));
}

QLabel *inline_row_label(const QString &text, const char *sheet, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Names and times from disk are shown as they stand, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(kept_colours(sheet));
    return label;
}

// An empty name leaves the object name unset, as for Cancel. A height of 0 leaves the size to the
// caller, as for Delete, which fixes both sides itself.
QPushButton *inline_row_button(const QString &text, const QString &name, int height, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    if (!name.isEmpty())
        button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    if (height > 0)
        button->setFixedHeight(height);
    return button;
}

// The strip's question, its confirm button's text and look.
struct InlineQuestion
{
    // Looked up with default_text as its fallback; the resulting text carries a {time} placeholder
    // that is filled in when the strip is armed.
    const char *key;
    const char *default_text;
    const char *confirm_key;
    const char *confirm_default;
    const char *confirm_look;
};

constexpr InlineQuestion kInlineRestoreQ{"backup.inline_restore_q", "Restore layout & settings from {time}?",
                                         "backup.restore", "Restore", looks::kConfirmRestore};
constexpr InlineQuestion kInlineDeleteQ{"backup.inline_delete_q", "Delete backup ({time}) permanently?",
                                        "backup.delete", "Delete", looks::kConfirmDelete};

// Plain pointers to widgets the row owns through Qt's parent chain. Copies are cheap and stay
// valid just as long as the row does.
struct InlineStrip
{
    QFrame *frame = nullptr;
    QLabel *question = nullptr;
    QPushButton *confirm = nullptr;
};

// Turns the one shared strip into a given question. Pressing Restore and then Delete leaves the
// delete text, look and action on the confirm button, with nothing of the restore left.
template <typename Action>
void arm_inline_strip(const InlineStrip &strip, const InlineQuestion &question, const QString &display_time,
                      Action action)
{
    // The time is put in after translation, so a translation may place {time} anywhere: with
    // "12:30" the delete default reads "Delete backup (12:30) permanently?".
    strip.question->setText(
        inline_row_text(question.key, question.default_text).replace(QLatin1String("{time}"), display_time));
    strip.confirm->setText(escape_mnemonic(inline_row_text(question.confirm_key, question.confirm_default)));
    strip.confirm->setStyleSheet(kept_colours(question.confirm_look));
    // Null receiver and slot drop every connection of this button's clicked signal. This must come
    // before the connect below, or one press would run the earlier action as well.
    QObject::disconnect(strip.confirm, &QPushButton::clicked, nullptr, nullptr);
    QObject::connect(strip.confirm, &QPushButton::clicked, strip.confirm,
                     core::guard_entry(lcSettingsDlg(), "settings backup confirm", std::move(action)));
    strip.frame->show();
}

// Returns the strip hidden, with an empty question and a confirm button that has neither text nor
// action until arm_inline_strip fills them.
InlineStrip build_inline_strip(QFrame *row)
{
    InlineStrip strip;
    strip.frame = new QFrame(row);
    strip.frame->setStyleSheet(kept_colours(looks::kStrip));
    auto *line = new QHBoxLayout(strip.frame);
    line->setContentsMargins(14, 6, 14, 6);
    line->setSpacing(6);
    strip.question = inline_row_label(QString(), looks::kQuestion, strip.frame);
    // Together with the stretch of 1 below, a long question takes the spare width and then wraps
    // instead of pushing the buttons out.
    strip.question->setWordWrap(true);
    line->addWidget(strip.question, 1);
    QPushButton *cancel = inline_row_button(inline_row_text("common.cancel", "Cancel"), QString(), 23, strip.frame);
    cancel->setStyleSheet(kept_colours(looks::kCancel));
    line->addWidget(cancel);
    strip.confirm = inline_row_button(QString(), QStringLiteral("btnInlineConfirmOk"), 23, strip.frame);
    line->addWidget(strip.confirm);
    // Cancel leaves the confirm button armed, but it is hidden along with the strip, and the strip
    // is rearmed before it shows again.
    QObject::connect(cancel, &QPushButton::clicked, strip.frame, &QWidget::hide);
    // An explicit hide keeps the strip closed when the row itself is shown later.
    strip.frame->hide();
    return strip;
}

} // namespace

// Builds the row without a parent, so the caller has to place it in a layout or otherwise take
// ownership.
QFrame *DockSettingsDialog::_build_inline_backup_row(const core::SavedBackupInfo &info, bool is_latest,
                                                     bool add_top_divider)
{
    auto *row = new QFrame();
    row->setObjectName(QStringLiteral("inlineBackupRow"));
    row->setStyleSheet(kept_colours(add_top_divider ? looks::kRowDivided : looks::kRowFirst));
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *line_widget = new QWidget(row);
    line_widget->setStyleSheet(QString::fromLatin1(looks::kLine));
    auto *line = new QHBoxLayout(line_widget);
    line->setContentsMargins(14, 7, 14, 7);
    line->setSpacing(8);
    QLabel *time = inline_row_label(info.display_time, looks::kTime, line_widget);
    // Tooltips detect rich text by themselves, so the file name goes through plain_prompt_text
    // first.
    time->setToolTip(plain_prompt_text(info.filename));
    line->addWidget(time);
    if (is_latest)
        line->addWidget(inline_row_label(inline_row_text("backup.tag_latest", "Latest"), looks::kTagLatest, line_widget));
    if (info.is_before_reset)
        line->addWidget(inline_row_label(inline_row_text("backup.tag_reset", "Reset"), looks::kTagReset, line_widget));
    // Keeps the time and tags at the leading end and the two buttons at the other.
    line->addStretch();
    QPushButton *restore = inline_row_button(escape_mnemonic(inline_row_text("backup.restore", "Restore")),
                                             QStringLiteral("btnInlineBkRestore"), 24, line_widget);
    restore->setStyleSheet(kept_colours(looks::kRestore));
    line->addWidget(restore);
    QPushButton *remove = inline_row_button(QString(), QStringLiteral("btnInlineBkDelete"), 0, line_widget);
    remove->setIcon(render_svg_icon(QStringLiteral("trash"), QStringLiteral("#94A3B8"), 14));
    remove->setIconSize(QSize(14, 14));
    remove->setFixedSize(26, 26);
    remove->setToolTip(inline_row_text("backup.delete", "Delete"));
    remove->setStyleSheet(kept_colours(looks::kDelete));
    line->addWidget(remove);
    column->addWidget(line_widget);

    const InlineStrip strip = build_inline_strip(row);
    column->addWidget(strip.frame);

    // The actions run later from a click, so they check this pointer before calling into the
    // dialog.
    const QPointer<DockSettingsDialog> self(this);
    // With the row as context the connection ends with it, so the copied strip pointers are not
    // used after their widgets are gone. The backup info is captured by value and need not outlive
    // this call at the caller.
    connect(restore, &QPushButton::clicked, row,
            core::guard_entry(lcSettingsDlg(), "settings backup restore prompt", [self, strip, info] {
                arm_inline_strip(strip, kInlineRestoreQ, info.display_time, [self, info] {
                    if (self)
                        self->_do_inline_restore(info.path, info.display_time);
                });
            }));
    connect(remove, &QPushButton::clicked, row,
            core::guard_entry(lcSettingsDlg(), "settings backup delete prompt", [self, strip, info] {
                // Same strip as the restore prompt, so asking this replaces a restore question
                // still open; the deletion receives the whole info, not just path and time.
                arm_inline_strip(strip, kInlineDeleteQ, info.display_time, [self, info] {
                    if (self)
                        self->_do_inline_delete(info);
                });
            }));
    return row;
}

} // namespace kestrune::ui::dialogs
