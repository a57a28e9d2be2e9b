#pragma once

// Target sync keeps items linked to their targets while the program runs.
// It watches the parent folder of every tracked target (one non-recursive
// watch per folder), pairs a deletion with a matching creation into one
// move, ignores the program's own changes, retargets the stored items on
// the GUI thread and reports each change as a sync event (target_event,
// target_event.h), then asks the canvas to reload (reload_needed). Once
// after start it launches the background comparison of every tracked item
// with the disk.
//
// Threads: the service lives on the GUI thread. The observer's delivery
// thread runs the watcher callbacks; one scheduler thread expires pending
// deletions; a small pool runs delete resolutions and the start-up
// reconcile. None of them touches the database for writing or emits a
// public signal: they post through the private queued signals, and the
// GUI-thread slots apply and emit. The service owns every thread: stop()
// ends live watching (waiting for the observer at most STOP_WAIT_MS), and
// the destructor joins the scheduler and the pool.
//
// Locking: one non-re-entrant mutex, m_lock, guards the tables below and
// every write of the stopped flag (an atomic, read without it). Members
// named *_locked take a proof that the caller holds it and never take it
// themselves. Nothing is emitted and the engine is never called while it
// is held, and nothing done under it waits for an event delivery.

#include "core/engine/engine_tracking_types.h"
#include "core/storage/target_notes.h"
#include "core/sync/target_event.h"
#include "platform/fswatch.h"
#include "platform/linux/identity_walk.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class QThreadPool;
class QTimer;

namespace kestrune::core {

class VirtualEngine;
class DatabaseManager;
class DeleteScheduler;
class TargetSyncService;

// ---- path helpers (target_sync_paths.cpp) ---------------------------------

// The comparison form of a path, and the key of every table here: made
// absolute against the current folder, normalised on the text alone ("."
// and ".." applied, doubled and trailing separators gone, links not
// followed), then the profile's case rule (windows: lower case with "\").
QString _norm_fs_path(const QString &path_str);
// The absolute form: as _norm_fs_path without the case rule.
QString _abs_fs_path(const QString &path_str);
// A folder that is never watched: a program folder, or /System, /usr, /bin,
// /sbin or below (compared without case). Any error answers true.
bool _is_system_watch_dir(const QString &parent_path);
// Whether `path` lies below `folder`, both normalised: `folder` without its
// trailing separators, then "/", begins `path`.
bool _is_below(const QString &path, const QString &folder);
// The last component of an absolute path, lower-cased: how the index keys
// names for telling a rename from a move.
QString _lower_name(const QString &abs_path);
// The path without its last component; a drive root keeps its separator
// ("C:\x" -> "C:\"), as does the file-system root. Of a key, the key of
// the folder that holds it.
QString _parent_of(const QString &path);

// The missing entries of a comparison as the apply step reports them (see
// ReconcileMissing); any thread. (target_sync_reconcile_missing.cpp)
ReconcileMissing reconcile_missing_of(const ReconcileResult &result);

// ---- records of the tables -------------------------------------------------

struct TargetMeta
{
    QString abs_path{};   // absolute, case as stored
    QString name_lower{}; // last component, lower-cased
    qint64 size_bytes = 0;
    bool is_dir = false;

    bool operator==(const TargetMeta &) const = default;
};

struct PendingDelete
{
    QString abs_path{};
    QString name_lower{};
    qint64 size_bytes = 0;
    bool is_dir = false;
    // The scheduler's token of the expiry: the record owns it, and its timer
    // acts only while the record under its path still holds this token.
    quint64 timer = 0;
    double ts = 0; // monotonic seconds when recorded
};

struct RecentCreate
{
    QString abs_path{};
    QString name_lower{};
    qint64 size_bytes = 0;
    bool is_dir = false;
    double ts = 0;
};

// A small map that iterates in insertion order: overwriting a key keeps its
// place, a key removed and stored again goes to the end. Pairing picks the
// first match in this order.
template <typename Value>
class InsertionOrderedMap
{
public:
    using Entry = std::pair<QString, Value>;

