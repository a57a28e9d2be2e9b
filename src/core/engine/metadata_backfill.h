#pragma once

// The process-wide worker that captures tracking data (file identity,
// tracking shortcut, fingerprint) for desktop items added in a deferred
// batch, after the batch has committed. Fingerprinting a dropped folder can
// take long, so it must not run on the thread that added the items.
//
// One pool task per batch; the tasks belong to this service, which stops
// them and joins its threads at shut-down instead of leaving them detached.
// A task holds the DatabaseManager by shared_ptr, so the manager outlives it
// whoever else lets go of it.

#include <QList>

#include <atomic>
#include <functional>
#include <memory>

class QThreadPool;

namespace kestrune::core {

class DatabaseManager;
struct BackfillJob;

class MetadataBackfillService
{
public:
    // Shut-down waits at most this long for running tasks.
    static constexpr int kDefaultShutdownTimeoutMs = 3000;

    // What one batch runs: VirtualEngine::_backfill_metadata unless a test
    // gives its own. `stop_requested` answers true once shut-down began.
    using Capture = std::function<void(const QList<BackfillJob> &jobs, const std::shared_ptr<DatabaseManager> &db,
                                       const std::function<bool()> &stop_requested)>;

    static MetadataBackfillService &instance();

    // The process uses instance(); tests make their own.
    explicit MetadataBackfillService(Capture capture = {}, int shutdown_timeout_ms = kDefaultShutdownTimeoutMs);
    // Shuts down; a batch still running after the time-out is waited for
    // all the same, so no thread of the pool outlives the service.
    ~MetadataBackfillService();
    MetadataBackfillService(const MetadataBackfillService &) = delete;
    MetadataBackfillService &operator=(const MetadataBackfillService &) = delete;

    // Queues one batch's jobs. Refused (false) after shutdown(): the rows
    // then keep empty tracking columns, as they would at process exit.
    bool submit(QList<BackfillJob> jobs, std::shared_ptr<DatabaseManager> db_ref);

    // Blocks until every queued and running batch is done or the time-out
    // has passed; true when idle. Tests wait with it.
    bool wait_for_idle(int timeout_ms);

    // Asks running tasks to stop after their current capture, drops queued
    // ones and joins the threads within `timeout_ms` (-1: the service's
    // own time-out). Idempotent.
    bool shutdown(int timeout_ms = -1);
    // Test hook: takes batches again after shutdown(), as a new run would.
    // Waits for the tasks still running first.
    void _restart_after_shutdown();

    // Batches accepted since start (tests tell from it whether a batch
    // started a back-fill).
    int submitted_count() const;

private:
    const Capture m_capture;
    const int m_shutdown_timeout_ms;
    std::unique_ptr<QThreadPool> m_pool;
    std::shared_ptr<std::atomic_bool> m_stopRequested;
    std::atomic_int m_submitted{0};
};

} // namespace kestrune::core
