#pragma once

// A long job on a worker and the one waiting for it: the waiting side may
// ask the job to stop, and the job says how far it got. The job looks at
// `stopped()` often enough to end within a moment of the request.

#include <QtGlobal>

#include <atomic>
#include <functional>

namespace kestrune::core {

class WorkWatch
{
public:
    using Listener = std::function<void(int percent)>;

    // Set before the job starts; it runs on the job's thread.
    void set_listener(Listener listener) { m_listener = std::move(listener); }

    // Safe from any thread, any number of times.
    void stop() { m_stop.store(true); }
    bool stopped() const { return m_stop.load(std::memory_order_relaxed); }
    // For a step that takes a flag (the file's read).
    const std::atomic_bool &stop_flag() const { return m_stop; }

    // `done` of `total` units: the listener hears each new whole percent,
    // so a job may report as often as it likes.
    void report(qint64 done, qint64 total);
    // The last percent reported; -1 before the first.
    int percent() const { return m_percent.load(std::memory_order_relaxed); }

private:
    std::atomic_bool m_stop{false};
    std::atomic_int m_percent{-1};
    Listener m_listener;
};

} // namespace kestrune::core
