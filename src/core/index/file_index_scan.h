#pragma once

// FileIndexScanService: runs scans of the file index on a worker thread of
// its own, so a walk over the user's files never holds the GUI thread.
// Progress and the outcome come back as signals on the service's thread;
// stop() ends the walk before its next file, and going away the service
// stops the scan that runs and waits for its thread.

#include "base/models.h"

#include <QObject>
#include <QString>

#include <memory>

class QThread;

namespace kestrune::core {

class DatabaseManager;
class FileIndexManager;

class FileIndexScanService : public QObject
{
    Q_OBJECT
public:
    explicit FileIndexScanService(std::shared_ptr<DatabaseManager> db, QObject *parent = nullptr);
    ~FileIndexScanService() override;

    // Starts a scan of `root`; false (and nothing started) while one runs.
    bool start(const IndexedRoot &root);
    // Asks the running scan to stop; its outcome still arrives.
    void stop();
    bool running() const { return m_thread != nullptr; }
    // For tests: whether the running scan was asked to stop; safe from the
    // scan's own thread.
    bool _stop_requested() const;

Q_SIGNALS:
    // Every 50th file of the walk: its count and path.
    void progress(qint64 count, const QString &path);
    // The scan ended, completed, failed or stopped.
    void finished(const kestrune::core::ScanSummary &summary);
    // The scan ended with an error (a database failure, an unreadable root).
    void failed(const QString &message);

private:
    void deliver(const ScanSummary &summary, const QString &error, bool ok);

    std::shared_ptr<DatabaseManager> m_db;
    std::shared_ptr<FileIndexManager> m_manager;
    QThread *m_thread = nullptr;
};

} // namespace kestrune::core
