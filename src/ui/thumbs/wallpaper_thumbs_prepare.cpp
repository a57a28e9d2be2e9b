// Previews made on workers: the master thumbnail from the disk caches or a
// reduced decode, cut to one card size and left in the shared image cache,
// so the GUI thread only turns it into a pixmap and the next card of that
// picture finds it in memory.

#include "ui/thumbs/wallpaper_thumbs.h"

#include "base/netpath.h"

#include <QFileInfo>

namespace kestrune::ui {

QImage wallpaper_display_image(QImage image)
{
    const QImage::Format wanted = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (!image.isNull() && image.format() != wanted)
        image.convertTo(wanted);
    return image;
}

QImage load_wallpaper_master_image(const QString &file_path, const DecodeStop &stop)
{
    const QString shipped = shipped_wallpaper_thumbnail(file_path);
    if (!shipped.isEmpty()) {
        const QImage image = read_picture_limited(shipped);
        if (!image.isNull())
            return image;
    }
    const QString cache_file = _get_user_thumb_cache_dir() + QLatin1Char('/') + wallpaper_cache_file_name(file_path);
    if (QFileInfo::exists(cache_file)) {
        const QImage image = read_picture_limited(cache_file);
        if (!image.isNull())
            return image;
        // A damaged cache file is overwritten by the fresh decode below.
    }
    const QImage master = decode_wallpaper_master(file_path, stop);
    if (!master.isNull())
        _save_thumb_atomic(master, cache_file);
    return master;
}

QImage prepare_wallpaper_preview_image(const QString &file_path, int width, int height, double ratio,
                                       const DecodeStop &stop)
{
    if (file_path.isEmpty() || core::is_network_path(file_path))
        return {};
    const WallpaperPreviewKey key = wallpaper_preview_key(file_path, width, height, ratio);
    WallpaperImageCache &cache = scaled_wallpaper_image_cache();
    if (QImage prepared = cache.value(key); !prepared.isNull())
        return prepared;
    if (!QFileInfo(file_path).isFile())
        return {};
    const QImage master = load_wallpaper_master_image(file_path, stop);
    if (master.isNull())
        return {};
    QImage preview = wallpaper_display_image(
        cover_and_cut(master, wallpaper_device_pixels(width, ratio), wallpaper_device_pixels(height, ratio)));
    preview.setDevicePixelRatio(ratio);
    cache.insert(key, preview);
    return preview;
}

} // namespace kestrune::ui
