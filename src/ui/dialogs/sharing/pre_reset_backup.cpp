/*
 * Runs backups on one shared worker thread and brings each answer back to the GUI thread. start()
 * creates a Run held by both the object and its worker: the flag in it tells the worker to end,
 * and its identity tells deliver() whether the answer is still wanted. stop() raises the flag,
 * forgets the Run and answers at once, so the worker's late answer no longer matches. The finished
 * result then goes to go_on_after_pre_reset_backup(), which decides whether the reset proceeds.
 */
#include "ui/dialogs/sharing/pre_reset_backup.h"

#include "base/entry_guard.h"
#include "core/sharing/backup.h"
#include "core/sharing/factory_reset.h"
#include "core/text/i18n.h"
#include "ui/prompts.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <exception>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcPreResetBackup, "kestrune.ui.dialogs.pre_reset_backup")

// The workers of every window's backups, a child of the application: a
// window never waits for them, the application joins them when it goes.
// One at a time, so two backups never read the database at once.
QThreadPool &backup_workers()
{
    // The QPointer turns null when the application deletes the pool, so a later call builds a new
    // one instead of using a dangling pointer.
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setObjectName(QStringLiteral("Kestrune-PreResetBackup"));
        pool->setMaxThreadCount(1);
    }
    return *pool;
}

PreResetBackup::Gate &gate_slot()
{
    static PreResetBackup::Gate gate;
    return gate;
}

} // namespace

// Shared ownership keeps the flag alive for the worker after the window's object is gone.
struct PreResetBackup::Run
{
    std::atomic_bool stop{false};
};

PreResetBackup::PreResetBackup(QObject *parent)
    : QObject(parent)
{
}

PreResetBackup::~PreResetBackup()
{
    if (m_run)
        m_run->stop = true;
}

PreResetBackupResult PreResetBackup::write_backup(const std::shared_ptr<core::DatabaseManager> &db,
                                                  const std::function<bool()> &stopped)
{
    PreResetBackupResult result;
    try {
        result.path = core::default_backup_path();
        // The path is set before the export, so it is filled in even when the export fails;
        // callers must test saved first.
        result.saved = core::BackupManager(db).export_backup_json(result.path, stopped);
    } catch (const std::exception &error) {
        result.saved = false;
        result.error = QString::fromUtf8(error.what());
    } catch (...) {
        result.saved = false;
        result.error = QStringLiteral("unknown error");
    }
    // A finished file wins over a late stop: if the export succeeded, stopped stays false. An
    // error raised after a stop counts as stopped, with its text kept.
    result.stopped = !result.saved && stopped && stopped();
    return result;
}

bool PreResetBackup::start(std::shared_ptr<core::DatabaseManager> db)
{
    if (m_run)
        return false;
    auto run = std::make_shared<Run>();
    m_run = run;
    // The gate is copied here, so a later set_gate() does not affect a backup already queued. The
    // lambda is mutable because its captures are moved on into the answer.
    backup_workers().start([run, self = QPointer<PreResetBackup>(this), gate = gate_slot(), db = std::move(db)]() mutable {
        PreResetBackupResult result;
        core::guarded(lcPreResetBackup(), "pre-reset backup", [&] {
            const auto stopped = [run] { return run->stop.load(); };
            if (gate)
                gate(stopped);
            result = write_backup(db, stopped);
        });
        // The database goes back with the answer, so its last owner lets it
        // go on the GUI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = std::move(self), run = std::move(run), db = std::move(db), result] {
                // The call is posted to the application, not to this object, so it runs and
                // releases the database even when the object has gone; self is therefore checked
                // here.
                if (self)
                    core::guarded(lcPreResetBackup(), "pre-reset backup finished", [&] { self->deliver(run, result); });
            },
            Qt::QueuedConnection);
    });
    return true;
}

void PreResetBackup::stop()
{
    if (!m_run)
        return;
    m_run->stop = true;
    // Cleared before the signal, so a slot may call start() again straight away.
    m_run.reset();
    PreResetBackupResult stopped;
    stopped.stopped = true;
    Q_EMIT finished(stopped);
}

// If run A is stopped and B started, A's answer differs from m_run and is dropped, while B stays
// running.
void PreResetBackup::deliver(const std::shared_ptr<Run> &run, const PreResetBackupResult &result)
{
    // A run that was stopped has been answered already.
    if (run != m_run)
        return;
    m_run.reset();
    Q_EMIT finished(result);
}

void PreResetBackup::set_gate(Gate gate)
{
    gate_slot() = std::move(gate);
}

bool PreResetBackup::wait_for_workers(int msecs)
{
    return backup_workers().waitForDone(msecs);
}

bool go_on_after_pre_reset_backup(QWidget *dialog, const QString &title, const PreResetBackupResult &result,
                                  const QLoggingCategory &category)
{
    if (result.stopped)
        return false;
    if (result.saved) {
        qCInfo(category).noquote() << QStringLiteral("Pre-reset backup saved: ") + result.path;
        return true;
    }
    if (!result.error.isEmpty())
        qCCritical(category).noquote() << QStringLiteral("Pre-reset backup failed: ") + result.error;
    // The dialog can be deleted while the question is open, so the answer counts only if this
    // pointer is still set.
    const QPointer<QWidget> self(dialog);
    const auto answer = prompts().warning(
        dialog, title,
        core::t(QStringLiteral("reset.backup_failed"),
                QStringLiteral("The backup could not be saved. Reset anyway, without a backup?")),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return self && answer == QMessageBox::Yes;
}

} // namespace kestrune::ui::dialogs
