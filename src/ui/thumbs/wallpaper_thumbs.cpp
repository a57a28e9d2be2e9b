// The on-demand wallpaper thumbnails of the GUI thread: master thumbnails
// and previews taken from the image cache, made when it lacks them, and
// turned into the pixmaps the widgets paint.

#include "ui/thumbs/wallpaper_thumbs.h"

#include "base/netpath.h"
#include "base/textnum.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

namespace kestrune::ui {

namespace {

double effectivePixelRatio(std::optional<double> requested)
{
    double ratio = WP_PIXEL_RATIO_FLOOR;
    if (requested) {
        ratio = *requested;
    } else if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            ratio = screen->devicePixelRatio();
    }
    return std::max(WP_PIXEL_RATIO_FLOOR, ratio);
}

// The master thumbnail from the cache, else from the disk caches or a
// decode, kept in the cache. Null when the file has none.
QImage masterImage(const QString &file_path, bool may_read)
{
    const WallpaperPreviewKey key = wallpaper_master_key(file_path);
    WallpaperImageCache &cache = scaled_wallpaper_image_cache();
    if (QImage cached = cache.value(key); !cached.isNull())
        return cached;
    if (!may_read || !QFileInfo::exists(file_path))
        return {};
    const QImage master = load_wallpaper_master_image(file_path);
    if (!master.isNull())
        cache.insert(key, master);
    return master;
}

// A preview cut from the master, kept in the cache.
QImage cutPreview(const WallpaperPreviewKey &key, const QImage &master, double ratio)
{
    QImage preview = wallpaper_display_image(cover_and_cut(master, wallpaper_device_pixels(key.width, ratio),
                                                           wallpaper_device_pixels(key.height, ratio)));
    preview.setDevicePixelRatio(ratio);
    scaled_wallpaper_image_cache().insert(key, preview);
    return preview;
}

// The pixmap of a preview the cache holds; null when it holds none. An
// image put in without a pixel ratio is given `ratio` once, in the cache.
QPixmap cachedPreview(const WallpaperPreviewKey &key, double ratio)
{
    WallpaperImageCache &cache = scaled_wallpaper_image_cache();
    QImage image = cache.value(key);
    if (image.isNull())
        return {};
    if (image.devicePixelRatio() == 1.0 && ratio != 1.0) {
        image.setDevicePixelRatio(ratio);
        cache.insert(key, image);
    }
    return QPixmap::fromImage(image);
}

} // namespace

QPixmap wallpaper_pixmap_of(const QImage &image, double ratio)
{
    if (image.isNull())
        return {};
    // A preview keeps the ratio it was made at (ratios that agree to two
    // places share it); only an image put in without one is given `ratio`,
    // at the cost of one copy.
    if (image.devicePixelRatio() != 1.0 || ratio == 1.0)
        return QPixmap::fromImage(image);
    QImage shown = image;
    shown.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(shown);
}

QPixmap get_wallpaper_master_pixmap(const QString &file_path)
{
    // Displaying a stored or imported wallpaper value must never make the
    // system contact another machine, so such a path is refused before any
    // look at the disk.
    if (file_path.isEmpty() || core::is_network_path(file_path))
        return {};
    return QPixmap::fromImage(masterImage(file_path, true));
}

double wallpaper_preview_ratio()
{
    return effectivePixelRatio(std::nullopt);
}

QPixmap get_wallpaper_preview_pixmap(const QString &file_path, int width, int height,
                                     std::optional<double> device_pixel_ratio)
{
    if (core::is_network_path(file_path))
        return {};
    const double ratio = effectivePixelRatio(device_pixel_ratio);
    const WallpaperPreviewKey key = wallpaper_preview_key(file_path, width, height, ratio);
    if (const QPixmap prepared = cachedPreview(key, ratio); !prepared.isNull())
        return prepared;
    if (file_path.isEmpty())
        return {};
    const QImage master = masterImage(file_path, true);
    if (master.isNull())
        return {};
    return wallpaper_pixmap_of(cutPreview(key, master, ratio), ratio);
}

QPixmap cached_wallpaper_preview_pixmap(const QString &file_path, int width, int height)
{
    if (file_path.isEmpty() || core::is_network_path(file_path))
        return {};
    const double ratio = wallpaper_preview_ratio();
    const WallpaperPreviewKey key = wallpaper_preview_key(file_path, width, height, ratio);
    if (const QPixmap prepared = cachedPreview(key, ratio); !prepared.isNull())
        return prepared;
    // A master in memory is 640 x 360 at most a few times over: cutting a
    // card from it is cheap whatever the picture file was.
    const QImage master = masterImage(file_path, false);
    if (master.isNull())
        return {};
    return wallpaper_pixmap_of(cutPreview(key, master, ratio), ratio);
}

QPixmap wallpaper_preview_from_worker(const QString &file_path, int width, int height, double ratio,
                                      const QImage &image)
{
    const WallpaperPreviewKey key = wallpaper_preview_key(file_path, width, height, ratio);
    if (const QPixmap prepared = cachedPreview(key, ratio); !prepared.isNull())
        return prepared;
    if (image.isNull())
        return {};
    // Pushed out again before it was shown: what is on screen comes first.
    scaled_wallpaper_image_cache().insert(key, image);
    return wallpaper_pixmap_of(image, ratio);
}

bool is_regular_local_file(const QString &path)
{
    if (path.isEmpty() || core::is_network_path(path))
        return false;
    return QFileInfo(path).isFile();
}

void _clear_wallpaper_thumb_memory_caches()
{
    scaled_wallpaper_image_cache().clear();
    scaled_wallpaper_image_cache().set_budget(WP_MEMORY_CACHE_BYTES);
    _forget_user_thumb_cache_dir();
}

} // namespace kestrune::ui
