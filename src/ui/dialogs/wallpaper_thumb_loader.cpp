#include "ui/dialogs/wallpaper_thumb_loader.h"

#include "base/entry_guard.h"
#include "base/netpath.h"
#include "ui/wallpaper_thumbs.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcThumbLoader, "kestrune.ui.wallpaper_thumbs")

double editor_pixel_ratio()
{
    double ratio = WP_PIXEL_RATIO_FLOOR;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            ratio = std::max(ratio, screen->devicePixelRatio());
    }
    return ratio;
}

// The master thumbnail from the shipped thumbnail, the per-user cache file
// or a fresh reduced decode (then cached on disk), all under the decode
// limit.
QImage editor_master_image(const QString &path)
{
    const QString shipped = shipped_wallpaper_thumbnail(path);
    if (!shipped.isEmpty()) {
        const QImage image = read_picture_limited(shipped);
        if (!image.isNull())
            return image;
    }
    const QString cache_file = _get_user_thumb_cache_dir() + QLatin1Char('/') + wallpaper_cache_file_name(path);
    if (QFileInfo::exists(cache_file)) {
        const QImage image = read_picture_limited(cache_file);
        if (!image.isNull())
            return image;
    }
    const QImage master = decode_wallpaper_master(path);
    if (!master.isNull())
        _save_thumb_atomic(master, cache_file);
    return master;
}

} // namespace

bool is_regular_local_file(const QString &path)
{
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
    m_shared->stop = true;
    m_pool.clear();
    m_pool.waitForDone();
}

QPixmap WallpaperThumbLoader::cached(const QString &file_path, int width, int height)
{
    const WallpaperPreviewKey key = wallpaper_preview_key(file_path, width, height, editor_pixel_ratio());
    if (!scaled_wallpaper_image_cache().contains(key))
        return {};
    return get_wallpaper_preview_pixmap(file_path, width, height);
}

void WallpaperThumbLoader::request(const QString &file_path, int width, int height, QObject *context, Done done)
{
    const QPixmap warm = cached(file_path, width, height);
    if (!warm.isNull()) {
        done(warm);
        return;
    }
    ++m_worker_requests;
    const double ratio = editor_pixel_ratio();
    QPointer<QObject> target(context);
    std::shared_ptr<Shared> shared = m_shared;
    m_pool.start([this, shared, file_path, width, height, ratio, target, done = std::move(done)]() mutable {
        bool made = false;
        core::guarded(lcThumbLoader(), "wallpaper thumbnail", [&] {
            if (shared->stop || !is_regular_local_file(file_path))
                return;
            const QImage master = editor_master_image(file_path);
            if (master.isNull())
                return;
            scaled_wallpaper_image_cache().insert(
                wallpaper_preview_key(file_path, width, height, ratio),
                cover_and_cut(master, wallpaper_device_pixels(width, ratio), wallpaper_device_pixels(height, ratio)));
            made = true;
        });
        if (shared->stop)
            return;
        // The loader outlives every task (its destructor waits), so the
        // queued call reaches a living object; the target is checked there.
        QMetaObject::invokeMethod(
            this,
            [target, done = std::move(done), file_path, width, height, made] {
                if (!target)
                    return;
                core::guarded(lcThumbLoader(), "wallpaper thumbnail ready", [&] {
                    done(made ? get_wallpaper_preview_pixmap(file_path, width, height) : QPixmap());
                });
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
    return m_pool.waitForDone(timeout_ms);
}

} // namespace kestrune::ui::dialogs
