#include "ui/desktop/canvas/wallpaper/wallpaper_decoder.h"

#include "base/entry_guard.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QThread>

#include <utility>

namespace kestrune::ui::desktop {

namespace {

Q_LOGGING_CATEGORY(lcWallpaperDecode, "kestrune.ui.desktop.wallpaper_decode")

} // namespace

WallpaperDecoder::WallpaperDecoder(Loader loader, QObject *parent)
    : QObject(parent)
    , m_loader(std::move(loader))
{
}

WallpaperDecoder::~WallpaperDecoder()
{
    // A running QThread must never be destroyed.
    stop();
}

void WallpaperDecoder::request(const PictureKey &key)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_running == key) {
            m_waiting.reset();
            return;
        }
        if (m_waiting == key)
            return;
        m_waiting = key;
        m_changed.wakeAll();
    }
    if (!m_thread) {
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->setObjectName(QStringLiteral("Kestrune-WallpaperDecode"));
        m_thread->start();
    }
}

void WallpaperDecoder::set_loader(Loader loader)
{
    QMutexLocker lock(&m_mutex);
    m_loader = std::move(loader);
}

void WallpaperDecoder::stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_waiting.reset();
        m_changed.wakeAll();
    }
    if (m_thread) {
        // The picture reader cannot be cut short, so a decode ends within
        // its own time; a loader that can end early sees the request.
        m_thread->requestInterruption();
        m_thread->wait();
        m_thread.reset();
    }
    QMutexLocker lock(&m_mutex);
    m_stopping = false;
    m_running.reset();
    m_changed.wakeAll();
}

bool WallpaperDecoder::busy() const
{
    QMutexLocker lock(&m_mutex);
    return m_waiting.has_value() || m_running.has_value();
}

bool WallpaperDecoder::wait_idle(int timeout_ms) const
{
    const QDeadlineTimer deadline(timeout_ms);
    QMutexLocker lock(&m_mutex);
    while (m_waiting || m_running) {
        if (!m_changed.wait(&m_mutex, deadline))
            return !m_waiting && !m_running;
    }
    return true;
}

void WallpaperDecoder::run()
{
    for (;;) {
        PictureKey key;
        Loader loader;
        {
            QMutexLocker lock(&m_mutex);
            while (!m_waiting && !m_stopping)
                m_changed.wait(&m_mutex);
            if (m_stopping)
                return;
            key = *std::exchange(m_waiting, std::nullopt);
            m_running = key;
            loader = m_loader;
        }
        const auto &[path, mtime, w, h] = key;
        QImage image;
        // Nothing thrown may end the thread; a failure reads as no picture.
        core::guarded(lcWallpaperDecode(), "wallpaper decode", [&] {
            if (std::optional<QImage> result = loader ? loader(path, w, h) : std::nullopt)
                image = std::move(*result);
        });
        {
            QMutexLocker lock(&m_mutex);
            if (m_stopping)
                return;
        }
        // The owner joins this thread before it goes, so it is alive while
        // the result is posted; the waiting flag clears only afterwards so
        // that wait_idle() returns with the result already on its way.
        Q_EMIT decoded(path, mtime, w, h, image);
        QMutexLocker lock(&m_mutex);
        m_running.reset();
        m_changed.wakeAll();
    }
}

} // namespace kestrune::ui::desktop
