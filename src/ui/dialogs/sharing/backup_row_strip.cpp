// One row of the backup manager: the backup's time with its tags, Restore
// and Delete. Neither acts at once: each fills the strip under the row's
// top line with its question and arms the strip's confirm button with its
// own action, replacing whatever the other had armed, so one press of the
// confirm button runs exactly the action last asked about.

#include "ui/dialogs/sharing/backup_dialogs.h"

#include "base/entry_guard.h"
#include "core/sharing/backup_folder.h"
#include "core/sharing/backup_json.h"
#include "core/text/i18n.h"
#include "ui/common.h"
#include "ui/dialogs/sharing/backup_looks.h"
#include "ui/dialogs/sharing/kept_colours.h"
#include "ui/icons/icons.h"
#include "ui/prompts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

// The key is read as Latin-1 and the English fallback as UTF-8, so only the fallback may hold
// characters beyond Latin-1.
QString row_text(const char *key, const char *default_text)
{
    return core::t(QString::fromLatin1(key), QString::fromUtf8(default_text));
}

// Passing the owner to the constructor installs the layout on it, so an owner must not have a
// layout yet. The row's top line and its strip both get their margins here, which keeps their
// contents lined up.
QHBoxLayout *row_line(QWidget *owner)
{
    auto *line = new QHBoxLayout(owner);
    line->setContentsMargins(10, 6, 8, 6);
    line->setSpacing(6);
    return line;
}

// Plain text is set by hand because a label otherwise guesses the format, and a text that looks
// like markup would be rendered instead of shown.
QLabel *plain_label(const QString &text, const char *sheet, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(kept_colours(sheet));
    return label;
}

// A height of 0 leaves the size to the caller, and a null sheet leaves the look to it. The text
// goes in as it is: an "&" in it marks a mnemonic unless the caller has escaped it.
QPushButton *row_button(const QString &text, const char *name, int height, const char *sheet, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCursor(Qt::PointingHandCursor);
    if (height > 0)
        button->setFixedHeight(height);
    if (sheet)
        button->setStyleSheet(kept_colours(sheet));
    return button;
}

// The strip's question, its confirm button's text, look and action.
struct Question
{
    const char *key;
    const char *default_text;
    const char *confirm_key;
    const char *confirm_default;
    const char *confirm_look;
};

// With a display time of "12:30" the label reads "Restore layout & settings from 12:30?". The "&"
// needs no escaping there, since a label without a buddy shows it literally; the confirm text goes
// on a button and is escaped in ask().
constexpr Question kRestoreQuestion{"backup.inline_restore_q", "Restore layout & settings from {time}?",
                                    "backup.restore", "Restore", backup_looks::kConfirmRestore};
constexpr Question kDeleteQuestion{"backup.inline_delete_q", "Delete backup ({time}) permanently?", "backup.delete",
                                   "Delete", backup_looks::kConfirmDelete};

// Plain pointers to widgets that their Qt parents own. Copies are cheap and refer to the same
// widgets, so the click handlers can each hold one by value.
struct Strip
{
    QFrame *frame = nullptr;
    QLabel *question = nullptr;
    QPushButton *confirm = nullptr;
};

// Puts one question into the strip and moves its action into the confirm button's click
// connection. It may be called any number of times, also while the strip is already open: text,
// look and action are all replaced together, so they can't drift apart.
template <typename Action>
void ask(const Strip &strip, const Question &question, const QString &display_time, Action action)
{
    // The time is put in after the translation lookup, so a translation may place {time} wherever
    // its grammar wants it. A translation without the placeholder simply shows no time.
    strip.question->setText(row_text(question.key, question.default_text).replace(QLatin1String("{time}"), display_time));
    strip.confirm->setText(escape_mnemonic(row_text(question.confirm_key, question.confirm_default)));
    strip.confirm->setStyleSheet(kept_colours(question.confirm_look));
    // Whatever the other question armed goes: one press, one action.
    QObject::disconnect(strip.confirm, &QPushButton::clicked, nullptr, nullptr);
    // This must come after the disconnect above, which drops every receiver of the click, or the
    // new action would be removed as well.
    QObject::connect(strip.confirm, &QPushButton::clicked, strip.confirm,
                     core::guard_entry(core::lcBackup(), "backup row confirm", std::move(action)));
    strip.frame->show();
}

