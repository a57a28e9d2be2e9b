#include "platform/native/store_updates_standin.h"

#include <chrono>

namespace kestrune::platform::native {

namespace {

constexpr int kStopPollMs = 10;

} // namespace

void StandInStoreUpdatesApi::set_pending(const QList<StorePendingUpdate> &updates)
{
    const std::lock_guard lock(m_mutex);
    m_pending = updates;
}

void StandInStoreUpdatesApi::set_failure(const QString &reason)
{
    const std::lock_guard lock(m_mutex);
    m_failure = reason;
}

void StandInStoreUpdatesApi::hold()
{
    const std::lock_guard lock(m_mutex);
    m_held = true;
}

void StandInStoreUpdatesApi::release()
{
    const std::lock_guard lock(m_mutex);
    m_held = false;
    m_released.notify_all();
}

int StandInStoreUpdatesApi::queries() const
{
    const std::lock_guard lock(m_mutex);
    return m_queries;
}

std::optional<QList<StorePendingUpdate>> StandInStoreUpdatesApi::pending_updates(double, const StopWait &stop_wait,
                                                                                 QString *error)
{
    std::unique_lock lock(m_mutex);
    ++m_queries;
    // The caller's stop and the release are watched in turn: the stop has
    // its own wait, which must not run under this lock.
    while (m_held) {
        lock.unlock();
        if (stop_wait && stop_wait(kStopPollMs)) {
            if (error)
                *error = QStringLiteral("The check was stopped.");
            return std::nullopt;
        }
        lock.lock();
        m_released.wait_for(lock, std::chrono::milliseconds(kStopPollMs), [this] { return !m_held; });
    }
    if (!m_failure.isEmpty()) {
        if (error)
            *error = m_failure;
        return std::nullopt;
    }
    return m_pending;
}

} // namespace kestrune::platform::native
