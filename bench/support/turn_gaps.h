#pragma once

// The longest gap between two turns of the event loop over a stretch of
// work that the benchmark drives itself (scrolling a page, waiting for its
// pictures): a short timer notes each turn, and the worst gap is the stall a
// user would feel. The GUI thread's CPU time over that gap tells a busy
// thread from one a loaded machine held up.

#include "support/stall_meter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace kestrune::bench {

class TurnGaps
{
public:
    TurnGaps()
    {
        m_since.start();
        m_since_cpu = thread_cpu_ns();
        m_tick.setInterval(kTurnMs);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 cpu = thread_cpu_ns();
            if (m_since.nsecsElapsed() > m_longest) {
                m_longest = m_since.nsecsElapsed();
                m_longest_cpu = cpu - m_since_cpu;
            }
            m_since.restart();
            m_since_cpu = cpu;
        });
        m_tick.start();
    }

    double longest_ms() const { return double(m_longest) / 1e6; }
    double longest_cpu_ms() const { return double(m_longest_cpu) / 1e6; }

private:
    QTimer m_tick;
    QElapsedTimer m_since;
    qint64 m_since_cpu = 0;
    qint64 m_longest = 0;
    qint64 m_longest_cpu = 0;
};

} // namespace kestrune::bench
