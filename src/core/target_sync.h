#pragma once

// Target sync: watches the files and folders that desktop items point at
// and relinks items when their targets move. Its events are handed to the
// GUI thread and emitted there. For now it keeps its settings and the
// engine and watches nothing; the watching arrives with the target-sync
// feature.

#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace kestrune::core {

class VirtualEngine;

// What an item knows of its target besides the path, for finding it again.
struct QuickResolveQuery
{
    QString item_type = QStringLiteral("FILE");
    std::optional<qint64> vol_serial{};
    std::optional<qint64> file_index{};
    QString item_uuid{};
    std::optional<QString> source_lnk_path{};
};

class TargetSyncService : public QObject
{
    Q_OBJECT

public:
    // The reload debounce is at least 20 ms, the delete pairing window at
    // least 0.05 s.
    explicit TargetSyncService(VirtualEngine *engine, int reload_debounce_ms = 300,
                               double delete_pair_window_sec = 2.5, QObject *parent = nullptr);
    ~TargetSyncService() override;

    VirtualEngine *engine() const { return m_engine; }
    int reload_debounce_ms() const { return m_reload_debounce_ms; }
    double delete_pair_window_sec() const { return m_delete_pair_window_sec; }

    // Re-reads the paths to watch from the engine. Does nothing once stopped.
    void sync_watched_paths();
    // Starts the start-up comparison of stored targets with the disk.
    void start_startup_reconcile();
    // Stops watching for good: later syncs do nothing. Marks the service
    // stopped, then stops the watcher thread, when there is one, waiting up
    // to STOP_WAIT_MS for it (a failure to stop is logged, never thrown),
    // and clears the watches. Harmless when repeated.
    void stop();

    static constexpr int STOP_WAIT_MS = 1500;

    // Takes over a running watcher thread, as watching will (tests).
    void _adopt_watcher(std::unique_ptr<QThread> watcher);

    int sync_count() const { return m_sync_count; }
    bool reconcile_started() const { return m_reconcile_started; }
    bool stopped() const { return m_stopped; }
    // Runs before each sync and reconcile start; may throw (tests).
    void _set_fault(std::function<void(const char *step)> fault) { m_fault = std::move(fault); }

    // ---- the program's own changes, quick look-ups -------------------------
    // (target_sync_self_change.cpp)

    static constexpr double DEFAULT_SELF_CHANGE_TTL_SEC = 5.0;
    static constexpr double MIN_SELF_CHANGE_TTL_SEC = 0.2;

    // Marks `path` as changed by the program itself for `ttl_sec` seconds
    // (at least MIN_SELF_CHANGE_TTL_SEC): meanwhile is_self_change answers
    // true for it and for paths under it, and the watcher drops their events
    // before any pairing, so a relink the program made is not reported back
    // as a move. An empty path or one on another machine is ignored. Safe
    // from any thread.
    void mark_self_change(const QString &path, double ttl_sec = DEFAULT_SELF_CHANGE_TTL_SEC);
    // Whether an event on `path` falls under a live mark. Safe from any thread.
    bool is_self_change(const QString &path) const;

    // The new location of a missing target, found without asking the user;
    // nothing when none is found. The look-ups through the item's shortcuts
    // and file identity find nothing on this platform, so unless a test put
    // a resolver in place the answer is nothing.
    std::optional<QString> try_quick_resolve_item(const QString &target_path, const QuickResolveQuery &query = {});
    using QuickResolver = std::function<std::optional<QString>(const QString &target_path,
                                                               const QuickResolveQuery &query)>;
    void _set_quick_resolver(QuickResolver resolver) { m_quick_resolver = std::move(resolver); }
    // Replaces the clock of the marks (tests).
    using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;
    void _set_self_change_clock(SteadyNow now);

Q_SIGNALS:
    void target_event(const QString &kind, const QString &old_path, const QString &new_path, const QVariant &payload);
    void reload_needed();

private:
    VirtualEngine *m_engine;
    int m_reload_debounce_ms;
    double m_delete_pair_window_sec;
    int m_sync_count = 0;
    bool m_reconcile_started = false;
    bool m_stopped = false;
    std::function<void(const char *step)> m_fault;
    // Guards the stopped mark and the watches against the watcher thread.
    mutable QMutex m_lock;
    // Made when watching starts; none until then.
    std::unique_ptr<QThread> m_watcher;

    // The program's own changes: normalised path -> end of the mark.
    mutable std::mutex m_self_change_mutex;
    std::map<QString, std::chrono::steady_clock::time_point> m_self_changes;
    SteadyNow m_self_change_now;
    QuickResolver m_quick_resolver;
};

} // namespace kestrune::core
