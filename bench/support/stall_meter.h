#pragma once

// The longest time the GUI thread stays away from its event loop while a
// worker does a job that the GUI thread started: a short timer notes each
// turn of the loop, and the worst gap between two turns is the stall the
// user would feel (a frame is 16 ms). The thread's CPU time over the worst
// gap tells a busy GUI thread from one that a loaded machine held up.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>

namespace kestrune::bench {

// How often a meter's timer notes a turn while the loop has nothing else
// to do. The loop sleeps between turns, so the workers it waits for keep
// their CPU, and a gap reads at most this much longer than the stall.
inline constexpr int kTurnMs = 1;

// The calling thread's CPU time in nanoseconds.
inline qint64 thread_cpu_ns()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class StallMeter
{
public:
    // Turns the event loop until `signal` of `sender` arrives and measures
    // the longest gap between two turns from when `armed` holds. The start
    // of the wait and the signal's arrival count as turns too, so a stretch
    // shorter than the timer's tick still reads what it took.
    template <typename Sender, typename Signal>
    double wait(Sender *sender, Signal signal, const std::function<bool()> &armed = [] { return true; })
    {
        QElapsedTimer clock;
        clock.start();
        qint64 last = -1;
        qint64 last_cpu = 0;
        double longest = 0;
        const auto note_turn = [&] {
            const qint64 now = clock.nsecsElapsed();
            const qint64 cpu = thread_cpu_ns();
            if (last >= 0 && double(now - last) / 1e6 > longest) {
                longest = double(now - last) / 1e6;
                m_longest_cpu_ms = double(cpu - last_cpu) / 1e6;
            }
            last = armed() ? now : -1;
            last_cpu = cpu;
        };
        bool arrived = false;
        const QMetaObject::Connection done = QObject::connect(sender, signal, [&] {
            note_turn();
            arrived = true;
        });
        QTimer turn;
        QObject::connect(&turn, &QTimer::timeout, note_turn);
        note_turn();
        turn.start(kTurnMs);
        while (!arrived && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QObject::disconnect(done);
        return longest;
    }

    // The GUI thread's CPU time over the longest gap the last wait found.
    double longest_cpu_ms() const { return m_longest_cpu_ms; }

private:
    double m_longest_cpu_ms = 0;
};

} // namespace kestrune::bench
