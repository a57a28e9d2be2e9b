// The memory cache of wallpaper thumbnails: one map of images bounded by
// their bytes, shared by the GUI thread, the preview workers and the
// pre-warm.

#include "ui/thumbs/wallpaper_thumbs.h"

#include "base/textnum.h"

#include <QHashFunctions>
#include <QMutexLocker>

#include <algorithm>

namespace kestrune::ui {

namespace {

qsizetype costOf(const QImage &image)
{
    // An empty image still takes an entry; it never costs nothing.
    return std::max<qsizetype>(1, image.sizeInBytes());
}

// The ratio 0.0 that wallpaper_master_key writes is the only mark of a master, so a preview key
// made with ratio 0.0 would count as one.
bool isMaster(const WallpaperPreviewKey &key)
{
    return key.ratio == 0.0;
}

} // namespace

bool WallpaperPreviewKey::operator==(const WallpaperPreviewKey &other) const
{
    // Comparing doubles exactly works because wallpaper_preview_key rounds first: 1.501 and 1.5
    // both become 1.5 and share one entry.
    return path_key == other.path_key && width == other.width && height == other.height && ratio == other.ratio;
}

// Must not hash a field that operator== ignores, or equal keys could miss each other.
size_t qHash(const WallpaperPreviewKey &key, size_t seed)
{
    return qHashMulti(seed, key.path_key, key.width, key.height, key.ratio);
}

WallpaperPreviewKey wallpaper_preview_key(const QString &file_path, int width, int height, double ratio)
{
    return {wallpaper_path_key(file_path), width, height, textnum::round_to(ratio, 2)};
}

WallpaperPreviewKey wallpaper_master_key(const QString &file_path)
{
    return {wallpaper_path_key(file_path), WP_MASTER_WIDTH, WP_MASTER_HEIGHT, 0.0};
}

WallpaperImageCache::WallpaperImageCache(qint64 budget_bytes)
    : m_images(budget_bytes)
{
}

bool WallpaperImageCache::contains(const WallpaperPreviewKey &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_images.contains(key);
}

QImage WallpaperImageCache::value(const WallpaperPreviewKey &key) const
{
    QMutexLocker lock(&m_mutex);
    // object() also marks the entry as recently used, so even this read changes the map and needs
    // the lock. The returned copy shares the pixels and outlives an eviction.
    const QImage *image = m_images.object(key);
    return image ? *image : QImage();
}

void WallpaperImageCache::insert(const WallpaperPreviewKey &key, const QImage &image)
{
    QMutexLocker lock(&m_mutex);
    // The map owns the new image. It evicts the least recently used entries to make room, and
    // deletes at once an image that costs more than the whole budget.
    m_images.insert(key, new QImage(image), costOf(image));
}

bool WallpaperImageCache::offer(const WallpaperPreviewKey &key, const QImage &image)
{
    QMutexLocker lock(&m_mutex);
    const qsizetype cost = costOf(image);
    // Unlike insert, this neither evicts nor replaces: with a budget of 1000 and 900 in use, a
    // cost of 100 goes in and 101 is refused. One lock spans check and insert, so no other thread
    // takes the room in between.
    if (m_images.contains(key) || m_images.totalCost() + cost > m_images.maxCost())
        return false;
    return m_images.insert(key, new QImage(image), cost);
}

qsizetype WallpaperImageCache::size() const
{
    QMutexLocker lock(&m_mutex);
    return m_images.size();
}

qsizetype WallpaperImageCache::masters() const
{
    QMutexLocker lock(&m_mutex);
    const QList<WallpaperPreviewKey> keys = m_images.keys();
    return std::count_if(keys.cbegin(), keys.cend(), isMaster);
}

qint64 WallpaperImageCache::bytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_images.totalCost();
}

qint64 WallpaperImageCache::budget() const
{
    QMutexLocker lock(&m_mutex);
    return m_images.maxCost();
}

void WallpaperImageCache::set_budget(qint64 budget_bytes)
{
    QMutexLocker lock(&m_mutex);
    // A budget below the current total evicts entries right away.
    m_images.setMaxCost(budget_bytes);
}

void WallpaperImageCache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_images.clear();
}

WallpaperImageCache &scaled_wallpaper_image_cache()
{
    static WallpaperImageCache cache;
    return cache;
}

WallpaperThumbCacheCounts _wallpaper_thumb_cache_counts()
{
    WallpaperImageCache &cache = scaled_wallpaper_image_cache();
    WallpaperThumbCacheCounts counts;
    counts.masters = cache.masters();
    // Whatever is not a master counts here: 10 entries with 3 masters give 7.
    counts.images = cache.size() - counts.masters;
    counts.bytes = cache.bytes();
    return counts;
}

} // namespace kestrune::ui
