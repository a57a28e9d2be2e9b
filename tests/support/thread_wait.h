#pragma once

// Waiting where no event loop runs (a worker held at a test's gate, a
// helper thread): the waiter sleeps a millisecond between looks instead of
// yielding in a loop, so the thread it waits for gets the CPU even on one
// core, however low that thread's priority.

#include <QDeadlineTimer>

#include <chrono>
#include <functional>
#include <thread>

namespace kestrune::test {

// Sleeps until `done` holds or `timeout_ms` have passed; false on time-out.
inline bool sleep_until(const std::function<bool()> &done, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace kestrune::test
