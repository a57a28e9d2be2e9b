#pragma once

// The restores of a full backup that the windows start (the backup manager,
// the settings window's backup card), run by one object that outlives every
// window. A window may close while its restore runs: the restore still runs
// to its end, all or nothing, and a restore that changed the database is
// always announced.
//
// A window still there when its restore ends hears the outcome through its
// own `done` and tells its listeners itself; its `backup_restored` reaches
// the dock through the windows that opened it. When it has gone by then,
// `restored_unheard` carries the news instead to whoever listens for that
// database: the dock, which rebuilds itself and tells the canvas.
//
// Lives on the GUI thread, as a child of the application, which joins its
// worker when it goes.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kestrune::core {
class DatabaseManager;
class ImportFileReader;
struct RestoreOptions;
} // namespace kestrune::core

namespace kestrune::ui::dialogs {

class BackupRestores final : public QObject
{
    Q_OBJECT

public:
    // Whether the file was restored into the database.
    using Done = std::function<void(bool restored)>;

    // The one object, made on first use; call on the GUI thread.
    static BackupRestores &instance();
    ~BackupRestores() override;

    // Reads `path` on the worker and merges it into `db` in one write block.
    // `done` runs on this thread when it ends, if `asker` is still there.
    void restore(std::shared_ptr<core::DatabaseManager> db, const QString &path, const core::RestoreOptions &options,
                 QObject *asker, Done done);
    // A restore has been started whose end has not been handed on yet.
    bool busy() const { return m_running > 0; }

Q_SIGNALS:
    // `db` took a restore whose window had gone before it ended.
    void restored_unheard(const kestrune::core::DatabaseManager *db);
    // Every restore started so far has ended and been handed on.
    void idle();

private:
    explicit BackupRestores(QObject *parent);

    std::unique_ptr<core::ImportFileReader> m_reader;
    int m_running = 0;
};

} // namespace kestrune::ui::dialogs
