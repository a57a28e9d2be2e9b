#pragma once

// The full backup a factory reset saves first. Writing it reads the whole
// database and scales with the user's workspaces, so it runs on a worker of
// its own; the result comes back to the GUI thread by a queued call. The
// object owns the worker: going away, it waits for a running backup to end,
// so no write outlives it and its result reaches nothing.

#include <QObject>
#include <QString>

#include <memory>

class QLoggingCategory;
class QThreadPool;
class QWidget;

namespace kestrune::core {
class DatabaseManager;
}

namespace kestrune::ui::dialogs {

struct PreResetBackupResult
{
    bool saved = false;
    QString path{};   // where the file was written
    QString error{};  // what a raised error said; empty when none was raised
};

class PreResetBackup : public QObject
{
    Q_OBJECT

public:
    explicit PreResetBackup(QObject *parent = nullptr);
    ~PreResetBackup() override;

    // Starts a backup and returns at once; false, starting nothing, while
    // one is still running.
    bool start(std::shared_ptr<core::DatabaseManager> db);
    bool running() const { return m_running; }

    // What the worker does: a full backup of `db` written to a new
    // time-stamped file in the backups folder. An error of either step
    // counts as a failure and so does an export that reports nothing
    // written.
    static PreResetBackupResult write_backup(const std::shared_ptr<core::DatabaseManager> &db);

Q_SIGNALS:
    // On the GUI thread, once per start.
    void finished(const kestrune::ui::dialogs::PreResetBackupResult &result);

private:
    std::unique_ptr<QThreadPool> m_pool;
    bool m_running = false;
};

// The step after the backup, the same from the reset dialog and the
// settings window: logs where the file went or why it failed and, when it
// failed, asks `dialog` (titled `title`) whether to reset without one.
// True to go on; false when the answer was No or `dialog` went away while
// the question was open.
bool go_on_after_pre_reset_backup(QWidget *dialog, const QString &title, const PreResetBackupResult &result,
                                  const QLoggingCategory &category);

} // namespace kestrune::ui::dialogs
