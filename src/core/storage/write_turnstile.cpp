/*
 * Arbitrates with two counters, one timestamp and one mutex. A GUI write counts itself, then waits
 * for the running batch to end; a batch waits until no GUI write is counted and kLinger has passed
 * since the last one ended. The turn objects pair each enter with its leave, and both leaves wake
 * the waiters once the mutex is free. A wait that runs out lets its caller go on, so writers are
 * ordered here but not excluded.
 */
#include "core/storage/write_turnstile.h"

#include <QCoreApplication>
#include <QThread>

namespace kestrune::core {

namespace {

// Without an application object there is no GUI thread to give way to.
bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

WriteTurnstile::ForegroundTurn::ForegroundTurn(WriteTurnstile &turnstile)
{
    if (!onGuiThread())
        return;
    // Set only when the turn is really taken: the destructor reads it to know whether there is a
    // count to give back.
    m_turnstile = &turnstile;
    m_turnstile->enter_foreground();
}

WriteTurnstile::ForegroundTurn::~ForegroundTurn()
{
    if (m_turnstile)
        m_turnstile->leave_foreground();
}

WriteTurnstile::BackgroundTurn::BackgroundTurn(WriteTurnstile &turnstile)
{
    if (onGuiThread())
        return;
    m_turnstile = &turnstile;
    m_turnstile->enter_background();
}

WriteTurnstile::BackgroundTurn::~BackgroundTurn()
{
    if (m_turnstile)
        m_turnstile->leave_background();
}

void WriteTurnstile::enter_foreground()
{
    std::unique_lock lock(m_mutex);
    ++m_foreground;
    // Counted before the wait, so no new batch starts meanwhile.
    m_changed.wait_for(lock, m_max_foreground_wait, [this] { return m_background == 0; });
}

void WriteTurnstile::leave_foreground()
{
    {
        const std::lock_guard lock(m_mutex);
        --m_foreground;
        m_last_foreground_end = std::chrono::steady_clock::now();
    }
    m_changed.notify_all();
}

void WriteTurnstile::enter_background()
{
    std::unique_lock lock(m_mutex);
    // One deadline for the whole loop, so a stream of GUI writes cannot extend it with each
    // wake-up.
    const auto give_up = std::chrono::steady_clock::now() + m_max_background_wait;
    ++m_waiting_background;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= give_up)
            break;
        if (m_foreground > 0) {
            m_changed.wait_until(lock, give_up);
            continue;
        }
        // With kLinger at 3 ms, a GUI write that ended at 100 ms holds a batch back until 103 ms.
        const auto free_at = m_last_foreground_end + kLinger;
        if (now >= free_at)
            break;
        m_changed.wait_until(lock, std::min(free_at, give_up));
    }
    --m_waiting_background;
    // Also reached after giving up, when m_foreground may still be above zero.
    ++m_background;
}

void WriteTurnstile::leave_background()
{
    {
        const std::lock_guard lock(m_mutex);
        --m_background;
    }
    m_changed.notify_all();
}

int WriteTurnstile::_foreground_count() const
{
    const std::lock_guard lock(m_mutex);
    return m_foreground;
}

int WriteTurnstile::_background_count() const
{
    const std::lock_guard lock(m_mutex);
    return m_background;
}

int WriteTurnstile::_waiting_background_count() const
{
    const std::lock_guard lock(m_mutex);
    return m_waiting_background;
}

void WriteTurnstile::_set_max_waits(std::chrono::milliseconds foreground, std::chrono::milliseconds background)
{
    const std::lock_guard lock(m_mutex);
    m_max_foreground_wait = foreground;
    m_max_background_wait = background;
}

} // namespace kestrune::core
