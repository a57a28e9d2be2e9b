/*
 * Keeps painted pixmaps in a list ordered by last use and decoded images in a map sorted by key,
 * with one mutex over both. Taking a picture removes it from its table, so a caller that wants a
 * pixmap to stay cached puts it back, which also makes it the newest. Only the pixmap list is
 * bounded.
 */
#include "ui/desktop/wallpaper_picture_tables.h"

#include <QMutexLocker>

#include <algorithm>

namespace kestrune::ui::desktop {

namespace {

template<typename List>
auto find_key(List &list, const PictureKey &key)
{
    // Takes no lock itself, so the caller must hold m_mutex for as long as it uses the iterator.
    // The scan is linear over a list of at most CACHE_CAPACITY entries.
    return std::find_if(list.begin(), list.end(), [&key](const auto &entry) { return entry.first == key; });
}

} // namespace

std::optional<QPixmap> WallpaperPictureTables::take_cached(const PictureKey &key)
{
    QMutexLocker lock(&m_mutex);
    const auto found = find_key(m_cache, key);
    if (found == m_cache.end())
        return std::nullopt;
    QPixmap pixmap = std::move(found->second);
    // The move has emptied the entry, so it is erased under the same lock and no other thread
    // finds the key with a hollow pixmap.
    m_cache.erase(found);
    return pixmap;
}

void WallpaperPictureTables::put_cached(const PictureKey &key, const QPixmap &pixmap)
{
    QMutexLocker lock(&m_mutex);
    // Removing the old entry first keeps each key in the list once and moves a picture chosen
    // again to the newest end.
    if (const auto found = find_key(m_cache, key); found != m_cache.end())
        m_cache.erase(found);
    m_cache.emplace_back(key, pixmap);
    // A new key on a full list makes 13 entries and drops the front one. A key already present
    // goes from 12 to 11 and back to 12, so nothing is evicted.
    while (m_cache.size() > std::size_t(CACHE_CAPACITY))
        m_cache.pop_front();
}

bool WallpaperPictureTables::is_cached(const PictureKey &key) const
{
    QMutexLocker lock(&m_mutex);
    return find_key(m_cache, key) != m_cache.end();
}

bool WallpaperPictureTables::is_prewarmed(const PictureKey &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_prewarmed.count(key) != 0;
}

bool WallpaperPictureTables::holds(const PictureKey &key) const
{
    QMutexLocker lock(&m_mutex);
    // Both tests are written out under one lock. Calling is_cached() from here would lock the
    // non-recursive mutex a second time and hang.
    return m_prewarmed.count(key) != 0 || find_key(m_cache, key) != m_cache.end();
}

void WallpaperPictureTables::put_prewarmed(const PictureKey &key, const QImage &image)
{
    QMutexLocker lock(&m_mutex);
    m_prewarmed[key] = image;
}

std::optional<QImage> WallpaperPictureTables::take_prewarmed(const PictureKey &key)
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_prewarmed.find(key);
    if (found == m_prewarmed.end())
        return std::nullopt;
    QImage image = std::move(found->second);
    m_prewarmed.erase(found);
    return image;
}

QList<PictureKey> WallpaperPictureTables::cached_keys() const
{
    QMutexLocker lock(&m_mutex);
    QList<PictureKey> keys;
    for (const auto &entry : m_cache)
        keys << entry.first;
    return keys;
}

QList<PictureKey> WallpaperPictureTables::prewarmed_keys() const
{
    QMutexLocker lock(&m_mutex);
    QList<PictureKey> keys;
    // Keys come out in the map's sort order, not in the order the images arrived.
    for (const auto &entry : m_prewarmed)
        keys << entry.first;
    return keys;
}

} // namespace kestrune::ui::desktop
