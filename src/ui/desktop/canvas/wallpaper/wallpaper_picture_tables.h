#pragma once

// The canvas's two tables of canvas-sized pictures: the recently painted
// pixmaps (at most CACHE_CAPACITY, the oldest chosen leaves first) and the
// images the pre-warm worker decoded ahead of time. The worker tests both
// for keys and fills the second while the GUI thread takes from them; every
// single operation holds the table's lock, and none holds it while a picture
// is decoded, written or read.
//
// A decoded picture that may wait long for its first paint (one warmed for a
// workspace not shown) can wait on disk instead of in memory, in a folder of
// the tables' own that only the user can enter and that goes with them (see
// wallpaper_spill.h); it is taken back from its file as from memory.

#include "ui/desktop/canvas/wallpaper/canvas_wallpaper.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QPixmap>

#include <list>
#include <memory>
#include <map>
#include <optional>
#include <utility>

class QTemporaryDir;

namespace kestrune::ui::desktop {

class WallpaperPictureTables
{
public:
    WallpaperPictureTables();
    // Removes the spill folder with its files.
    ~WallpaperPictureTables();
    WallpaperPictureTables(const WallpaperPictureTables &) = delete;
    WallpaperPictureTables &operator=(const WallpaperPictureTables &) = delete;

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
    // Also one waiting on disk, whose file then goes.
    std::optional<QImage> take_prewarmed(const PictureKey &key);
    // Oldest chosen first.
    QList<PictureKey> cached_keys() const;
    // Those in memory and those waiting on disk.
    QList<PictureKey> prewarmed_keys() const;

    // The folder below which the first put_waiting makes the spill folder;
    // none (the default) keeps every picture in memory. Set before any
    // worker runs.
    void set_spill_parent(const QString &folder);
    // Any thread: a picture that may wait long for its first paint. On disk
    // when the spill folder and the file can be made, else with the
    // pre-warmed images.
    void put_waiting(const PictureKey &key, const QImage &image);
    // The spill folder, empty until a picture was written there.
    QString spill_folder() const;

private:
    // The file `key`'s picture waits in, made with the folder when needed;
    // empty when there is no folder.
    QString spill_file(const PictureKey &key);

    mutable QMutex m_mutex;
    // Oldest chosen first. The worker only compares keys; pixmaps are made,
    // copied and dropped on the GUI thread.
    std::list<std::pair<PictureKey, QPixmap>> m_cache;
    std::map<PictureKey, QImage> m_prewarmed;
    QString m_spill_parent;
    std::unique_ptr<QTemporaryDir> m_spill_dir;
    std::map<PictureKey, QString> m_spilled;
};

} // namespace kestrune::ui::desktop