    bool contains(const QString &key) const { return m_index.contains(key); }
    Value *find(const QString &key)
    {
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr : &(*it)->second;
    }
    void insert_or_assign(const QString &key, Value value)
    {
        if (Value *existing = find(key)) {
            *existing = std::move(value);
            return;
        }
        m_entries.emplace_back(key, std::move(value));
        m_index.insert(key, std::prev(m_entries.end()));
    }
    std::optional<Value> take(const QString &key)
    {
        const auto it = m_index.find(key);
        if (it == m_index.end())
            return std::nullopt;
        Value value = std::move((*it)->second);
        m_entries.erase(*it);
        m_index.erase(it);
        return value;
    }
    void clear()
    {
        m_entries.clear();
        m_index.clear();
    }
    qsizetype size() const { return m_index.size(); }
    bool empty() const { return m_entries.empty(); }
    auto begin() { return m_entries.begin(); }
    auto end() { return m_entries.end(); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }
    QStringList keys() const
    {
        QStringList keys;
        keys.reserve(m_index.size());
        for (const Entry &entry : m_entries)
            keys.append(entry.first);
        return keys;
    }

private:
    std::list<Entry> m_entries;
    QHash<QString, typename std::list<Entry>::iterator> m_index;
};

// What an item knows of its target besides the path, for finding it again.
struct QuickResolveQuery
{
    QString item_type = QStringLiteral("FILE");
    std::optional<qint64> vol_serial{};
    std::optional<qint64> file_index{};
    QString item_uuid{};
    std::optional<QString> source_lnk_path{};
};

// The adapter between the observer and the service. The observer keeps it
// alive; the service detaches it when it goes, after which a late event
// (from an observer thread that did not end in time) reaches nothing.
class _TargetSyncEventHandler final : public platform::fswatch::FsEventHandler
{
public:
    explicit _TargetSyncEventHandler(TargetSyncService *service);
    void on_created(const platform::fswatch::FsEvent &event) override;
    void on_deleted(const platform::fswatch::FsEvent &event) override;
    void on_moved(const platform::fswatch::FsEvent &event) override;
    void on_overflow() override;
    // Waits for a callback in progress, then forwards nothing more.
    void detach();

private:
    std::mutex m_mutex;
    TargetSyncService *m_service;
};

class TargetSyncService : public QObject
{
    Q_OBJECT

public:
    using LockProof = std::unique_lock<std::mutex>;
    using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

    // reload_debounce_ms is at least 20, delete_pair_window_sec at least
    // 0.05. Starts no thread and watches nothing.
    explicit TargetSyncService(VirtualEngine *engine = nullptr, double reload_debounce_ms = 300,
                               double delete_pair_window_sec = 2.5, QObject *parent = nullptr);
    ~TargetSyncService() override;

    VirtualEngine *engine() const { return m_engine; }
    int reload_debounce_ms() const { return m_reload_debounce_ms; }
    double delete_pair_window_sec() const { return m_delete_pair_window_sec; }

    static constexpr int STOP_WAIT_MS = 1500;
    static constexpr double DEFAULT_SELF_CHANGE_TTL_SEC = 5.0;
    static constexpr double MIN_SELF_CHANGE_TTL_SEC = 0.2;
    static constexpr double RECENT_CREATE_WINDOW_SEC = 1.5;
    static constexpr int SHORTCUT_RESOLVE_TIMEOUT_MS = 2000;
    static constexpr int UNRESOLVED_HISTORY_LIMIT = 100;

    // The normalised paths of the watched folders, copied under the lock.
    QSet<QString> watched_directories() const;

    // ---- watch set (target_sync_watch_set.cpp) -----------------------------

    // Rebuilds the tracked-target index from the engine's watchable targets
    // and brings the folder watches in line: one per distinct parent
    // folder. Clears the stopped flag; makes the observer when a folder is
    // wanted and there is none running. Without an engine nothing happens.
    // Engine errors reach the caller before any table changes. A request
    // still running when it is called applies nothing after it.
    void sync_watched_paths();
    // From the given entries; the next request reads the engine whole.
    void sync_watched_paths(const QList<WatchableTarget> &target_entries);
    // Bare paths, each as a "FILE" of size 0.
    void sync_watched_paths(const QStringList &target_paths);
    // Brings the index up to date with the engine on the service's pool,
    // never on the calling thread. It reads again only the targets whose
    // stored rows changed since the last run (the database's target notes)
    // and those the watcher moved in memory meanwhile, and changes their
    // records and their folders' watches alone, so an added item costs what
    // it changed, not what is stored. The whole set is read and rebuilt as
    // sync_watched_paths() does on the first run, after a stop, lost events,
    // the start-up comparison, a sync from given entries, a failed run or an
    // observer that ended, and when the notes say everything changed.
    // Requests while one runs are served by one more run after it;
    // watched_paths_synced follows when none is left. Counts as a sync and
    // runs the fault hook on the calling thread.
    void request_sync();
    // Restarts the reload debounce: reload_needed follows
    // reload_debounce_ms after the last call.
    void schedule_reload();

