#include "core/metadata_backfill.h"

#include "core/database.h"
#include "core/engine.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThreadPool>

#include <exception>
#include <utility>

namespace kestrune::core {

Q_LOGGING_CATEGORY(lcMetadataBackfill, "kestrune.core.metadata_backfill")

namespace {

// Captures read the disk and the write waits on SQLite's lock; two threads
// keep a second batch from queueing behind a slow folder without letting
// many writers fight over the database.
constexpr int kMaxThreads = 2;

} // namespace

MetadataBackfillService &MetadataBackfillService::instance()
{
    static MetadataBackfillService service;
    return service;
}

MetadataBackfillService::MetadataBackfillService()
    : m_pool(std::make_unique<QThreadPool>())
    , m_stopRequested(std::make_shared<std::atomic_bool>(false))
{
    m_pool->setObjectName(QStringLiteral("Kestrune-MetadataBackfill"));
    m_pool->setMaxThreadCount(kMaxThreads);
    // Stop before the application object goes, while logging and the event
    // loop still stand; the destructor is only the last resort.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, app,
                         [] { MetadataBackfillService::instance().shutdown(); });
    }
}

MetadataBackfillService::~MetadataBackfillService()
{
    if (!shutdown()) {
        // A task is still writing at process exit. Destroying the pool would
        // block until it ends; leaving it lets the process end, and the rows
        // keep empty tracking columns as an abandoned back-fill's do.
        qCWarning(lcMetadataBackfill) << "Metadata back-fill still running at exit; abandoning it";
        (void)m_pool.release();
    }
}

bool MetadataBackfillService::submit(QList<BackfillJob> jobs, std::shared_ptr<DatabaseManager> db_ref)
{
    if (m_stopRequested->load() || jobs.isEmpty() || !db_ref)
        return false;
    m_pool->start([jobs = std::move(jobs), db = std::move(db_ref), stop = m_stopRequested] {
        // Nothing may leave a pool thread's entry point.
        try {
            VirtualEngine::_backfill_metadata(jobs, db, [stop] { return stop->load(); });
        } catch (const std::exception &error) {
            qCWarning(lcMetadataBackfill) << "Metadata back-fill failed:" << error.what();
        } catch (...) {
            qCWarning(lcMetadataBackfill) << "Metadata back-fill failed";
        }
    });
    ++m_submitted;
    return true;
}

bool MetadataBackfillService::wait_for_idle(int timeout_ms)
{
    return m_pool->waitForDone(timeout_ms);
}

bool MetadataBackfillService::shutdown(int timeout_ms)
{
    m_stopRequested->store(true);
    m_pool->clear();
    return m_pool->waitForDone(timeout_ms);
}

void MetadataBackfillService::_restart_after_shutdown()
{
    m_pool->waitForDone();
    // Tasks of the old run keep the old flag; new ones get a fresh one.
    m_stopRequested = std::make_shared<std::atomic_bool>(false);
}

int MetadataBackfillService::submitted_count() const
{
    return m_submitted.load();
}

} // namespace kestrune::core
