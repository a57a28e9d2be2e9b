#pragma once

// After a restart has started the new instance, this process must go even
// when quitting stalls (a modal loop, a hung slot, a worker that does not
// stop). A GUI-thread timer cannot do that: a stalled GUI thread never fires
// it. So the watchdog is a thread of its own that waits for the delay and
// then ends the process, unless it is cancelled first. Its owner cancels and
// joins it on destruction, which a normal quit reaches long before the delay.

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <chrono>
#include <functional>

namespace kestrune::ui::desktop {

class RestartWatchdog : public QThread
{
    Q_OBJECT

public:
    // What ends the process; tests put a recorder in its place.
    using HardEnd = std::function<void()>;

    // The real end: leaves at once without running destructors or exit
    // handlers, which are what may be stalled.
    static void end_process_now();

    explicit RestartWatchdog(std::chrono::milliseconds delay, HardEnd hard_end = &end_process_now,
                             QObject *parent = nullptr);
    // Cancels and joins: a normal exit never waits out the delay.
    ~RestartWatchdog() override;

    // Starts the countdown; a second call while it runs does nothing.
    void arm();
    // Stops the countdown; the hard end is then never called.
    void cancel();
    bool cancelled() const;

protected:
    void run() override;

private:
    const std::chrono::milliseconds m_delay;
    const HardEnd m_hard_end;
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_cancelled = false;
};

} // namespace kestrune::ui::desktop
