/*
 * Makes wallpaper previews on one worker thread and delivers them on the loader's own thread. A
 * request that misses the cache queues a task that decodes the file to a QImage; a queued call
 * then turns it into a pixmap, which must happen on the GUI thread, and passes it to the callback.
 * The destructor sets a shared stop flag that lets a running task skip whatever it has not yet
 * begun.
 */
#include "ui/dialogs/wallpaper_thumb_loader.h"

#include "base/entry_guard.h"
#include "base/netpath.h"
#include "ui/wallpaper_thumbs.h"

#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QPointer>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcThumbLoader, "kestrune.ui.wallpaper_thumbs")

} // namespace

bool is_regular_local_file(const QString &path)
{
    // The network test comes first, so that the file check below never waits for a remote share.
    if (path.isEmpty() || core::is_network_path(path))
        return false;
    return QFileInfo(path).isFile();
}

WallpaperThumbLoader::WallpaperThumbLoader(QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(QStringLiteral("Kestrune-EditorThumbs"));
}

WallpaperThumbLoader::~WallpaperThumbLoader()
{
    // The flag is set and the queue emptied before the wait, which then lasts for one running task
    // at most.
    m_shared->stop = true;
    m_pool.clear();
    m_pool.waitForDone();
}

QPixmap WallpaperThumbLoader::cached(const QString &file_path, int width, int height)
{
    return cached_wallpaper_preview_pixmap(file_path, width, height);
}

void WallpaperThumbLoader::request(const QString &file_path, int width, int height, QObject *context, Done done)
{
    const QPixmap warm = cached(file_path, width, height);
    if (!warm.isNull()) {
        // Here the callback runs before request() returns, so callers must be ready for it by
        // then.
        done(warm);
        return;
    }
    ++m_worker_requests;
    // Read once and carried along, so the decode and the final step use the same ratio.
    const double ratio = wallpaper_preview_ratio();
    QPointer<QObject> target(context);
    std::shared_ptr<Shared> shared = m_shared;
    m_pool.start([this, shared, file_path, width, height, ratio, target, done = std::move(done)]() mutable {
        QImage made;
        core::guarded(lcThumbLoader(), "wallpaper thumbnail", [&] {
            if (!shared->stop && is_regular_local_file(file_path))
                made = prepare_wallpaper_preview_image(file_path, width, height, ratio);
        });
        if (shared->stop)
            return;
        // The loader outlives every task (its destructor waits), so the
        // queued call reaches a living object; the target is checked there.
        QMetaObject::invokeMethod(
            this,
            [target, done = std::move(done), file_path, width, height, ratio, made] {
                if (!target)
                    return;
                core::guarded(lcThumbLoader(), "wallpaper thumbnail ready",
                              [&] { done(wallpaper_preview_from_worker(file_path, width, height, ratio, made)); });
            },
            Qt::QueuedConnection);
    });
}

void WallpaperThumbLoader::drop_queued()
{
    m_pool.clear();
}

bool WallpaperThumbLoader::wait_idle(int timeout_ms)
{
    // An idle worker does not mean the callbacks have run: their queued calls still need the event
    // loop.
    return m_pool.waitForDone(timeout_ms);
}

} // namespace kestrune::ui::dialogs
