#pragma once

// Running the event loop in tests: for a fixed span, so the single-shot
// timers due within it fire, until a condition holds, or until the events
// posted so far have all been delivered. Each waits asleep between events,
// never spinning.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>
#include <limits>

namespace kestrune::test {

// Runs the event loop for `ms` milliseconds.
inline void run_events_for(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// How long a wait sleeps at most before it looks at its condition again, so
// what another thread changes without posting an event is still seen soon.
inline constexpr int kWaitTickMs = 5;

// Runs the event loop until `done` holds or `timeout_ms` have passed. The
// thread sleeps between events (a short repeating timer wakes it), so the
// workers it waits for get the CPU even on one core.
inline bool run_events_until(const std::function<bool()> &done, int timeout_ms = 5000)
{
    const QDeadlineTimer deadline(timeout_ms);
    QTimer tick;
    tick.start(kWaitTickMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Delivers every event posted on this thread so far and every event those
// post in turn: a marker posted at the lowest priority comes after them
// all. False when `timeout_ms` passed first.
inline bool run_posted_events(int timeout_ms = 5000)
{
    static const QEvent::Type marker_type = QEvent::Type(QEvent::registerEventType());
    class Marker : public QObject
    {
    public:
        bool reached = false;
        bool event(QEvent *event) override
        {
            if (event->type() != marker_type)
                return QObject::event(event);
            reached = true;
            return true;
        }
    };
    Marker marker;
    QCoreApplication::postEvent(&marker, new QEvent(marker_type), std::numeric_limits<int>::min());
    return run_events_until([&] { return marker.reached; }, timeout_ms);
}

} // namespace kestrune::test
