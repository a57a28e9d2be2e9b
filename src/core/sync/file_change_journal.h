#pragma once

// The user's history of file changes, kept below the widgets: target
// sync's events become history rows (a burst of renames folded into the
// first row of the burst), lines of the flight log and the count of unread
// or open entries. Whoever shows changes only listens: each stored change
// comes out as a notice and each recount as a count.
//
// The start-up summary's missing targets are stored on the journal's own
// worker (file_change_missing.h), in short write blocks, so a summary that
// names every item of a large workspace never holds up the GUI thread; its
// notice follows from the worker's result. Going away, the journal stops
// that work and waits for it.

#include "core/sync/target_event.h"

#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

namespace kestrune::core {

Q_DECLARE_LOGGING_CATEGORY(lcFileChangeJournal)

class DatabaseManager;
class OwnedWorker;
class VirtualEngine;
struct MissingReport;

// One change as the journal stored it, with what a notice of it needs.
struct FileChangeNotice
{
    // How the change is told; each has its own switch, look and way out.
    enum class Shape {
        // A rename or move that starts a burst.
        moved,
        // One more rename or move of a running burst: its first row is retold.
        burst,
        app_retargeted,
        // A missing target or a program that may be gone: an open entry.
        open_problem,
        // A gone program whose icons were removed.
        auto_removed,
        restored,
        relink_offer,
        // What changed while the program was closed.
        summary,
    };

    Shape shape = Shape::moved;
    // The stored kind, which the notice's actions follow.
    QString kind;
    QString old_path;
    QString new_path;
    QString title;
    QString message;
    // The stored row; 0 when none was stored.
    qint64 event_id = 0;
    // What the actions of the notice read.
    SyncPayload action_payload = SyncPayload::object();
    // The summary's counts.
    qint64 updated = 0;
    qint64 newly_missing = 0;
};

class FileChangeJournal : public QObject
{
    Q_OBJECT

public:
    // A burst of renames and moves lasts while events come this close.
    static constexpr double BURST_WINDOW_SEC = 2.0;
    // Seconds of a monotonic clock.
    using Clock = std::function<double()>;
    using LogCategory = const QLoggingCategory &(*)();

    // Without an engine nothing is stored or counted; renames and moves
    // are still told.
    FileChangeJournal(VirtualEngine *engine, std::shared_ptr<DatabaseManager> db, QObject *parent = nullptr);
    ~FileChangeJournal() override;

    VirtualEngine *engine() const { return m_engine; }
    // Whether a program that is gone takes its icons with it.
    bool is_auto_remove_apps_enabled() const;

    // One event of target sync. Errors pass on; what was stored stays.
    void record(const QString &kind, const QString &old_path, const QString &new_path, const SyncPayload &payload);
    // The same from a signal's payload; a failure is told in `log` and
    // ends there.
    void take(LogCategory log, const QString &kind, const QString &old_path, const QString &new_path,
              const QVariant &extra);

    // ---- the kinds (file_change_entries.cpp); errors pass on ------------
    void record_rename_or_move(const QString &kind, const QString &old_path, const QString &new_path,
                               const SyncPayload &payload);
    void record_app_retargeted(const QString &old_path, const QString &new_path);
    void record_missing(const QString &old_path, const SyncPayload &payload);
    void record_app_uninstalled(const QString &old_path, const SyncPayload &payload);
    void record_restored(const QString &path, const SyncPayload &payload);
    void record_relink_offer(const QString &old_path, const QString &candidate_path, const SyncPayload &payload);
    // Starts the summary's bookkeeping on the worker and returns; its notice
    // (or only the recount, when nothing is new) follows from the event
    // loop, and summary_handled after it. A failure is told in the log;
    // the write blocks before it stay.
    void record_reconcile_summary(const SyncPayload &payload);
    void record_reconcile_summary(SharedSyncPayload payload, LogCategory log);
    // Summaries whose bookkeeping has not come back yet.
    int summaries_pending() const { return m_summaries_pending; }

    // Events taken so far, failed ones and foreign kinds included.
    int handled_events() const { return m_handled_events; }
    double burst_window_until() const { return m_burst_window_until; }
    int burst_count() const { return m_burst_count; }
    qint64 burst_last_event_id() const { return m_burst_last_event_id; }
    // Replaces the clock of the bursts; empty restores the steady clock.
    void set_clock(Clock clock);
    // Runs on the worker before each summary's bookkeeping, with the flag
    // that the journal raises when it goes; tests hold the worker there.
    using SummaryGate = std::function<void(const std::atomic_bool &stopping)>;
    void _set_summary_gate(SummaryGate gate) { m_summary_gate = std::move(gate); }

public Q_SLOTS:
    // take() with the journal's own log category.
    void handle_sync_event(const QString &kind, const QString &old_path, const QString &new_path,
                           const QVariant &extra);
    // Emits unread_changed with the count of unread or open entries; a
    // failing count (or listener) is swallowed: the bell keeps what it shows.
    void recount();

Q_SIGNALS:
    // A gone program's icons were removed, before its entry is stored.
    void items_removed();
    void recorded(const kestrune::core::FileChangeNotice &notice);
    void unread_changed(int count);
    // A summary's bookkeeping came back (stored, nothing new, or failed).
    void summary_handled();

private:
    // Tells the stored change, then recounts.
    void _tell(const FileChangeNotice &notice);
    void _join_burst(double at, qint64 count);
    void _auto_remove_program(const QString &old_path, const QString &name);
    void _record_open_entry(const QString &kind, const QString &old_path, const QString &title,
                            const QString &message, const QStringList &workspaces, const QStringList &virtual_folders);
    void _tell_summary(const MissingReport &report);

    VirtualEngine *m_engine;
    std::shared_ptr<DatabaseManager> m_db;
    Clock m_clock;
    double m_burst_window_until = 0.0;
    int m_burst_count = 0;
    qint64 m_burst_last_event_id = 0;
    int m_handled_events = 0;
    // Shared with the worker's jobs, which outlive no journal.
    std::shared_ptr<std::atomic_bool> m_stop = std::make_shared<std::atomic_bool>(false);
    OwnedWorker *m_worker;
    int m_summaries_pending = 0;
    SummaryGate m_summary_gate;
};

} // namespace kestrune::core
