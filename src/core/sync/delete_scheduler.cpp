#include "core/sync/delete_scheduler.h"

#include "base/entry_guard.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <utility>

Q_LOGGING_CATEGORY(lcDeleteScheduler, "kestrune.core.delete_scheduler")

namespace kestrune::core {

namespace {

std::chrono::steady_clock::duration delay_of(double seconds)
{
    // A delay that is no number runs at once; a huge one waits a day at
    // most, well past any window the service asks for, and stays
    // representable.
    const double clamped = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 86400.0) : 0.0;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(clamped));
}

} // namespace

DeleteScheduler::DeleteScheduler() = default;

DeleteScheduler::~DeleteScheduler()
{
    shutdown();
}

quint64 DeleteScheduler::schedule_after(double seconds, Task task)
{
    const auto deadline = std::chrono::steady_clock::now() + delay_of(seconds);
    const std::lock_guard lock(m_mutex);
    const quint64 token = m_next_token++;
    const auto it = m_queue.emplace(deadline, std::make_pair(token, std::move(task)));
    m_by_token.emplace(token, it);
    if (!m_thread.joinable()) {
        m_quit = false;
        m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
    return token;
}

bool DeleteScheduler::cancel(quint64 token)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_by_token.find(token);
    if (found == m_by_token.end())
        return false;
    m_queue.erase(found->second);
    m_by_token.erase(found);
    m_wake.notify_one();
    return true;
}

std::size_t DeleteScheduler::pending() const
{
    const std::lock_guard lock(m_mutex);
    return m_queue.size();
}

void DeleteScheduler::shutdown()
{
    // A task that runs while we join may schedule again, which starts a
    // fresh thread: that one is ended too before shutdown returns.
    for (;;) {
        std::thread thread;
        {
            const std::lock_guard lock(m_mutex);
            m_quit = true;
            m_queue.clear();
            m_by_token.clear();
            thread = std::move(m_thread);
            m_wake.notify_all();
        }
        if (!thread.joinable())
            return;
        // Joined without the mutex: the running task may schedule or cancel.
        thread.join();
    }
}

void DeleteScheduler::run()
{
    std::unique_lock lock(m_mutex);
    // A thread that shutdown let go of (its m_thread moved away) ends even
    // when a later schedule cleared m_quit for its successor.
    while (!m_quit && m_thread.get_id() == std::this_thread::get_id()) {
        if (m_queue.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const auto first = m_queue.begin();
        // A copy: the wait reads its deadline again after every wake-up,
        // and a cancel meanwhile frees the entry that held it.
        const std::chrono::steady_clock::time_point deadline = first->first;
        if (std::chrono::steady_clock::now() < deadline) {
            m_wake.wait_until(lock, deadline);
            continue;
        }
        Task task = std::move(first->second.second);
        m_by_token.erase(first->second.first);
        m_queue.erase(first);
        lock.unlock();
        guarded(lcDeleteScheduler(), "scheduled task", task);
        task = nullptr;
        lock.lock();
    }
}

} // namespace kestrune::core