    // ---- the tracked-target index (target_sync_index.cpp) ------------------

    // A tracked target, or a folder above one.
    bool _matches_target_locked(const QString &norm_path, const LockProof &lock) const;
    // Withdraws the pending deletion of the path and of every path below it,
    // cancelling their timers; true when any was withdrawn.
    bool _cancel_pending_delete_locked(const QString &norm_path, const LockProof &lock);
    // Moves a tracked target, and the tracked targets below it, to a new
    // path in memory.
    void _retarget_in_memory_locked(const QString &norm_src, const QString &abs_src, const QString &norm_dest,
                                    const QString &abs_dest, const LockProof &lock);

    // ---- the program's own changes (target_sync_self_change.cpp) -----------

    // Marks `path` as changed by the program for `ttl_sec` (at least
    // MIN_SELF_CHANGE_TTL_SEC): reports on it, below it or on a folder above
    // it are ignored meanwhile. A new mark of a path replaces its deadline.
    // Empty, blank and network paths are ignored. Any thread.
    void mark_self_change(const QString &path, double ttl_sec = DEFAULT_SELF_CHANGE_TTL_SEC);
    // Takes the lock itself; drops expired marks.
    bool _is_self_change(const QString &norm_path) const;
    // The same for a path as given.
    bool is_self_change(const QString &path) const;

    // ---- watcher-thread callbacks (target_sync_watcher.cpp) ----------------

    void _on_watcher_moved(const QString &src_path, const QString &dest_path);
    void _on_watcher_deleted(const QString &path_str, bool is_dir_event);
    void _on_watcher_created(const QString &path_str, bool is_dir_event);
    // The expiry of a pending deletion, on the scheduler's thread; acts
    // only while the record under `norm` still holds `token`.
    void _on_delete_pair_timer(const QString &abs_path, const QString &norm, bool is_dir, quint64 token);
    // The kernel lost events: posts a re-sync and a reconcile.
    void _on_watcher_overflow();

    // ---- GUI-thread application (target_sync_apply.cpp) --------------------

    void _handle_raw_event_on_gui(const QString &event_type, const QString &src, const QString &dest,
                                  const QVariantMap &extra);
    void _handle_delete_expired_on_gui(const QString &deleted_path, bool is_dir);
    void _handle_delete_resolved_on_gui(const QString &old_path, const QString &resolved_path, int layer);
    // A watched folder went: each tracked target below it that is still
    // gone is reported missing, as a deleted file of its own would be.
    void _handle_folder_targets_gone_on_gui(const QString &folder, const QStringList &targets);
    void _handle_overflow_on_gui();

    // ---- start-up reconcile (target_sync_reconcile.cpp) --------------------

    // Reads the snapshot and runs the comparison on the service's pool,
    // which also prepares the missing entries for the apply step; the
    // result comes back queued. At most one runs. A snapshot that cannot
    // be read fails like the comparison: the empty result comes back.
    void start_startup_reconcile(double time_budget_sec = 10.0);
    // The whole reconcile on the calling (GUI) thread.
    ReconcileResult reconcile_now(double time_budget_sec = 10.0);
    QSet<QString> _get_unresolved_missing_paths() const;
    // The comparison, on the calling thread; it writes nothing. A present
    // target is noted restored (when its missing entry is open) and its
    // identity, fingerprint or tracking shortcut filled in where lacking;
    // a missing one is found again by file identity, else by its tracking
    // shortcut while the time budget lasts, and is retargeted, or listed
    // missing (an application: retargeted or uninstalled). Stops early
    // once the service stops.
    ReconcileResult _compute_reconcile(const QList<TrackedItemEntry> &snapshot, const QSet<QString> &unresolved_paths,
                                       double time_budget_sec = 10.0);
    // The apply step; clears the running flag.
    void _apply_reconcile_results(const ReconcileResult &result);
    bool reconcile_running() const { return m_reconcile_running; }

    // The new location of a missing target, found without asking the user;
    // nothing when none is found. (target_sync_self_change.cpp)
    std::optional<QString> try_quick_resolve_item(const QString &target_path, const QuickResolveQuery &query = {});

    // Ends live watching: under the lock sets the stopped flag, cancels and
    // drops every pending deletion and recent creation; stops the reload
    // timer; stops the observer, waiting at most STOP_WAIT_MS (errors
    // swallowed); then empties the watch tables. The tracking tables and
    // the marks stay. Workers still running find the flag and post
    // nothing. Harmless when repeated; a later sync watches again.
    void stop();
    bool stopped() const { return m_stopped.load(); }

