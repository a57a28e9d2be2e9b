// The on-demand wallpaper thumbnails of the GUI thread: master thumbnails
// and previews with their memory caches, and the image cache the pre-warm
// worker fills.

#include "ui/wallpaper_thumbs.h"

#include "base/netpath.h"
#include "base/textnum.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QMutexLocker>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <algorithm>

namespace kestrune::ui {

namespace {

// False when there is no application object, so in a debug build the asserts below also fail if a
// pixmap cache is touched before the application exists.
bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Both pixmap caches belong to the GUI thread alone; QPixmap may not be
// made anywhere else.
QHash<QString, QPixmap> &masterPixmaps()
{
    Q_ASSERT(onGuiThread());
    static QHash<QString, QPixmap> cache;
    return cache;
}

QHash<WallpaperPreviewKey, QPixmap> &previewPixmaps()
{
    Q_ASSERT(onGuiThread());
    static QHash<WallpaperPreviewKey, QPixmap> cache;
    return cache;
}

// The floor also applies to a ratio the caller names: a request for 1.0 gives 2.0, while 2.5 stays
// 2.5. Under a plain QCoreApplication, or with no primary screen, the floor itself is the answer.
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

// A null pixmap is returned but not kept, so a file that failed to load is tried again at the next
// request.
QPixmap remember(const QString &key, const QImage &image)
{
    const QPixmap pixmap = QPixmap::fromImage(image);
    if (!pixmap.isNull())
        masterPixmaps().insert(key, pixmap);
    return pixmap;
}

// The preview of `key` from a preview made before or an image prepared on
// a worker; null when neither cache holds it.
QPixmap preparedPreview(const WallpaperPreviewKey &key, double ratio)
{
    const auto cached = previewPixmaps().constFind(key);
    if (cached != previewPixmaps().constEnd())
        return *cached;
    const QImage prepared = scaled_wallpaper_image_cache().value(key);
    if (prepared.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(prepared);
    // Cached images are in bare device pixels. Without the ratio a 140 x 72 picture made for a 70
    // x 36 card at 2.0 would be shown at twice its size.
    pixmap.setDevicePixelRatio(ratio);
    previewPixmaps().insert(key, pixmap);
    return pixmap;
}

// For a 70 x 36 card at 2.0 the target is 140 x 72 device pixels: a 640 x 360 master is scaled to
// 140 wide and slightly taller than 72, then loses the surplus rows evenly at top and bottom.
QPixmap cutPreview(const WallpaperPreviewKey &key, const QPixmap &master, double ratio)
{
    QPixmap preview = cover_and_cut(master, wallpaper_device_pixels(key.width, ratio),
                                    wallpaper_device_pixels(key.height, ratio));
    preview.setDevicePixelRatio(ratio);
    previewPixmaps().insert(key, preview);
    return preview;
}

} // namespace

// Comparing the ratios exactly works because wallpaper_preview_key rounds them first; build keys
// through it rather than by hand.
bool WallpaperPreviewKey::operator==(const WallpaperPreviewKey &other) const
{
    return path_key == other.path_key && width == other.width && height == other.height && ratio == other.ratio;
}

// Hashes the same four fields that operator== compares, since QHash needs equal keys to have equal
// hashes. Change both together.
size_t qHash(const WallpaperPreviewKey &key, size_t seed)
{
    return qHashMulti(seed, key.path_key, key.width, key.height, key.ratio);
}

// Ratios 2.0833 and 2.08 give the same key, so a tiny difference in the ratio does not make a
// second cache entry.
WallpaperPreviewKey wallpaper_preview_key(const QString &file_path, int width, int height, double ratio)
{
    return {wallpaper_path_key(file_path), width, height, textnum::round_to(ratio, 2)};
}

// The answer may be out of date once the lock is released. To use the image, call value() and test
// for null instead of asking here first.
bool WallpaperImageCache::contains(const WallpaperPreviewKey &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_images.contains(key);
}

QImage WallpaperImageCache::value(const WallpaperPreviewKey &key) const
{
    QMutexLocker lock(&m_mutex);
    // QImage shares its pixels, so the copy made under the lock is cheap and stays valid after the
    // entry is replaced or cleared.
    return m_images.value(key);
}

void WallpaperImageCache::insert(const WallpaperPreviewKey &key, const QImage &image)
{
    QMutexLocker lock(&m_mutex);
    m_images.insert(key, image);
}

qsizetype WallpaperImageCache::size() const
{
    QMutexLocker lock(&m_mutex);
    return m_images.size();
}

void WallpaperImageCache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_images.clear();
}

// C++ makes the construction of a local static thread-safe, so the first call may come from the
// worker or the GUI thread.
WallpaperImageCache &scaled_wallpaper_image_cache()
{
    static WallpaperImageCache cache;
    return cache;
}

QPixmap get_wallpaper_master_pixmap(const QString &file_path)
{
    // Displaying a stored or imported wallpaper value must never make the
    // system contact another machine, so such a path is refused before any
    // look at the disk.
    if (file_path.isEmpty() || core::is_network_path(file_path))
        return {};
    // The key holds neither size nor modification time, so a master in memory keeps answering for
    // its path until the caches are cleared.
    const QString key = wallpaper_path_key(file_path);
    const auto cached = masterPixmaps().constFind(key);
    if (cached != masterPixmaps().constEnd())
        return *cached;
    // Tested only after the cache lookup: a master already in memory is still given when its file
    // has gone.
    if (!QFileInfo::exists(file_path))
        return {};
    return remember(key, load_wallpaper_master_image(file_path));
}

// Work handed to a worker should use this value: cached_wallpaper_preview_pixmap builds its key
// from it, and an image prepared at another ratio is not found there.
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
    // Goes from cheap to costly: a finished preview, a prepared image, and only then the master,
    // which may have to be read from disk.
    if (const QPixmap prepared = preparedPreview(key, ratio); !prepared.isNull())
        return prepared;

