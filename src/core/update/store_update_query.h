#pragma once

// The blocking Store check: whether the Store holds updates of the
// program's own package. It waits up to its time-out for the Store's
// answer, reading the operation's status every 50 ms, so it runs on a
// worker thread, never on the GUI thread. The thread joins the runtime's
// multithreaded apartment for the length of the call.

#include "core/update/update_checks.h"

#include <QList>

namespace kestrune::platform::native {
class CombaseApi;
}

namespace kestrune::core::store {

// The check's sense of time: a monotonic reading in seconds and a pause.
class StoreClock
{
public:
    virtual ~StoreClock();
    virtual double now() = 0;
    // Pauses `seconds`; false when the wait was cut short by a stop.
    virtual bool sleep(double seconds) = 0;
};

// The steady clock, whose pauses end early once `stop` (if given) is raised.
class SteadyStoreClock final : public StoreClock
{
public:
    explicit SteadyStoreClock(const CheckStop *stop = nullptr)
        : m_stop(stop)
    {
    }
    double now() override;
    bool sleep(double seconds) override;

private:
    const CheckStop *m_stop;
};

// Never throws: a failure comes back with `error` set. The wait is at
// least 2 s, also for a negative or NaN `timeout`.
StoreUpdateCheckResult check_store_package_updates(double timeout = 15.0);
StoreUpdateCheckResult check_store_package_updates(double timeout, StoreClock &clock);

// The entries of an IVectorView of StorePackageUpdate, in list order; an
// entry that cannot be fetched is left out, one that can be fetched keeps
// what could be read of it. Borrows `vec_ptr`.
QList<StoreUpdatePackageInfo> _extract_updates_metadata(platform::native::CombaseApi &combase, void *vec_ptr);

} // namespace kestrune::core::store
