/*
 * Builds the backup window and runs its actions, with `m_working` deciding whether one may start.
 * Backing up and restoring take a WorkInProgress from begin_work() and pass its finishing()
 * callback to the code that does the long work; the callback then reports in the banner. Deleting
 * is done directly in the call. After a success the rows are thrown away and built again from the
 * folder, so the list follows the disk and is never patched by hand.
 */
#include "ui/dialogs/sharing/backup_dialogs.h"

#include "base/entry_guard.h"
#include "core/sharing/backup.h"
#include "core/sharing/backup_folder.h"
#include "core/sharing/backup_json.h"
#include "core/storage/database.h"
#include "core/text/i18n.h"
#include "core/storage/owned_worker.h"
#include "ui/common.h"
#include "ui/dialogs/sharing/backup_looks.h"
#include "ui/dialogs/sharing/backup_restores.h"
#include "ui/dialogs/sharing/kept_colours.h"
#include "ui/icons/icons.h"
#include "ui/prompts.h"
#include "ui/work_in_progress.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

// The key is read as Latin-1 and the default text as UTF-8, so only the text may hold characters
// beyond Latin-1.
QString backup_text(const char *key, const char *default_text)
{
    return core::t(QString::fromLatin1(key), QString::fromUtf8(default_text));
}

// Placeholders are filled after translation, so a translator moves them.
QString filled(QString text, QLatin1StringView placeholder, const QString &value)
{
    // Works on its own copy of the text: "Saved backup ({name})." with "a.json" for "{name}"
    // becomes "Saved backup (a.json).". A translation without the placeholder comes back
    // unchanged.
    return text.replace(placeholder, value);
}

QPushButton *header_button(QWidget *parent)
{
    // Buttons take "&" as the mark of a shortcut key, so a translated text has to be escaped to
    // show one.
    auto *button = new QPushButton(escape_mnemonic(backup_text("backup.btn_backup_short", "Back up")), parent);
    button->setFixedHeight(26);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(kept_colours(backup_looks::kBackUpButton));
    return button;
}

QPushButton *import_link(QWidget *parent)
{
    auto *button = new QPushButton(escape_mnemonic(backup_text("backup.import_backup", "Import backup")), parent);
    button->setFlat(true);
    button->setIcon(render_svg_icon(QStringLiteral("folder"), QStringLiteral("#60A5FA"), 14));
    button->setIconSize(QSize(14, 14));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(kept_colours(backup_looks::kImportLink));
    return button;
}

QFrame *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(kept_colours(backup_looks::kSeparator));
    return line;
}

} // namespace