    const QPixmap master = get_wallpaper_master_pixmap(file_path);
    if (master.isNull())
        return {};
    return cutPreview(key, master, ratio);
}

QPixmap cached_wallpaper_preview_pixmap(const QString &file_path, int width, int height)
{
    if (file_path.isEmpty() || core::is_network_path(file_path))
        return {};
    const double ratio = wallpaper_preview_ratio();
    const WallpaperPreviewKey key = wallpaper_preview_key(file_path, width, height, ratio);
    if (const QPixmap prepared = preparedPreview(key, ratio); !prepared.isNull())
        return prepared;
    // A master in memory is 640 x 360 at most a few times over: cutting a
    // card from it is cheap whatever the picture file was.
    const auto master = masterPixmaps().constFind(key.path_key);
    if (master == masterPixmaps().constEnd())
        return {};
    return cutPreview(key, *master, ratio);
}

// The ratio is taken as given, without the floor, so it must be the one `image` was prepared at. A
// picture already cached wins over `image`, which makes a late or repeated worker result harmless.
QPixmap wallpaper_preview_from_worker(const QString &file_path, int width, int height, double ratio,
                                      const QImage &image)
{
    const WallpaperPreviewKey key = wallpaper_preview_key(file_path, width, height, ratio);
    if (const QPixmap prepared = preparedPreview(key, ratio); !prepared.isNull())
        return prepared;
    if (image.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    previewPixmaps().insert(key, pixmap);
    return pixmap;
}

WallpaperThumbCacheCounts _wallpaper_thumb_cache_counts()
{
    return {masterPixmaps().size(), previewPixmaps().size(), scaled_wallpaper_image_cache().size()};
}

// GUI thread only, as the pixmap caches assert.
void _clear_wallpaper_thumb_memory_caches()
{
    masterPixmaps().clear();
    previewPixmaps().clear();
    scaled_wallpaper_image_cache().clear();
    _forget_user_thumb_cache_dir();
}

} // namespace kestrune::ui
