#pragma once

// The threads behind the dock's silent update check. A check may hang on
// the network for longer than anyone waits, so no dock owns the thread it
// runs on: the checks run on the pool of one service that lives until the
// program ends. A dock that goes tells its check to stop and takes its
// name off the result; the service stops and joins whatever still runs at
// shut-down.

#include "core/update/update_checks.h"

#include <QRunnable>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThreadPool;

namespace kestrune::ui {

class KestruneDock;

// One check, shared by the dock that started it and the worker running it;
// whichever goes last frees it.
class SilentCheckRun
{
public:
    explicit SilentCheckRun(KestruneDock *receiver);
    virtual ~SilentCheckRun();

    bool running() const;
    // Waits up to `ms` for the check to end; true when it has.
    bool wait_finished(int ms);
    // The dock goes: the check is told to stop and its result reaches nobody.
    void release();
    const core::CheckStop &stop() const { return m_stop; }
    void request_stop() { m_stop.request(); }
    // Ends the run; `report`, when given, is handed to the dock on the GUI
    // thread, unless the dock has let go of the run by then.
    void finish(std::function<void(KestruneDock &)> report);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_finished_changed;
    bool m_finished = false;
    KestruneDock *m_receiver;
    core::CheckStop m_stop;
};

// Checks the signed update manifest; reports a newer version with text.
class _SilentUpdateWorker final : public QRunnable
{
public:
    explicit _SilentUpdateWorker(std::shared_ptr<SilentCheckRun> run) : m_run(std::move(run)) {}
    void run() override;

private:
    std::shared_ptr<SilentCheckRun> m_run;
};

// Asks the Store; reports any result that has an update.
class _SilentStoreUpdateWorker final : public QRunnable
{
public:
    explicit _SilentStoreUpdateWorker(std::shared_ptr<SilentCheckRun> run) : m_run(std::move(run)) {}
    void run() override;

private:
    std::shared_ptr<SilentCheckRun> m_run;
};

// The owner of every silent check's thread.
class SilentUpdateService
{
public:
    static SilentUpdateService &instance();
    ~SilentUpdateService();

    // Runs the worker of `run` on the service's pool; refused (the worker
    // deleted, false returned) once the service has shut down.
    bool start(QRunnable *worker, const std::shared_ptr<SilentCheckRun> &run);
    // Waits until no check runs; false when `ms` passed first (negative:
    // as long as it takes).
    bool wait_until_idle(int ms);
    // Refuses new checks, tells the running ones to stop and waits for
    // them up to two seconds; true when none runs any more.
    bool shutdown();
    // Test hook: takes checks again after shutdown(), as a new run would.
    void _restart_after_shutdown();

private:
    SilentUpdateService();

    std::unique_ptr<QThreadPool> m_pool;
    std::mutex m_mutex;
    std::vector<std::weak_ptr<SilentCheckRun>> m_runs;
    std::atomic<bool> m_stopping{false};
};

} // namespace kestrune::ui
