#pragma once

// The longest time the GUI thread stays away from its event loop while a
// worker does a job that the GUI thread started: a zero timer notes each
// turn of the loop, and the worst gap between two turns is the stall the
// user would feel (a frame is 16 ms).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace kestrune::bench {

// Turns the event loop until `signal` of `sender` arrives and measures
// the longest gap between two turns from when `armed` holds.
class StallMeter
{
public:
    template <typename Sender, typename Signal>
    double wait(Sender *sender, Signal signal, const std::function<bool()> &armed = [] { return true; })
    {
        bool arrived = false;
        const QMetaObject::Connection done = QObject::connect(sender, signal, [&] { arrived = true; });
        QElapsedTimer clock;
        clock.start();
        qint64 last = -1;
        double longest = 0;
        QTimer turn;
        QObject::connect(&turn, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0)
                longest = std::max(longest, double(now - last) / 1e6);
            last = armed() ? now : -1;
        });
        turn.start(0);
        while (!arrived && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        QObject::disconnect(done);
        return longest;
    }
};

} // namespace kestrune::bench
