#pragma once

// One thread that runs tasks at their deadlines: target sync's expiry of
// pending deletions. Each scheduled task has a token that cancels it while
// it waits. A task runs without the scheduler's mutex held, so a task may
// take a lock under which another thread cancels tokens without deadlock;
// a task that already began cannot be cancelled (its owner checks the
// token itself).

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace kestrune::core {

class DeleteScheduler
{
public:
    using Task = std::function<void()>;

    DeleteScheduler();
    // Cancels what waits and joins the thread.
    ~DeleteScheduler();
    DeleteScheduler(const DeleteScheduler &) = delete;
    DeleteScheduler &operator=(const DeleteScheduler &) = delete;

    // Runs `task` on the scheduler's thread `seconds` from now (the thread
    // starts with the first task). Returns its token, never 0.
    quint64 schedule_after(double seconds, Task task);
    // True when the task was still waiting and now never runs.
    bool cancel(quint64 token);
    // Tasks waiting.
    std::size_t pending() const;
    // Cancels every waiting task and joins the thread; later schedules
    // start it again. Not to be called from a task or under a lock a task
    // takes.
    void shutdown();

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // Deadline, then token: ties run in scheduling order.
    std::multimap<std::chrono::steady_clock::time_point, std::pair<quint64, Task>> m_queue;
    std::map<quint64, decltype(m_queue)::iterator> m_by_token;
    quint64 m_next_token = 1;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace kestrune::core
