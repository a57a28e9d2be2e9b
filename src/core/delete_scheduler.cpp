/*
 * Guards the token counter and the queue with one mutex, and routes destruction through
 * shutdown().
 */
#include "core/delete_scheduler.h"

namespace kestrune::core {

DeleteScheduler::DeleteScheduler() = default;

DeleteScheduler::~DeleteScheduler()
{
    shutdown();
}

quint64 DeleteScheduler::schedule_after(double, Task)
{
    // Filled in with the watcher events.
    const std::lock_guard lock(m_mutex);
    // The increment happens under the lock, so concurrent callers get different tokens.
    return m_next_token++;
}

bool DeleteScheduler::cancel(quint64)
{
    return false;
}

std::size_t DeleteScheduler::pending() const
{
    const std::lock_guard lock(m_mutex);
    return m_queue.size();
}

void DeleteScheduler::shutdown() {}

void DeleteScheduler::run() {}

} // namespace kestrune::core