    // ---- for tests ---------------------------------------------------------

    // Replaces how the observer is made (default: the inotify observer).
    void _set_observer_factory(platform::fswatch::ObserverFactory factory);
    // Replaces the monotonic clock of the marks and the pairing windows.
    void _set_clock(SteadyNow now);
    void _set_self_change_clock(SteadyNow now) { _set_clock(std::move(now)); }
    using QuickResolver = std::function<std::optional<QString>(const QString &target_path,
                                                               const QuickResolveQuery &query)>;
    void _set_quick_resolver(QuickResolver resolver) { m_quick_resolver = std::move(resolver); }
    // Runs before each sync and reconcile start; may throw.
    void _set_fault(std::function<void(const char *step)> fault) { m_fault = std::move(fault); }
    // Calls of sync_watched_paths, and whether a reconcile was launched.
    int sync_count() const { return m_sync_count; }
    // Rebuilds of the whole index from the engine, and the watchable
    // entries every sync read from it, rebuilds and updates alike.
    int _full_build_count() const { return m_full_builds.load(); }
    qint64 _entries_read() const { return m_entries_read.load(); }
    bool reconcile_started() const { return m_reconcile_started; }
    // Copies of the tables, taken under the lock.
    QSet<QString> _targets_norm() const;
    std::optional<TargetMeta> _target_meta(const QString &norm_path) const;
    QSet<QString> _missing_targets_norm() const;
    QStringList _pending_delete_keys() const;
    QStringList _recent_create_keys() const;
    QHash<QString, QString> _watched_parents_real() const;
    platform::fswatch::FsObserver *_observer() const { return m_observer.get(); }
    // Takes over a started observer, as a synchronisation would make one.
    void _adopt_observer(std::unique_ptr<platform::fswatch::FsObserver> observer);
    // Seconds of the service's monotonic clock.
    double _monotonic() const;
    // Application and reconcile launch: seams for the fingerprint of a
    // created file, the comparison, and the start of every pool task.
    using DnaProbe = std::function<std::optional<DnaRecord>(const QString &path)>;
    void _set_dna_probe(DnaProbe probe) { m_dna_probe = std::move(probe); }
    using ReconcileCompute = std::function<ReconcileResult(const QList<TrackedItemEntry> &snapshot,
                                                           const QSet<QString> &unresolved_paths,
                                                           double time_budget_sec)>;
    void _set_reconcile_compute(ReconcileCompute compute) { m_reconcile_compute = std::move(compute); }
    // The limits of the walks that look for missing items by identity
    // (the linux profile); the defaults when never set.
    void _set_identity_walk_limits(platform::IdentityWalkLimits limits) { m_identity_walk_limits = std::move(limits); }
    const platform::IdentityWalkLimits &_identity_walk_limits() const { return m_identity_walk_limits; }
    // Runs on the worker thread before the task ("resolve" or "reconcile").
    void _set_worker_gate(std::function<void(const char *task)> gate) { m_worker_gate = std::move(gate); }
    // Watch-set tests: the lock the *_locked members take as proof, and the pending table under it.
    LockProof _lock_for_test() const { return LockProof(m_lock); }
    InsertionOrderedMap<PendingDelete> &_pending_deletes_locked(const LockProof &) { return m_pending_deletes; }

Q_SIGNALS:
    void target_event(const QString &kind, const QString &old_path, const QString &new_path, const QVariant &payload);
    void reload_needed();
    // A requested synchronisation of the watch set has ended.
    void watched_paths_synced();

