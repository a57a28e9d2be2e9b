// The thumbnail pre-warm: once per run, a worker thread makes sure every
// built-in wallpaper has a master thumbnail on disk and prepares its two
// card images, so the first opening of a wallpaper dialog only converts
// them. The worker works on QImage alone and shares nothing with the GUI
// thread but the image cache (locked per operation) and the cache files
// (written by atomic rename).

#include "ui/thumbs/wallpaper_thumbs.h"

#include "ui/thumbs/wallpaper_prewarm_service.h"

#include "base/netpath.h"
#include "base/textnum.h"
#include "platform/windows.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMutexLocker>
#include <QScreen>

#include <algorithm>
#include <memory>
#include <utility>

namespace kestrune::ui {

namespace {

struct CardSize
{
    int width;
    int height;
};

constexpr CardSize kCardSizes[] = {{70, 36}, {132, 74}};

QMutex &sourceMutex()
{
    static QMutex mutex;
    return mutex;
}

BuiltInWallpaperSource &sourceOverride()
{
    static BuiltInWallpaperSource source;
    return source;
}

// Copied under the lock and called outside it: a test's source may take
// its time.
BuiltInWallpaperSource currentSource()
{
    QMutexLocker lock(&sourceMutex());
    return sourceOverride();
}

// The process's pre-warm. Made on first use and destroyed at exit, by
// which time aboutToQuit or the post routine has stopped it.
// Held through a pointer so that tests can give the process a fresh service,
// as a new run of the program would have.
std::unique_ptr<WallpaperPrewarmService> &prewarmSlot()
{
    static auto service = std::make_unique<WallpaperPrewarmService>();
    return service;
}

WallpaperPrewarmService &processPrewarm()
{
    return *prewarmSlot();
}

void stopPrewarm()
{
    processPrewarm().stop();
}

// The master image of one wallpaper: its shipped thumbnail or cache file
// when there is one (a file that does not load gives nothing, and is left
// for the on-demand path to repair), else a fresh decode written to the
// cache file.
QImage masterImage(const QString &path, const QString &cache_dir, const DecodeStop &stop)
{
    QString chosen = shipped_wallpaper_thumbnail(path);
    if (chosen.isEmpty())
        chosen = cache_dir + QLatin1Char('/') + wallpaper_cache_file_name(path);
    if (QFileInfo::exists(chosen))
        return read_picture_limited(chosen);
    const QImage master = decode_wallpaper_master(path, stop);
    if (!master.isNull())
        _save_thumb_atomic(master, chosen);
    return master;
}

void ensureDiskThumb(const BuiltInWallpaper &item, const QString &cache_dir, double dpr, double dpr_key,
                     const DecodeStop &stop)
{
    const QString &path = item.second;
    if (core::is_network_path(path) || !QFileInfo::exists(path))
        return;
    const QString key = wallpaper_path_key(path);
    const QImage master = masterImage(path, cache_dir, stop);
    if (master.isNull())
        return;
    WallpaperImageCache &cache = scaled_wallpaper_image_cache();
    for (const CardSize &card : kCardSizes) {
        const WallpaperPreviewKey preview{key, card.width, card.height, dpr_key};
        if (cache.contains(preview))
            continue;
        QImage image = wallpaper_display_image(cover_and_cut(master, wallpaper_device_pixels(card.width, dpr),
                                                             wallpaper_device_pixels(card.height, dpr)));
        image.setDevicePixelRatio(dpr);
        // Work ahead of need: kept while the cache has room, never in place
        // of a picture a dialog shows.
        cache.offer(preview, image);
    }
}

double passPixelRatio()
{
    double dpr = WP_PIXEL_RATIO_FLOOR;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            dpr = std::max(WP_PIXEL_RATIO_FLOOR, screen->devicePixelRatio());
    }
    return dpr;
}

} // namespace

BuiltInWallpaperSource _set_built_in_wallpaper_source(BuiltInWallpaperSource source)
{
    QMutexLocker lock(&sourceMutex());
    return std::exchange(sourceOverride(), std::move(source));
}

QList<BuiltInWallpaper> built_in_wallpapers()
{
    const BuiltInWallpaperSource source = currentSource();
    return source ? source() : platform::platform_class().discover_built_in_wallpapers();
}

std::optional<QList<BuiltInWallpaper>> known_built_in_wallpapers()
{
    const BuiltInWallpaperSource source = currentSource();
    if (source)
        return source();
    return platform::platform_class().class_built_in_wallpapers_cache();
}

void _prewarm_pass(double dpr, const std::function<bool()> &stop_requested)
{
    // An error ends the pass; the dialogs still build every thumbnail on
    // demand, and the thread's guard logs it.
    const double dpr_key = textnum::round_to(dpr, 2);
    const QList<BuiltInWallpaper> items = built_in_wallpapers();
    const QString cache_dir = _get_user_thumb_cache_dir();
    for (const BuiltInWallpaper &item : items) {
        if (stop_requested && stop_requested())
            return;
        ensureDiskThumb(item, cache_dir, dpr, dpr_key, stop_requested);
    }
}

void _reset_wallpaper_prewarm()
{
    std::unique_ptr<WallpaperPrewarmService> &slot = prewarmSlot();
    slot->stop();
    slot = std::make_unique<WallpaperPrewarmService>();
}

void prewarm_wallpaper_thumbnails_async()
{
    WallpaperPrewarmService &service = processPrewarm();
    if (service.started())
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;

    const double dpr = passPixelRatio();
    // Loads the image plugins here on the GUI thread, before the worker
    // decodes with them.
    (void)QImageReader::supportedImageFormats();

    // The worker must be finished before the application object (and the
    // image plugins with it) goes away; aboutToQuit covers a normal quit,
    // the post routine an application object destroyed without one.
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &stopPrewarm);
    qAddPostRoutine(&stopPrewarm);
    service.start([dpr](const std::function<bool()> &stop_requested) { _prewarm_pass(dpr, stop_requested); });
}

bool _wait_for_wallpaper_prewarm(int timeout_ms)
{
    return processPrewarm().wait(timeout_ms);
}

} // namespace kestrune::ui
