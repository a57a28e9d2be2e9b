#pragma once

// Running the event loop in tests: for a fixed span, so the single-shot
// timers due within it fire, or until a condition holds.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace kestrune::test {

// Runs the event loop for `ms` milliseconds.
inline void run_events_for(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds or `timeout_ms` have passed.
inline bool run_events_until(const std::function<bool()> &done, int timeout_ms = 5000)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace kestrune::test