// The confirm button starts with no text, look or action. ask() supplies all three before it shows
// the strip, so an unarmed button is never on view.
Strip build_strip(QFrame *row)
{
    Strip strip;
    strip.frame = new QFrame(row);
    strip.frame->setObjectName(QStringLiteral("backupRowStrip"));
    strip.frame->setStyleSheet(kept_colours(backup_looks::kStrip));
    QHBoxLayout *line = row_line(strip.frame);
    strip.question = plain_label(QString(), backup_looks::kQuestion, strip.frame);
    strip.question->setWordWrap(true);
    line->addWidget(strip.question, 1);
    QPushButton *cancel = row_button(row_text("common.cancel", "Cancel"), "btnRowCancel", 22, backup_looks::kCancel,
                                     strip.frame);
    line->addWidget(cancel);
    strip.confirm = row_button(QString(), "btnRowConfirmOk", 22, nullptr, strip.frame);
    line->addWidget(strip.confirm);
    // Hiding is enough to cancel: the armed action stays connected, but nobody can click a hidden
    // button, and the next ask() replaces the action.
    QObject::connect(cancel, &QPushButton::clicked, strip.frame, &QWidget::hide);
    // An explicit hide is needed, because Qt shows a child along with its parent unless the child
    // was hidden by hand.
    strip.frame->hide();
    return strip;
}

} // namespace

// The row comes back without a parent, so the caller has to place it in a layout or widget that
// will own it. Its handlers call back into this dialog and must not outlive it.
QFrame *BackupManagerDialog::_build_backup_row(const core::SavedBackupInfo &info, bool is_latest)
{
    auto *row = new QFrame();
    row->setObjectName(QStringLiteral("backupRow"));
    row->setStyleSheet(kept_colours(backup_looks::kRow));
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *top = new QWidget(row);
    top->setObjectName(QStringLiteral("backupRowTop"));
    top->setStyleSheet(backup_looks::kTopLine);
    QHBoxLayout *line = row_line(top);
    QLabel *time = plain_label(info.display_time, backup_looks::kTime, top);
    time->setObjectName(QStringLiteral("backupRowTime"));
    // A file name from disk: shown as it stands, never as markup.
    time->setToolTip(plain_prompt_text(info.filename));
    line->addWidget(time);
    if (is_latest)
        line->addWidget(plain_label(row_text("backup.tag_latest", "Latest"), backup_looks::kTagLatest, top));
    // Independent of the tag above: the newest backup may also be one made before a reset, and
    // then shows both tags.
    if (info.is_before_reset)
        line->addWidget(plain_label(row_text("backup.tag_reset", "Reset"), backup_looks::kTagReset, top));
    line->addStretch();
    QPushButton *restore = row_button(escape_mnemonic(row_text("backup.restore", "Restore")), "btnRowRestore", 24,
                                      backup_looks::kRestore, top);
    line->addWidget(restore);
    // The height of 0 skips the fixed height, as the square size set next covers both directions.
    QPushButton *remove = row_button(QString(), "btnRowDelete", 0, backup_looks::kDelete, top);
    remove->setFixedSize(26, 26);
    remove->setIcon(render_svg_icon(QStringLiteral("trash"), QStringLiteral("#94A3B8"), 14));
    remove->setIconSize(QSize(14, 14));
    remove->setToolTip(row_text("backup.delete", "Delete"));
    line->addWidget(remove);
    column->addWidget(top);

    const Strip strip = build_strip(row);
    column->addWidget(strip.frame);

    // The handler copies the strip and the backup's info, and the armed action copies the info
    // again. Both may run long after the caller's reference has gone.
    connect(restore, &QPushButton::clicked, row, core::guard_entry(core::lcBackup(), "backup row restore", [=, this] {
                ask(strip, kRestoreQuestion, info.display_time, [this, info] { _do_restore(info.path, info.display_time); });
            }));
    connect(remove, &QPushButton::clicked, row, core::guard_entry(core::lcBackup(), "backup row delete", [=, this] {
                ask(strip, kDeleteQuestion, info.display_time, [this, info] { _do_delete(info); });
            }));
    return row;
}

} // namespace kestrune::ui::dialogs
