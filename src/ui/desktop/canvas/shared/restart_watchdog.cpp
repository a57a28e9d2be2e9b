/*
 * Runs a countdown on a thread of its own and calls the hard end if the delay passes first. arm()
 * starts it, run() sleeps on the condition, and cancel() sets the flag that both read under the
 * mutex.
 */
#include "ui/desktop/canvas/shared/restart_watchdog.h"

#include "base/entry_guard.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QMutexLocker>

#include <cstdlib>
#include <utility>

Q_LOGGING_CATEGORY(lcRestartWatchdog, "kestrune.ui.desktop.restart")

namespace kestrune::ui::desktop {

void RestartWatchdog::end_process_now()
{
    std::_Exit(0);
}

RestartWatchdog::RestartWatchdog(std::chrono::milliseconds delay, HardEnd hard_end, QObject *parent)
    : QThread(parent)
    , m_delay(delay)
    , m_hard_end(std::move(hard_end))
{
    setObjectName(QStringLiteral("Kestrune-RestartWatchdog"));
}

RestartWatchdog::~RestartWatchdog()
{
    cancel();
    // Destroying a running QThread aborts the process; the wait is short
    // because cancel() wakes the countdown at once.
    wait();
}

void RestartWatchdog::arm()
{
    const QMutexLocker lock(&m_mutex);
    // The flag is never cleared, so a cancel that comes before arm() also keeps the countdown from
    // starting.
    if (m_cancelled || isRunning())
        return;
    start();
}

void RestartWatchdog::cancel()
{
    const QMutexLocker lock(&m_mutex);
    // Set under the lock, so the change cannot fall between the countdown's check and its wait and
    // leave the wake-up unheard.
    m_cancelled = true;
    m_wake.wakeAll();
}

bool RestartWatchdog::cancelled() const
{
    const QMutexLocker lock(&m_mutex);
    return m_cancelled;
}

void RestartWatchdog::run()
{
    core::guarded(lcRestartWatchdog(), "restart watchdog", [this] {
        // Fixed once: an early wake-up waits only for the time left, not the whole delay again.
        const QDeadlineTimer deadline(m_delay);
        {
            QMutexLocker lock(&m_mutex);
            // Spurious wake-ups go back to waiting until the deadline.
            while (!m_cancelled && !deadline.hasExpired())
                m_wake.wait(&m_mutex, deadline);
            if (m_cancelled)
                return;
        }
        qCWarning(lcRestartWatchdog) << "Quitting after a restart stalled; ending the process";
        if (m_hard_end)
            m_hard_end();
    });
}

} // namespace kestrune::ui::desktop
