#pragma once

// The full backup a factory reset saves first. Writing it reads the whole
// database and scales with the user's workspaces, so it runs on a worker;
// the result comes back to the GUI thread by a queued call.
//
// The window that asked may go at any time (Cancel, Esc, its close button):
// the backup is then stopped and leaves no file, whole or half-written, and
// no result reaches the window. Nothing waits for it: the workers belong to
// the application, which joins them when it goes, so a window closes at
// once however large the database is.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLoggingCategory;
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
    bool stopped = false; // stopped before it was written: no file
};

class PreResetBackup : public QObject
{
    Q_OBJECT

public:
    explicit PreResetBackup(QObject *parent = nullptr);
    // Stops a running backup; hears nothing of it any more.
    ~PreResetBackup() override;

    // Starts a backup and returns at once; false, starting nothing, while
    // one is still running.
    bool start(std::shared_ptr<core::DatabaseManager> db);
    bool running() const { return m_run != nullptr; }
    // Stops the backup that runs: `finished` follows at once, stopped; the
    // worker ends soon after and leaves no file.
    void stop();

    // What the worker does: a full backup of `db` written to a new
    // time-stamped file in the backups folder. An error of either step
    // counts as a failure and so does an export that reports nothing
    // written. Once `stopped` says so it ends early, leaving no file.
    static PreResetBackupResult write_backup(const std::shared_ptr<core::DatabaseManager> &db,
                                             const std::function<bool()> &stopped = {});

    // Asked on the worker before every backup started from now on is
    // written, with the stop of that backup; tests hold a backup there
    // with it, and put an empty one back.
    using Gate = std::function<void(const std::function<bool()> &stopped)>;
    static void set_gate(Gate gate);
    // Waits until no backup of any window runs (tests); false when the
    // time ran out.
    static bool wait_for_workers(int msecs);

Q_SIGNALS:
    // On the GUI thread, once per start.
    void finished(const kestrune::ui::dialogs::PreResetBackupResult &result);

private:
    struct Run;
    void deliver(const std::shared_ptr<Run> &run, const PreResetBackupResult &result);

    std::shared_ptr<Run> m_run;
};

// The step after the backup, the same from the reset dialog and the
// settings window: logs where the file went or why it failed and, when it
// failed, asks `dialog` (titled `title`) whether to reset without one.
// True to go on; false when the answer was No, the backup was stopped or
// `dialog` went away while the question was open.
bool go_on_after_pre_reset_backup(QWidget *dialog, const QString &title, const PreResetBackupResult &result,
                                  const QLoggingCategory &category);

} // namespace kestrune::ui::dialogs
