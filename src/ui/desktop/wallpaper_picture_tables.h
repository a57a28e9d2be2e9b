#pragma once

// The canvas's two tables of canvas-sized pictures: the recently painted
// pixmaps (at most CACHE_CAPACITY, the oldest chosen leaves first) and the
// images the pre-warm worker decoded ahead of time. The worker tests both
// for keys and fills the second while the GUI thread takes from them; every
// single operation holds the table's lock, and none holds it while a picture
// is decoded.

#include "ui/desktop/canvas_wallpaper.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QPixmap>

#include <list>
#include <map>
#include <optional>
#include <utility>

namespace kestrune::ui::desktop {

class WallpaperPictureTables
{
public:
    static constexpr int CACHE_CAPACITY = 12;

    // GUI thread only: the pixmaps.
    // Takes the pixmap out of the cache (it goes back in as the newest).
    std::optional<QPixmap> take_cached(const PictureKey &key);
    // Inserts at the newest end and evicts the oldest beyond the capacity.
    void put_cached(const PictureKey &key, const QPixmap &pixmap);

    // Any thread.
    bool is_cached(const PictureKey &key) const;
    bool is_prewarmed(const PictureKey &key) const;
    // Whether either table already holds the picture.
    bool holds(const PictureKey &key) const;
    void put_prewarmed(const PictureKey &key, const QImage &image);
    std::optional<QImage> take_prewarmed(const PictureKey &key);
    // Oldest chosen first.
    QList<PictureKey> cached_keys() const;
    QList<PictureKey> prewarmed_keys() const;

private:
    mutable QMutex m_mutex;
    // Oldest chosen first. The worker only compares keys; pixmaps are made,
    // copied and dropped on the GUI thread.
    std::list<std::pair<PictureKey, QPixmap>> m_cache;
    std::map<PictureKey, QImage> m_prewarmed;
};

} // namespace kestrune::ui::desktop
