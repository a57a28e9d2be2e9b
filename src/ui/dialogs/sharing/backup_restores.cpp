#include "ui/dialogs/sharing/backup_restores.h"

#include "base/entry_guard.h"
#include "core/sharing/backup.h"
#include "core/sharing/backup_json.h"
#include "core/sharing/import_reader.h"

#include <QCoreApplication>
#include <QPointer>

namespace kestrune::ui::dialogs {

BackupRestores &BackupRestores::instance()
{
    static QPointer<BackupRestores> the;
    if (!the)
        the = new BackupRestores(QCoreApplication::instance());
    return *the;
}

BackupRestores::BackupRestores(QObject *parent)
    : QObject(parent)
    , m_reader(std::make_unique<core::ImportFileReader>())
{
}

BackupRestores::~BackupRestores() = default;

void BackupRestores::restore(std::shared_ptr<core::DatabaseManager> db, const QString &path,
                             const core::RestoreOptions &options, QObject *asker, Done done)
{
    ++m_running;
    const core::DatabaseManager *key = db.get();
    // Read under the import size cap, checked and merged in one write block
    // on the worker with a connection of its own; only the outcome comes
    // back here, to this object, which is there whoever asked.
    m_reader->read(
        path, this,
        [this, key, asker = QPointer<QObject>(asker), done = std::move(done)](const QString &read_path,
                                                                             const core::ImportRead &read) {
            const auto *restored = std::any_cast<bool>(&read.prepared);
            if (!restored)
                core::log_import_read_failure(read, read_path, core::ImportFileKind::Backup);
            const bool landed = restored && *restored;
            --m_running;
            if (asker) {
                if (done)
                    core::guarded(core::lcBackup(), "telling a restore", [&] { done(landed); });
            } else if (landed) {
                Q_EMIT restored_unheard(key);
            }
            if (m_running == 0)
                Q_EMIT idle();
        },
        [db = std::move(db), options](const QString &read_path, core::ImportRead &read) {
            read.prepared = core::BackupManager(db).import_backup_document(*read.document, read_path, options);
            // Freed here: a large document takes a while to take apart.
            read.document.reset();
        });
}

} // namespace kestrune::ui::dialogs
