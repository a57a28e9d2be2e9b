/*
 * Runs one root scan at a time on a worker thread and brings its outcome back to the service's own
 * thread. `start` gives the worker a fresh manager, which `stop` and the destructor flag to end
 * the walk early. The worker emits `progress` from its own thread, then queues `deliver`, which
 * joins the thread, clears both members and emits the result. `m_thread` and `m_manager` are
 * touched only outside the worker, so they need no lock.
 */
#include "core/index/file_index_scan.h"

#include "base/entry_guard.h"
#include "core/index/file_index.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QThread>

Q_LOGGING_CATEGORY(lcIndexScan, "kestrune.core.indexer.scan")

namespace kestrune::core {

FileIndexScanService::FileIndexScanService(std::shared_ptr<DatabaseManager> db, QObject *parent)
    : QObject(parent)
    , m_db(std::move(db))
{
}

FileIndexScanService::~FileIndexScanService()
{
    if (!m_thread)
        return;
    m_manager->request_stop();
    m_thread->wait();
    delete m_thread;
}

bool FileIndexScanService::start(const IndexedRoot &root)
{
    // Stays set until `deliver` has run, so a start between the walk's end and its delivery is
    // refused too.
    if (m_thread)
        return false;
    // A manager per scan: its stop flag belongs to this scan alone.
    auto manager = std::make_shared<FileIndexManager>(m_db);
    m_manager = manager;
    m_thread = QThread::create([this, manager, root] {
        ScanSummary summary;
        QString error;
        const bool ok = guarded(lcIndexScan(), "file index scan", [&] {
            try {
                summary = manager->scan_root(root, [this](qint64 count, const QString &path) {
                    Q_EMIT progress(count, path);
                });
            } catch (const std::exception &failure) {
                error = QString::fromLocal8Bit(failure.what());
                // Caught only to keep the text; thrown on so that `ok` turns false.
                throw;
            }
        });
        if (!ok) {
            summary = ScanSummary{.root_id = root.id(), .root_path = root.path()};
            summary.status = QStringLiteral("FAILED");
            summary.error_message = error;
        }
        // The service waits for this thread before it goes, so it is alive
        // here; the queued call runs on its own thread after this returns.
        QMetaObject::invokeMethod(
            this, [this, summary, error, ok] { deliver(summary, error, ok); }, Qt::QueuedConnection);
    });
    m_thread->setObjectName(QStringLiteral("file index scan"));
    m_thread->start();
    return true;
}

void FileIndexScanService::stop()
{
    if (m_manager)
        m_manager->request_stop();
}

bool FileIndexScanService::_stop_requested() const
{
    return m_manager && m_manager->stop_requested();
}

void FileIndexScanService::deliver(const ScanSummary &summary, const QString &error, bool ok)
{
    guarded(lcIndexScan(), "file index scan outcome", [&] {
        if (m_thread) {
            // The queued call can arrive while the worker is still returning, and deleting a
            // running QThread aborts the program.
            m_thread->wait();
            delete m_thread;
            m_thread = nullptr;
        }
        // Cleared before the signals, so a slot may call `start` again at once.
        m_manager.reset();
        if (!ok)
            Q_EMIT failed(error);
        // Follows `failed` as well, with status "FAILED": each delivered scan ends here.
        Q_EMIT finished(summary);
    });
}

} // namespace kestrune::core