// `db` is moved into m_db and is empty in the body; use the member there. The standard folder is
// looked up even when `backups_dir` is given, because value_or() evaluates its argument first.
BackupManagerDialog::BackupManagerDialog(std::shared_ptr<core::DatabaseManager> db, QWidget *parent,
                                         const std::optional<QString> &backups_dir)
    : QDialog(parent)
    , m_db(std::move(db))
    , m_backups_dir(backups_dir.value_or(core::get_backups_dir(false)))
    , m_worker(std::make_unique<core::OwnedWorker>())
{
    setWindowTitle(backup_text("backup.title", "Backup & Restore"));
    setModal(true);
    // Set before the window is first shown, since changing the flags hides a visible window.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setStyleSheet(kept_colours(backup_looks::kDialog));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 14, 16, 14);
    root->setSpacing(10);
    // Ties the window to the layout's size hint: it grows and shrinks by itself as the banner, the
    // busy bar and the rows come and go, and the user cannot resize it.
    root->setSizeConstraint(QLayout::SetFixedSize);
    // In a vertical layout a strut sets a least width: 358 px of content plus two margins of 16
    // make the window at least 390 px wide.
    root->addStrut(358);

    auto *header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    auto *title = new QLabel(backup_text("backup.title", "Backup & Restore"), this);
    title->setObjectName(QStringLiteral("backupTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(kept_colours(backup_looks::kTitle));
    header->addWidget(title);
    header->addStretch();
    m_btn_backup_now = header_button(this);
    connect(m_btn_backup_now, &QPushButton::clicked, this,
            core::guard_entry(core::lcBackup(), "backup manager back up", [this] { _on_create_backup(); }));
    header->addWidget(m_btn_backup_now);
    root->addLayout(header);

    m_status_banner = new QLabel(this);
    m_status_banner->setObjectName(QStringLiteral("backupStatus"));
    // Messages carry file names from disk: never markup.
    m_status_banner->setTextFormat(Qt::PlainText);
    m_status_banner->setWordWrap(true);
    m_status_banner->setStyleSheet(kept_colours(backup_looks::kBannerSuccess));
    m_status_banner->hide();
    root->addWidget(m_status_banner);

    m_busy = new QProgressBar(this);
    m_busy->setObjectName(QStringLiteral("backupBusy"));
    // An empty range makes the bar move without showing a share done; the work reports no
    // progress.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    // Twice the 2 px corner radius in its sheet, which makes the ends round.
    m_busy->setFixedHeight(4);
    m_busy->setStyleSheet(kept_colours(backup_looks::kBusy));
    m_busy->hide();
    root->addWidget(m_busy);

    // The rows have a layout of their own, so they can be replaced without disturbing what stands
    // above and below.
    m_rows_container = new QVBoxLayout();
    m_rows_container->setContentsMargins(0, 0, 0, 0);
    m_rows_container->setSpacing(6);
    root->addLayout(m_rows_container);

    root->addWidget(separator(this));

    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(0, 2, 0, 0);
    footer->setSpacing(8);
    m_btn_import_backup = import_link(this);
    connect(m_btn_import_backup, &QPushButton::clicked, this,
            core::guard_entry(core::lcBackup(), "backup manager import", [this] { _on_import_backup(); }));
    footer->addWidget(m_btn_import_backup);
    footer->addStretch();
    root->addLayout(footer);

    // The rows go in before the window is centred, because its height depends on them.
    _reload_backups();
    apply_window_theme(this);
    if (parent)
        center_window_safely(this, parent, 60);
}

// Defined here, where OwnedWorker is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
BackupManagerDialog::~BackupManagerDialog() = default;

void BackupManagerDialog::_set_status(const QString &message, bool error)
{
    if (message.isEmpty()) {
        m_status_banner->hide();
        return;
    }
    // Set for every message, since the label may still wear the look of the previous one.
    m_status_banner->setStyleSheet(kept_colours(error ? backup_looks::kBannerError : backup_looks::kBannerSuccess));
    m_status_banner->setText(message);
    m_status_banner->show();
}

// Takes the rows out of the window at once but deletes them later, because the call may come from
// a button inside one of them. Each is hidden before it loses its parent, as a widget without a
// parent counts as a window of its own.
void BackupManagerDialog::_clear_rows()
{
    for (QWidget *row : std::as_const(m_row_widgets)) {
        m_rows_container->removeWidget(row);
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    m_row_widgets.clear();
}

void BackupManagerDialog::_reload_backups()
{
    _clear_rows();
    const QList<core::SavedBackupInfo> backups = core::list_saved_backups(3, m_backups_dir);
    if (backups.isEmpty()) {
        auto *empty = new QLabel(backup_text("backup.empty", "No backups saved in Kestrune Backups yet."), this);
        empty->setObjectName(QStringLiteral("backupEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(kept_colours(backup_looks::kEmpty));
        m_rows_container->addWidget(empty);
        // The label is listed like a row, so the next _clear_rows() removes it too.
        m_row_widgets.append(empty);
        return;
    }
    for (qsizetype index = 0; index < backups.size(); ++index) {
        // The first entry is tagged as the latest, which relies on the list coming newest first.
        QFrame *row = _build_backup_row(backups.at(index), index == 0);
        m_rows_container->addWidget(row);
        m_row_widgets.append(row);
    }
}

// Buttons inside the rows are not touched here, so start_restore() and _do_delete() check
// `m_working` themselves.
void BackupManagerDialog::set_working(bool working)
{
    m_working = working;
    m_busy->setVisible(working);
    m_btn_backup_now->setEnabled(!working);
    m_btn_import_backup->setEnabled(!working);
}

WorkInProgress *BackupManagerDialog::begin_work()
{
    return new WorkInProgress(this, QString(), [this](bool working) { set_working(working); });
}

void BackupManagerDialog::_on_create_backup()
{
    // The disabled button is not enough: the method is public and can be called without it.
    if (m_working)
        return;
    WorkInProgress *work = begin_work();
    // The whole database is read and written out: on the worker, with
    // that thread's own connection.
    m_worker->run(
        this,
        [db = m_db, folder = m_backups_dir]() -> std::any {
            // Uses only the captured copies of the database pointer and the folder, never the
            // window, because widgets may be touched only on the UI thread.
            return core::create_auto_backup(db, QStringLiteral("kestrune_backup"), folder);
        },
        work->finishing([this](const std::any &result) {
            // The pointer form of any_cast gives null instead of throwing when the result is empty
            // or of another type. The type named here must match the job's return type exactly, or
            // a good backup would be reported as failed.
            const auto *path = std::any_cast<std::optional<QString>>(&result);
            _reload_backups();
            if (path && *path)
                _set_status(filled(backup_text("backup.saved_msg", "Saved backup ({name})."), QLatin1StringView("{name}"),
                                   QFileInfo(**path).fileName()));
            else
                _set_status(backup_text("backup.save_failed", "Failed to save backup."), true);
            Q_EMIT action_finished();
        }));
}

void BackupManagerDialog::_do_restore(const QString &backup_path, const QString &display_label)
{
    start_restore(backup_path, display_label, {});
}

void BackupManagerDialog::start_restore(const QString &backup_path, const QString &display_label,
                                        const core::RestoreOptions &options)
{
    if (m_working)
        return;
    WorkInProgress *work = begin_work();
    // Run by an object that outlives this window: closed meanwhile, the
    // window is not there to tell, and the restore is announced all the same.
    BackupRestores::instance().restore(
        m_db, backup_path, options, this,
        work->finishing([this, display_label](bool restored) { finish_restore(restored, display_label); }));
}

// On success `backup_restored` goes out first, so directly connected listeners have run before the
// list and the banner change. On failure the rows stay as they are. `action_finished` follows in
// both cases.
void BackupManagerDialog::finish_restore(bool restored, const QString &display_label)
{
    if (restored) {
        Q_EMIT backup_restored();
        _reload_backups();
        _set_status(filled(backup_text("backup.restored_msg", "Restored backup ({time})."), QLatin1StringView("{time}"),
                           display_label));
    } else {
        _set_status(backup_text("backup.restore_failed_body", "Could not restore backup from this file."), true);
    }
    Q_EMIT action_finished();
}

// `info` must stay valid through the reload, because the message reads its display time after the
// rows have been replaced.
void BackupManagerDialog::_do_delete(const core::SavedBackupInfo &info)
{
    if (m_working)
        return;
    // A returned text is the reason for the refusal and is shown as it stands; no value means the
    // backup was deleted.
    if (const std::optional<QString> refused = core::delete_saved_backup(info.path, m_backups_dir)) {
        _set_status(*refused, true);
        return;
    }
    _reload_backups();
    _set_status(
        filled(backup_text("backup.deleted_msg", "Deleted backup ({time})."), QLatin1StringView("{time}"), info.display_time));
}

void BackupManagerDialog::_on_import_backup()
{
    // The folder is made first because the file picker opens in it; mkpath() also succeeds when it
    // already exists.
    if (m_working || !QDir().mkpath(m_backups_dir))
        return;
    // The window can be destroyed while the file picker is open. The pointer then turns null, and
    // the check after the picker returns before any member is used.
    const QPointer<BackupManagerDialog> self(this);
    const QString path = prompts().open_file(this, backup_text("backup.browse_dialog_title", "Select Kestrune Backup File"),
                                             m_backups_dir, QStringLiteral("JSON Backup (*.json)"));
    if (!self || path.isEmpty())
        return;
    // A file from anywhere is someone else's until shown otherwise.
    start_restore(path, QFileInfo(path).fileName(), {.from_outside = true});
}

} // namespace kestrune::ui::dialogs
