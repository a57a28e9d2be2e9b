#pragma once

// One start-up reconcile of target sync, timed as a benchmark pass: from
// the start call to the end of the apply on this thread, split into the
// worker's scan and the GUI thread's share (the start and the apply).

#include "core/sync/target_sync.h"
#include "support/event_wait.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QObject>

#include <atomic>
#include <chrono>

namespace kestrune::bench {

class ReconcilePass
{
public:
    using Clock = std::chrono::steady_clock;

    explicit ReconcilePass(core::TargetSyncService &sync)
        : m_sync(sync)
    {
        // Stamped on the worker as it hands the result over.
        m_stamp = QObject::connect(
            &sync, &core::TargetSyncService::_sig_reconcile_finished, &sync,
            [this](const core::ReconcileResult &) { m_scan_done = Clock::now().time_since_epoch().count(); },
            Qt::DirectConnection);
    }
    ~ReconcilePass() { QObject::disconnect(m_stamp); }
    ReconcilePass(const ReconcilePass &) = delete;
    ReconcilePass &operator=(const ReconcilePass &) = delete;

    // Runs one reconcile to its end and sets the pass's time. False, with
    // the state told why, when it did not start or end within two minutes.
    bool run(benchmark::State &state)
    {
        m_scan_done = 0;
        m_start = Clock::now();
        m_sync.start_startup_reconcile();
        const Clock::time_point launched = Clock::now();
        if (!m_sync.reconcile_running()) {
            state.SkipWithError("the reconcile did not start");
            return false;
        }
        // The apply clears the running flag first and runs in one slot call,
        // so once a pass of the loop sees it clear the apply is over.
        test::run_events_until([this] { return !m_sync.reconcile_running(); }, 120000);
        const Clock::time_point end = Clock::now();
        if (m_sync.reconcile_running()) {
            state.SkipWithError("the reconcile did not finish within two minutes");
            return false;
        }
        const Clock::time_point handed_over{Clock::duration(m_scan_done.load())};
        state.SetIterationTime(seconds(m_start, end));
        scan_sec += seconds(launched, handed_over);
        gui_sec += seconds(m_start, launched) + seconds(handed_over, end);
        return true;
    }

    Clock::time_point start() const { return m_start; }

    static double seconds(Clock::time_point from, Clock::time_point to)
    {
        return std::chrono::duration<double>(to - from).count();
    }

    // Sums over the passes run so far.
    double scan_sec = 0;
    double gui_sec = 0;

private:
    core::TargetSyncService &m_sync;
    QMetaObject::Connection m_stamp;
    std::atomic<Clock::rep> m_scan_done{0};
    Clock::time_point m_start;
};

} // namespace kestrune::bench