    // Private: emitted only by the service's own threads, connected queued
    // by the constructor.
    void _sig_raw_event(const QString &event_type, const QString &src, const QString &dest, const QVariantMap &extra);
    void _sig_delete_expired(const QString &deleted_path, bool is_dir);
    void _sig_delete_resolved(const QString &old_path, const QString &resolved_path, int layer);
    void _sig_folder_targets_gone(const QString &folder, const QStringList &targets);
    void _sig_reconcile_finished(const kestrune::core::ReconcileResult &result);
    void _sig_overflow();
    void _sig_sync_finished();

private:
    struct BuiltIndex;
    // Swaps in a built index and brings the watches in line; with a
    // generation, only while no stop or newer sync came after it was read.
    // False when it was too old to apply.
    bool _apply_index(BuiltIndex &built, std::optional<quint64> generation);
    // Replaces the records of `keys` with what `built` holds of them (none
    // where it holds nothing) and brings the watches of their folders in
    // line; as _apply_index, only while the generation is current.
    bool _apply_changes(BuiltIndex &built, const QSet<QString> &keys, quint64 generation);
    // The run of request_sync on the pool; a rebuild when `whole`.
    void _sync_on_worker(bool whole, quint64 generation);
    // What the next run has to read again: the notes and m_read_again,
    // taken (and so forgotten) together.
    TargetNotes::Taken _take_changes();
    // Hands changes taken by a run that could not apply them to the next.
    void _read_again_later(const TargetNotes::Taken &changes);
    void _start_sync_worker();
    void _on_sync_finished();
    // Takes m_observer_lock's proof by convention: the caller holds it.
    void _stop_observer_locked();
    // Stops the observer there is, forgets its watches and starts a new one
    // (m_observer_lock held).
    void _replace_observer_locked();
    // Records of the index that keep the count of targets per folder.
    void _track_locked(const QString &key, const TargetMeta &meta, const LockProof &lock);
    void _untrack_locked(const QString &key, const LockProof &lock);
    // The absolute paths of the tracked targets below a folder, marked
    // missing in the tables.
    QStringList _take_targets_below_locked(const QString &norm_folder, const LockProof &lock);
    // Records a target as missing and reports it to whoever uses it.
    void _report_missing_on_gui(const QString &old_path);
    // Runs `task` on the service's pool; the pool is joined by the destructor.
    void _run_worker(std::function<void()> task);
    // A comparison over 100 000 items holds lists that take tens of
    // milliseconds to free: they are let go on the pool, not on the GUI thread.
    void _let_go_on_worker(ReconcileResult result);

    VirtualEngine *m_engine;
    int m_reload_debounce_ms;
    double m_delete_pair_window_sec;

    mutable std::mutex m_lock;
    // ---- under m_lock
    QSet<QString> m_targets_norm;
    QHash<QString, TargetMeta> m_target_meta;
    QSet<QString> m_missing_targets_norm;
    // The tracked targets of each folder key (the key of a target's parent):
    // a folder whose count drops to nothing loses its watch.
    QHash<QString, int> m_folder_users;
    // Absolute paths the next sync reads again besides the notes: those
    // moved in memory since the last one (old and new, for what the engine
    // made of the move), and those a run took too late to apply.
    QSet<QString> m_read_again;
    // The next requested sync rebuilds the whole index.
    bool m_full_sync_needed = true;
    QHash<QString, platform::fswatch::WatchHandle> m_watches;
    QHash<QString, QString> m_watched_parents_real;
    InsertionOrderedMap<PendingDelete> m_pending_deletes;
    InsertionOrderedMap<RecentCreate> m_recent_creates;
    mutable QHash<QString, double> m_self_changes;
    // ---- written under m_lock, read anywhere
    std::atomic_bool m_stopped{false};

    // ---- under m_lock: raised by stop() and by sync_watched_paths, so a
    // sync read before either applies nothing
    quint64 m_sync_generation = 0;

    // The database whose target notes the service reads, and its reader.
    std::shared_ptr<DatabaseManager> m_db;
    TargetNotes::Reader m_notes_reader = 0;
    std::atomic_int m_full_builds{0};
    std::atomic<qint64> m_entries_read{0};

    std::shared_ptr<_TargetSyncEventHandler> m_handler;
    // Taken before m_lock, never after it: the observer is made, used and
    // stopped under it by the thread that syncs (the GUI thread or a worker
    // of the pool). The delivery thread never takes it.
    mutable std::mutex m_observer_lock;
    std::unique_ptr<platform::fswatch::FsObserver> m_observer;
    // ---- GUI thread only
    bool m_sync_running = false;
    bool m_sync_again = false;
    bool m_reconcile_running = false;
    QTimer *m_reload_timer = nullptr;

    std::unique_ptr<DeleteScheduler> m_scheduler;
    std::unique_ptr<QThreadPool> m_workers;

    platform::fswatch::ObserverFactory m_observer_factory;
    SteadyNow m_now;
    QuickResolver m_quick_resolver;
    std::function<void(const char *step)> m_fault;
    int m_sync_count = 0;
    bool m_reconcile_started = false;
    // Application and reconcile launch: test seams.
    DnaProbe m_dna_probe;
    ReconcileCompute m_reconcile_compute;
    std::function<void(const char *task)> m_worker_gate;
    platform::IdentityWalkLimits m_identity_walk_limits;
    // Application of events: the missing items with fingerprints, read once
    // per pass of the event queue (a burst of creations), dropped when the
    // queue has been worked through or this service changed the database.
    std::optional<QList<MissingTrackedItem>> m_missing_for_offers;
};

} // namespace kestrune::core
