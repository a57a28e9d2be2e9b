/*
 * Hands canvas-sized pictures from the thread that decodes them to the paint, each under a key of
 * path, time and size. A take removes what it returns, so the painter puts a pixmap back after
 * using it, and that order of puts decides which one is evicted. An image decoded early waits
 * either in memory or as a file, and a take looks in memory first. One mutex guards both tables
 * and the spill folder; picture files are written, read and removed outside it.
 */
#include "ui/desktop/canvas/wallpaper/wallpaper_picture_tables.h"

#include "ui/desktop/canvas/wallpaper/wallpaper_spill.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <algorithm>

namespace kestrune::ui::desktop {

namespace {

// Call with the mutex held. The list type is deduced, so const methods get a const iterator. The
// linear search is short: the list keeps at most 12 entries between calls.
template<typename List>
auto find_key(List &list, const PictureKey &key)
{
    return std::find_if(list.begin(), list.end(), [&key](const auto &entry) { return entry.first == key; });
}

} // namespace

// Constructor and destructor are defaulted here because the header only declares QTemporaryDir,
// and the unique_ptr needs the complete type to delete it.
WallpaperPictureTables::WallpaperPictureTables() = default;

WallpaperPictureTables::~WallpaperPictureTables() = default;

std::optional<QPixmap> WallpaperPictureTables::take_cached(const PictureKey &key)
{
    QMutexLocker lock(&m_mutex);
    const auto found = find_key(m_cache, key);
    if (found == m_cache.end())
        return std::nullopt;
    QPixmap pixmap = std::move(found->second);
    m_cache.erase(found);
    return pixmap;
}

void WallpaperPictureTables::put_cached(const PictureKey &key, const QPixmap &pixmap)
{
    QMutexLocker lock(&m_mutex);
    // Dropping an entry with the same key keeps keys unique and moves the picture to the newest
    // end. With 12 held, a 13th key pushes out the front one, while putting a held key again
    // evicts nothing.
    if (const auto found = find_key(m_cache, key); found != m_cache.end())
        m_cache.erase(found);
    m_cache.emplace_back(key, pixmap);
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
    return m_prewarmed.count(key) != 0 || m_spilled.count(key) != 0;
}

bool WallpaperPictureTables::holds(const PictureKey &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_prewarmed.count(key) != 0 || m_spilled.count(key) != 0 || find_key(m_cache, key) != m_cache.end();
}

void WallpaperPictureTables::put_prewarmed(const PictureKey &key, const QImage &image)
{
    QMutexLocker lock(&m_mutex);
    m_prewarmed[key] = image;
}

std::optional<QImage> WallpaperPictureTables::take_prewarmed(const PictureKey &key)
{
    QString file;
    {
        QMutexLocker lock(&m_mutex);
        if (const auto found = m_prewarmed.find(key); found != m_prewarmed.end()) {
            QImage image = std::move(found->second);
            m_prewarmed.erase(found);
            return image;
        }
        const auto spilled = m_spilled.find(key);
        if (spilled == m_spilled.end())
            return std::nullopt;
        file = spilled->second;
        // Erased under the lock, so no second caller gets this entry's file name while the file is
        // read and removed below.
        m_spilled.erase(spilled);
    }
    // A file that cannot be read back gives nothing: the paint then has the
    // picture decoded, as any other it does not find.
    std::optional<QImage> image = read_spilled_picture(file, QSize(std::get<2>(key), std::get<3>(key)));
    QFile::remove(file);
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
    for (const auto &entry : m_prewarmed)
        keys << entry.first;
    for (const auto &entry : m_spilled) {
        // A key can be in both maps, since put_prewarmed leaves a spilled entry alone; it is
        // listed once.
        if (m_prewarmed.count(entry.first) == 0)
            keys << entry.first;
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

void WallpaperPictureTables::set_spill_parent(const QString &folder)
{
    QMutexLocker lock(&m_mutex);
    m_spill_parent = folder;
}

QString WallpaperPictureTables::spill_folder() const
{
    QMutexLocker lock(&m_mutex);
    return m_spill_dir ? m_spill_dir->path() : QString();
}

QString WallpaperPictureTables::spill_file(const PictureKey &key)
{
    QMutexLocker lock(&m_mutex);
    // Made on first use and under the lock, so threads share one folder. After a failure
    // m_spill_dir stays null, and the next call tries again.
    if (!m_spill_dir) {
        if (m_spill_parent.isEmpty() || !QDir().mkpath(m_spill_parent))
            return QString();
        // QTemporaryDir makes it with owner-only rights.
        auto dir = std::make_unique<QTemporaryDir>(m_spill_parent + QLatin1Char('/') + spill_folder_template());
        if (!dir->isValid())
            return QString();
        m_spill_dir = std::move(dir);
    }
    // The name comes from a digest of the key, never from the picture's path.
    return m_spill_dir->filePath(spilled_picture_name(key));
}

void WallpaperPictureTables::put_waiting(const PictureKey &key, const QImage &image)
{
    // An image that cannot be spilled is ruled out first, so it never causes a folder to be made.
    const QString file = can_spill(image) ? spill_file(key) : QString();
    if (file.isEmpty() || !write_spilled_picture(file, image)) {
        put_prewarmed(key, image);
        return;
    }
    // The file is recorded only once it is completely written. The memory copy under this key
    // goes, or a take would return that older one instead.
    QMutexLocker lock(&m_mutex);
    m_prewarmed.erase(key);
    m_spilled[key] = file;
}

} // namespace kestrune::ui::desktop
