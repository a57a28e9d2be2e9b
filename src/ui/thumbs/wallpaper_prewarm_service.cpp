#include "ui/thumbs/wallpaper_prewarm_service.h"

#include "base/entry_guard.h"

#include <QLoggingCategory>
#include <QThread>

#include <utility>

Q_LOGGING_CATEGORY(lcWallpaperPrewarm, "kestrune.ui.wallpaper_prewarm")

namespace kestrune::ui {

WallpaperPrewarmService::WallpaperPrewarmService(int stop_wait_ms)
    : m_stop_wait_ms(stop_wait_ms)
{
    // Made before the service, so a process-wide service destroyed at exit
    // still has its category to log with.
    (void)lcWallpaperPrewarm();
}

WallpaperPrewarmService::~WallpaperPrewarmService()
{
    stop();
}

bool WallpaperPrewarmService::start(Pass pass)
{
    if (m_started)
        return false;
    m_started = true;
    m_thread.reset(QThread::create([pass = std::move(pass)] {
        core::guarded(lcWallpaperPrewarm(), "wallpaper thumbnail pre-warm", [&pass] {
            pass([] { return QThread::currentThread()->isInterruptionRequested(); });
        });
    }));
    m_thread->setObjectName(QStringLiteral("Kestrune-ThumbPrewarm"));
    m_thread->start(QThread::LowPriority);
    return true;
}

void WallpaperPrewarmService::stop()
{
    if (!m_thread)
        return;
    m_thread->requestInterruption();
    if (!m_thread->wait(m_stop_wait_ms)) {
        // Leaving it running would let it decode while the image plugins
        // and the application go away; the shut-down waits instead.
        qCWarning(lcWallpaperPrewarm) << "Thumbnail pre-warm still busy after" << m_stop_wait_ms
                                      << "ms; waiting for it to end";
        m_thread->wait();
    }
    m_thread.reset();
}

bool WallpaperPrewarmService::wait(int timeout_ms)
{
    return !m_thread || m_thread->wait(timeout_ms);
}

bool WallpaperPrewarmService::running() const
{
    return m_thread && m_thread->isRunning();
}

} // namespace kestrune::ui
