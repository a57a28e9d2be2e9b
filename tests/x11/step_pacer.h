#pragma once

// Runs a test's steps one after another on the event loop, so a step may
// come while a drag's own nested loop runs and the X server and Qt see
// every step before the next.

#include <QObject>
#include <QTimer>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace kestrune::test {

class StepPacer
{
public:
    explicit StepPacer(std::vector<std::function<void()>> steps, int interval_ms = 60)
        : m_steps(std::move(steps))
    {
        m_timer.setInterval(interval_ms);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_next < m_steps.size())
                m_steps[m_next++]();
            else
                m_timer.stop();
        });
        m_timer.start();
    }
    StepPacer(const StepPacer &) = delete;
    StepPacer &operator=(const StepPacer &) = delete;

    bool done() const { return m_next == m_steps.size(); }

private:
    std::vector<std::function<void()>> m_steps;
    std::size_t m_next = 0;
    QTimer m_timer;
};

} // namespace kestrune::test
