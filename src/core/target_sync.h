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

#include <functional>
#include <memory>

class QThread;

namespace kestrune::core {

class VirtualEngine;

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
};

} // namespace kestrune::core
