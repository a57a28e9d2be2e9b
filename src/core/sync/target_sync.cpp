/*
 * Sets up and tears down the service and joins its threads to its GUI-side slots. Observer
 * callbacks enter through an adapter that passes them on until it is detached, and what background
 * threads find comes back as private signals, connected queued, whose slots run later from the
 * service's event loop. Ending follows a strict order: first the flag and pending work, then the
 * observer, then the adapter, the scheduler and the pool, and last the notes reader. The remaining
 * functions hand pool tasks over, replace test seams or copy tables out under the lock.
 */
#include "core/sync/target_sync.h"

#include "core/engine/engine.h"
#include "core/storage/database.h"
#include "core/sync/delete_scheduler.h"
#include "base/entry_guard.h"

#include <QLoggingCategory>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcTargetSync, "kestrune.core.target_sync")

namespace kestrune::core {

// ---- the observer's adapter -------------------------------------------------

_TargetSyncEventHandler::_TargetSyncEventHandler(TargetSyncService *service)
    : m_service(service)
{
}

void _TargetSyncEventHandler::on_moved(const platform::fswatch::FsEvent &event)
{
    // A move without a destination gives no pair to forward, so it is dropped before the mutex is
    // taken.
    if (event.dest_path.isEmpty())
        return;
    // Held through the forwarded call and not just the null test; otherwise the service could be
    // destroyed between the two.
    const std::lock_guard lock(m_mutex);
    if (m_service)
        m_service->_on_watcher_moved(event.src_path, event.dest_path);
}

// The directory flag travels with the path because a deleted entry can no longer be examined on
// disk.
void _TargetSyncEventHandler::on_deleted(const platform::fswatch::FsEvent &event)
{
    const std::lock_guard lock(m_mutex);
    if (m_service)
        m_service->_on_watcher_deleted(event.src_path, event.is_directory);
}

void _TargetSyncEventHandler::on_created(const platform::fswatch::FsEvent &event)
{
    const std::lock_guard lock(m_mutex);
    if (m_service)
        m_service->_on_watcher_created(event.src_path, event.is_directory);
}

void _TargetSyncEventHandler::on_overflow()
{
    const std::lock_guard lock(m_mutex);
    if (m_service)
        m_service->_on_watcher_overflow();
}

// Must not be called from inside a callback: the mutex is not recursive and the callback already
// holds it. Calling it again is harmless.
void _TargetSyncEventHandler::detach()
{
    const std::lock_guard lock(m_mutex);
    m_service = nullptr;
}

// ---- the service ---------------------------------------------------------------

namespace {

// Turns the requested delay into whole milliseconds of at least 20: 300.9 gives 300, 5 gives 20,
// and NaN or either infinity gives 20. The clamp comes before the cast because converting a double
// outside the range of int is undefined; 1e12 therefore becomes 1000000000.
int debounce_floor(double ms)
{
    // The fraction is dropped, as an integer conversion does.
    return std::isfinite(ms) ? std::max(20, int(std::clamp(std::trunc(ms), -1e9, 1e9))) : 20;
}

} // namespace

TargetSyncService::TargetSyncService(VirtualEngine *engine, double reload_debounce_ms, double delete_pair_window_sec,
                                     QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_reload_debounce_ms(debounce_floor(reload_debounce_ms))
    , m_delete_pair_window_sec(std::isfinite(delete_pair_window_sec) ? std::max(0.05, delete_pair_window_sec) : 0.05)
    , m_handler(std::make_shared<_TargetSyncEventHandler>(this))
    , m_scheduler(std::make_unique<DeleteScheduler>())
    , m_workers(std::make_unique<QThreadPool>())
    , m_observer_factory(&platform::fswatch::make_inotify_observer)
{
    // Queued delivery copies arguments through their meta types, so these are registered before
    // the first connection. The static initialiser runs once per process, however many services
    // are made.
    static const bool registered = [] {
        qRegisterMetaType<ReconcileResult>();
        qRegisterMetaType<SyncPayload>();
        qRegisterMetaType<SharedSyncPayload>();
        return true;
    }();
    Q_UNUSED(registered);
    // Without an engine m_db stays null and the reader 0, which the destructor tests before
    // closing. An engine passed in must already have its database, as the notes are opened at
    // once.
    if (m_engine) {
        m_db = m_engine->db();
        m_notes_reader = m_db->target_notes().open();
    }

    m_reload_timer = new QTimer(this);
    m_reload_timer->setSingleShot(true);
    connect(m_reload_timer, &QTimer::timeout, this, &TargetSyncService::reload_needed);

    // The queued type matters even for an emission on the GUI thread: the slot never runs inside
    // the emitter, which may be in the middle of its own work.
    connect(this, &TargetSyncService::_sig_raw_event, this,
            guard_entry(lcTargetSync(), "target sync raw event",
                        [this](const QString &type, const QString &src, const QString &dest, const QVariantMap &extra) {
                            _handle_raw_event_on_gui(type, src, dest, extra);
                        }),
            Qt::QueuedConnection);
    connect(this, &TargetSyncService::_sig_delete_expired, this,
            guard_entry(lcTargetSync(), "target sync deletion expired",
                        [this](const QString &path, bool is_dir) { _handle_delete_expired_on_gui(path, is_dir); }),
            Qt::QueuedConnection);
    connect(this, &TargetSyncService::_sig_delete_resolved, this,
            guard_entry(lcTargetSync(), "target sync deletion resolved",
                        [this](const QString &old_path, const QString &resolved, int layer) {
                            _handle_delete_resolved_on_gui(old_path, resolved, layer);
                        }),
            Qt::QueuedConnection);
    connect(this, &TargetSyncService::_sig_folder_targets_gone, this,
            guard_entry(lcTargetSync(), "target sync folder gone",
                        [this](const QString &folder, const QStringList &targets) {
                            _handle_folder_targets_gone_on_gui(folder, targets);
                        }),
            Qt::QueuedConnection);
    connect(this, &TargetSyncService::_sig_sync_finished, this,
            guard_entry(lcTargetSync(), "target sync watch set synced", [this] { _on_sync_finished(); }),
            Qt::QueuedConnection);
    // Applying comes first, while the result is intact; only then is a copy handed on to be freed
    // elsewhere.
    connect(this, &TargetSyncService::_sig_reconcile_finished, this,
            guard_entry(lcTargetSync(), "target sync reconcile finished",
                        [this](const ReconcileResult &result) {
                            _apply_reconcile_results(result);
                            _let_go_on_worker(result);
                        }),
            Qt::QueuedConnection);
    connect(this, &TargetSyncService::_sig_overflow, this,
            guard_entry(lcTargetSync(), "target sync overflow", [this] { _handle_overflow_on_gui(); }),
            Qt::QueuedConnection);
}

TargetSyncService::~TargetSyncService()
{
    // All joining happens in this body, before any member is destroyed, so threads still finishing
    // find the tables and mutexes alive.
    stop();
    // A late event of an observer that did not end in time reaches nothing.
    m_handler->detach();
    // Expiries call into this object from the scheduler's thread, so that thread has to end before
    // the tables go.
    m_scheduler->shutdown();
    // Workers see the stopped flag and end; their posts to a service that is
    // going are dropped with it.
    m_workers->waitForDone();
    // Closed only after the pool has been joined, since a sync running there reads the notes
    // through this reader.
    if (m_db)
        m_db->target_notes().close(m_notes_reader);
}

QSet<QString> TargetSyncService::watched_directories() const
{
    const std::lock_guard lock(m_lock);
    QSet<QString> folders;
    folders.reserve(m_watches.size());
    for (auto it = m_watches.cbegin(); it != m_watches.cend(); ++it)
        folders.insert(it.key());
    return folders;
}

void TargetSyncService::schedule_reload()
{
    // Starting a running timer restarts it: with a delay of 300, calls at 0, 100 and 200 ms give
    // one signal at about 500 ms. Call it on the service's thread, as a QTimer requires.
    m_reload_timer->start(m_reload_debounce_ms);
}

void TargetSyncService::stop()
{
    {
        LockProof lock(m_lock);
        m_stopped = true;
        ++m_sync_generation;
        // The watches go: a later sync makes them all again.
        m_full_sync_needed = true;
        // Cancelled before the map is cleared, because the tokens exist only in the records. An
        // expiry already under way then finds no record and does nothing.
        for (auto &[key, pending] : m_pending_deletes)
            m_scheduler->cancel(pending.timer);
        m_pending_deletes.clear();
        m_recent_creates.clear();
    }
    m_reload_timer->stop();
    // A run still going finds the raised generation; none follows it.
    m_sync_again = false;
    // m_lock was released above, since m_observer_lock must be taken first when both are held. It
    // also stays free while the observer stops, so a callback waiting for it can finish.
    const std::lock_guard observer_lock(m_observer_lock);
    // Without an observer the watch tables are left as they are: only a
    // stopped observer makes its watches meaningless.
    if (!m_observer)
        return;
    _stop_observer_locked();
    const std::lock_guard lock(m_lock);
    m_watches.clear();
    m_watched_parents_real.clear();
}

void TargetSyncService::_stop_observer_locked()
{
    if (!m_observer)
        return;
    // Part of shut-down: an observer that will not stop is logged and left
    // to end by itself rather than failing the caller.
    guarded(lcTargetSync(), "target watcher stop", [this] {
        if (!m_observer->stop(STOP_WAIT_MS))
            qCWarning(lcTargetSync) << "Target watcher did not stop within" << STOP_WAIT_MS << "ms";
    });
    // Outside the guarded call, so the pointer is cleared whether the stop succeeded, timed out or
    // threw.
    m_observer.reset();
}

void TargetSyncService::_let_go_on_worker(ReconcileResult result)
{
    // The event that carried the result frees its copy when the slot
    // returns; this one goes to the pool once control is back in the event
    // loop, so the last reference, and the freeing, end up there.
    QTimer::singleShot(0, this, [this, held = std::make_shared<ReconcileResult>(std::move(result))]() mutable {
        // The task body is empty: destroying its capture is the work. The outer lambda is mutable
        // so that the pointer is really moved; from a const capture it would be copied, and the
        // GUI thread could keep the last reference.
        _run_worker([held = std::move(held)] {});
    });
}

void TargetSyncService::_run_worker(std::function<void()> task)
{
    m_workers->start(guard_entry(lcTargetSync(), "target sync worker", std::move(task)));
}

// ---- for tests ---------------------------------------------------------------------

void TargetSyncService::_set_observer_factory(platform::fswatch::ObserverFactory factory)
{
    // Affects only observers made afterwards; one already running stays.
    m_observer_factory = std::move(factory);
}

void TargetSyncService::_adopt_observer(std::unique_ptr<platform::fswatch::FsObserver> observer)
{
    const std::lock_guard observer_lock(m_observer_lock);
    m_observer = std::move(observer);
}

void TargetSyncService::_set_clock(SteadyNow now)
{
    const std::lock_guard lock(m_lock);
    m_now = std::move(now);
}

// Takes no lock, so it can be called with the non-re-entrant m_lock held.
double TargetSyncService::_monotonic() const
{
    const auto now = m_now ? m_now() : std::chrono::steady_clock::now();
    // Seconds with their fraction, so 2500 ms reads as 2.5. The clock's starting point is
    // arbitrary: only differences between two readings mean anything.
    return std::chrono::duration<double>(now.time_since_epoch()).count();
}

QSet<QString> TargetSyncService::_targets_norm() const
{
    const std::lock_guard lock(m_lock);
    // The copy is made before the lock is released; later changes to the table do not show in it.
    return m_targets_norm;
}

std::optional<TargetMeta> TargetSyncService::_target_meta(const QString &norm_path) const
{
    const std::lock_guard lock(m_lock);
    const auto it = m_target_meta.constFind(norm_path);
    // An untracked path gives nullopt, which differs from a tracked target with size 0.
    return it == m_target_meta.cend() ? std::nullopt : std::optional<TargetMeta>(*it);
}

QSet<QString> TargetSyncService::_missing_targets_norm() const
{
    const std::lock_guard lock(m_lock);
    return m_missing_targets_norm;
}

QStringList TargetSyncService::_pending_delete_keys() const
{
    const std::lock_guard lock(m_lock);
    // Keys come in insertion order, the order in which pairing looks for a match.
    return m_pending_deletes.keys();
}

QStringList TargetSyncService::_recent_create_keys() const
{
    const std::lock_guard lock(m_lock);
    return m_recent_creates.keys();
}

QHash<QString, QString> TargetSyncService::_watched_parents_real() const
{
    const std::lock_guard lock(m_lock);
    return m_watched_parents_real;
}

} // namespace kestrune::core
