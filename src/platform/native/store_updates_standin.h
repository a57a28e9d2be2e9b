#pragma once

// In-process stand-in for the Store's update query: answers the pending
// updates it was given, fails with a set reason, or holds every query
// until it is released or its caller gives up.

#include "platform/native/store_updates.h"

#include <condition_variable>
#include <mutex>

namespace kestrune::platform::native {

class StandInStoreUpdatesApi final : public StoreUpdatesApi
{
public:
    void set_pending(const QList<StorePendingUpdate> &updates);
    // A non-empty reason makes every query fail with it.
    void set_failure(const QString &reason);
    // While held, a query waits for release() or its caller's stop.
    void hold();
    void release();
    int queries() const;

    std::optional<QList<StorePendingUpdate>> pending_updates(double timeout_s, const StopWait &stop_wait,
                                                             QString *error) override;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    QList<StorePendingUpdate> m_pending;
    QString m_failure;
    bool m_held = false;
    int m_queries = 0;
};

} // namespace kestrune::platform::native
