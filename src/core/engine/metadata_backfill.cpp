#include "core/engine/metadata_backfill.h"

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "base/entry_guard.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThreadPool>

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
    static const bool stops_on_quit = [] {
        // Stop before the application object goes, while logging and the
        // event loop still stand; the destructor is only the last resort.
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { service.shutdown(); });
        return true;
    }();
    Q_UNUSED(stops_on_quit)
    return service;
}

MetadataBackfillService::MetadataBackfillService(Capture capture, int shutdown_timeout_ms)
    : m_capture(capture ? std::move(capture) : Capture(&VirtualEngine::_backfill_metadata))
    , m_shutdown_timeout_ms(shutdown_timeout_ms)
    , m_pool(std::make_unique<QThreadPool>())
    , m_stopRequested(std::make_shared<std::atomic_bool>(false))
{
    // Made before the service, so the process-wide service destroyed at exit
    // still has its category to log with.
    (void)lcMetadataBackfill();
    m_pool->setObjectName(QStringLiteral("Kestrune-MetadataBackfill"));
    m_pool->setMaxThreadCount(kMaxThreads);
}

MetadataBackfillService::~MetadataBackfillService()
{
    if (!shutdown()) {
        // A task is still writing (a capture does not stop halfway). Its
        // threads are joined all the same: one left running would write to
        // the database while the process tears down.
        qCWarning(lcMetadataBackfill) << "Metadata back-fill still running at exit; waiting for it";
        m_pool->waitForDone();
    }
}

bool MetadataBackfillService::submit(QList<BackfillJob> jobs, std::shared_ptr<DatabaseManager> db_ref)
{
    if (m_stopRequested->load() || jobs.isEmpty() || !db_ref)
        return false;
    m_pool->start(core::guard_entry(lcMetadataBackfill(), "metadata back-fill",
                                    [capture = m_capture, jobs = std::move(jobs), db = std::move(db_ref),
                                     stop = m_stopRequested] { capture(jobs, db, [stop] { return stop->load(); }); }));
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
    return m_pool->waitForDone(timeout_ms < 0 ? m_shutdown_timeout_ms : timeout_ms);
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
