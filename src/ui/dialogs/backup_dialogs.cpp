/*
 * Lists the JSON files of one folder and runs backups and restores on them. The list shows bare
 * file names, and a restore joins the chosen name to the folder again, so an item's text must
 * remain the exact file name. A backup is written within the click and the list is read anew
 * afterwards. A restore runs through the import reader and reports back to the dialog, which then
 * emits backup_restored or shows why it failed.
 */
#include "ui/dialogs/backup_dialogs.h"

#include "core/backup.h"
#include "core/backup_folder.h"
#include "core/database.h"
#include "core/import_reader.h"
#include "ui/common.h"
#include "ui/dialogs/list_dialog_frame.h"
#include "ui/prompts.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

// m_db is declared before m_backup_mgr and so is initialised first; the manager is built from the
// member because the parameter has already been moved from.
BackupManagerDialog::BackupManagerDialog(std::shared_ptr<core::DatabaseManager> db, QWidget *parent,
                                         const std::optional<QString> &backups_dir)
    : QDialog(parent)
    , m_db(std::move(db))
    , m_backup_mgr(std::make_unique<core::BackupManager>(m_db))
    , m_import_reader(std::make_unique<core::ImportFileReader>())
    , m_backups_dir(backups_dir.value_or(core::get_backups_dir(false)))
{
    QVBoxLayout *layout = frame_list_dialog(this, QStringLiteral("Backup & Restore"),
                                       QStringLiteral("Saved backups in ") + m_backups_dir + QLatin1Char(':'));
    m_list = new QListWidget(this);
    layout->addWidget(m_list);
    // Close has the reject role and ends the dialog. The two added buttons have the action role,
    // so they only emit clicked and leave it open.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *now = buttons->addButton(QStringLiteral("Back Up Now"), QDialogButtonBox::ActionRole);
    QPushButton *restore = buttons->addButton(QStringLiteral("Restore"), QDialogButtonBox::ActionRole);
    connect(now, &QPushButton::clicked, this, &BackupManagerDialog::back_up_now);
    connect(restore, &QPushButton::clicked, this, &BackupManagerDialog::restore_selected);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    apply_window_theme(this);
    reload();
}

// Defined here, where the classes behind the unique_ptr members are complete; the header only
// declares them.
BackupManagerDialog::~BackupManagerDialog() = default;

void BackupManagerDialog::reload()
{
    m_list->clear();
    // QDir::Time puts the newest file first. A folder that does not exist gives no names and so an
    // empty list.
    const QStringList names = QDir(m_backups_dir).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Time);
    for (const QString &name : names)
        new QListWidgetItem(name, m_list);
}

void BackupManagerDialog::back_up_now()
{
    // Stays false both when the export returns no value and when it throws, so the two failures
    // share one message.
    bool written = false;
    try {
        written = core::create_auto_backup(m_db, QStringLiteral("kestrune_backup"), m_backups_dir).has_value();
    } catch (const std::exception &) {
        // Told below; the export throws what went wrong.
    }
    if (!written)
        prompts().critical(this, QStringLiteral("Backup Failed"), QStringLiteral("Failed to export backup file."));
    reload();
}

void BackupManagerDialog::restore_selected()
{
    const QListWidgetItem *current = m_list->currentItem();
    if (!current)
        return;
    // The path is put together before the question opens, so it keeps naming the backup that was
    // asked about.
    const QString path = m_backups_dir + QLatin1Char('/') + current->text();
    if (prompts().question(this, QStringLiteral("Confirm Restore"),
                           plain_prompt_text(QStringLiteral("Restore the backup ") + current->text() + QStringLiteral("?")))
        != QMessageBox::Yes)
        return;
    // Read and parsed on a worker; the restore itself follows here.
    // Read, parsed and restored on a worker with a connection of its own.
    m_import_reader->read(path, this, [this](const QString &read_path, const core::ImportRead &read) {
        // This callback comes second, after the one below has left its result in read.prepared.
        // The presence of a value is tested before the cast, as casting an empty any throws.
        if (!read.document)
            core::log_import_read_failure(read, read_path, core::ImportFileKind::Backup);
        if (!read.document || !read.prepared.has_value() || !std::any_cast<bool>(read.prepared)) {
            const QString why = read.refusal.isEmpty() ? QString() : QStringLiteral("\n\n") + read.refusal;
            prompts().critical(this, QStringLiteral("Restore Failed"),
                               QStringLiteral("Could not restore backup from this file.") + why);
            return;
        }
        Q_EMIT backup_restored();
    }, [db = m_db](const QString &read_path, core::ImportRead &read) {
        // Uses the captured database pointer and a manager of its own rather than the dialog's
        // members.
        read.prepared = core::BackupManager(db).import_backup_document(*read.document, read_path);
    });
}

} // namespace kestrune::ui::dialogs
