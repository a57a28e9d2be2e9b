#pragma once

// Wallpaper thumbnails for the dialogs that show dozens of wallpapers at card
// size. A wallpaper file becomes a 640 x 360 master thumbnail once (from a
// shipped thumbnail, from the per-user JPEG cache in `thumbs/`, or by a
// reduced decode of the file itself) and each card size is scaled from that
// master. Masters and previews stay in memory for the life of the process.
//
// A once-per-run worker thread (the pre-warm) fills the disk cache and the
// shared image cache for the built-in wallpapers at the common card sizes,
// so the first opening of a wallpaper dialog only converts prepared images.
//
// Paths that name another machine are refused before any file is touched,
// and every decode runs under an allocation limit, so a stored or imported
// wallpaper value can neither make the program reach out to a server nor
// exhaust its memory by being displayed.

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QPixmap;

namespace kestrune::ui {

inline constexpr int WP_MASTER_WIDTH = 640;
inline constexpr int WP_MASTER_HEIGHT = 360;
inline constexpr int WP_JPEG_QUALITY = 94;
inline constexpr double WP_DECODE_FACTOR = 1.5;
inline constexpr double WP_PIXEL_RATIO_FLOOR = 2.0;
inline constexpr int WP_HASH_LENGTH = 16;
// A picture whose decoded form would need more than this is refused: big
// enough for 8K wallpapers and large photographs, small enough that a
// crafted file cannot take the process down.
inline constexpr int WP_DECODE_LIMIT_MB = 256;

// -- on-demand thumbnails (GUI thread) --------------------------------------

// The master thumbnail of a wallpaper file, or a null pixmap when there is
// none (empty path, network path, missing or undecodable file). Throws what
// config::get_app_data_dir() throws when the data folder cannot be made.
QPixmap get_wallpaper_master_pixmap(const QString &file_path);

// The picture for a width x height (logical pixels) rectangle: exactly
// max(1, round(width x r)) by max(1, round(height x r)) device pixels with
// device pixel ratio r, where r is the given ratio (else the primary
// screen's) raised to at least 2.0. Null when there is no master thumbnail.
QPixmap get_wallpaper_preview_pixmap(const QString &file_path, int width, int height,
                                     std::optional<double> device_pixel_ratio = std::nullopt);

// The pixel ratio previews are made at when the caller names none: the
// primary screen's, raised to at least 2.0.
double wallpaper_preview_ratio();

// The preview get_wallpaper_preview_pixmap gives at the default ratio, when
// memory alone can give it: a preview made before, an image the pre-warm or
// a worker prepared, or a master thumbnail already held. Null otherwise.
// Never reads a file, so a widget can ask it as it is made and leave the
// rest to a worker. GUI thread.
QPixmap cached_wallpaper_preview_pixmap(const QString &file_path, int width, int height);

// The pixmap of a preview image that a worker prepared at `ratio` (null
// when it made none): the one the caches hold for it, else `image` itself,
// kept in the preview cache like any other. GUI thread.
QPixmap wallpaper_preview_from_worker(const QString &file_path, int width, int height, double ratio,
                                      const QImage &image);

// -- previews made on a worker (any thread) ---------------------------------

// The master thumbnail of a wallpaper file as an image: its shipped
// thumbnail, its cache file, or a reduced decode that is then written to
// the cache file. Null when there is none.
QImage load_wallpaper_master_image(const QString &file_path);

// The preview image of a regular local picture file at width x height
// logical pixels and `ratio`, left in the image cache, where
// cached_wallpaper_preview_pixmap finds it. One already there is answered
// without touching the disk. Null for a network path, for anything but a
// regular file (a pipe or a device would block its reader) and for a file
// that is no readable picture.
QImage prepare_wallpaper_preview_image(const QString &file_path, int width, int height, double ratio);

// -- disk cache (any thread) ------------------------------------------------

// Writes `img` as a JPEG at `dest`, replacing any file there in one step;
// true when the new file is in place. A half-written file never shows.
bool _save_thumb_atomic(const QImage &img, const QString &dest);

// `thumbs` in the per-user data folder, created on the first call.
QString _get_user_thumb_cache_dir();
// Makes the next call above work the folder out again, as a new run does.
void _forget_user_thumb_cache_dir();

// -- pieces shared by the on-demand path and the pre-warm (any thread) ------

// The text every cache knows a wallpaper by: trimmed, backslashes turned
// into slashes, lower-cased.
QString wallpaper_path_key(const QString &file_path);

// `<stem>_<16 hex digits>.jpg`: the digest covers the path key, the file's
// size and its modification second, so a changed file gets a new name.
QString wallpaper_cache_file_name(const QString &file_path);

// The thumbnail shipped for a wallpaper: `thumbs/<stem>.jpg` beside it, else
// the built-in one of that stem. Empty when there is none.
QString shipped_wallpaper_thumbnail(const QString &file_path);

// The size the reader is asked to decode a `source` picture at: at most 1.5
// times the size that just covers 640 x 360, never more than the picture.
QSize wallpaper_decode_size(const QSize &source);

// A reduced decode of the wallpaper file, covered and cut to 640 x 360; null
// when the file cannot be decoded or is larger than the decode limit.
QImage decode_wallpaper_master(const QString &file_path);

// A picture file read under the decode limit (shipped thumbnails and cache
// files); null when it cannot be read or is too large.
QImage read_picture_limited(const QString &file_path);

// max(1, round(logical x ratio)), halves to the even neighbour.
int wallpaper_device_pixels(int logical, double ratio);

// Scales `picture` to cover target_w x target_h and cuts the centred
// target_w x target_h rectangle out of it.
template <typename Picture>
Picture cover_and_cut(const Picture &picture, int target_w, int target_h)
{
    Picture covered = picture.scaled(target_w, target_h, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    if (covered.width() > target_w || covered.height() > target_h)
        covered = covered.copy((covered.width() - target_w) / 2, (covered.height() - target_h) / 2, target_w, target_h);
    return covered;
}

// -- the image cache shared with the pre-warm worker ------------------------

struct WallpaperPreviewKey
{
    QString path_key;
    int width = 0;
    int height = 0;
    double ratio = 0.0;   // already rounded to two decimal places

    bool operator==(const WallpaperPreviewKey &other) const;
};
size_t qHash(const WallpaperPreviewKey &key, size_t seed = 0);

// The preview key of a request: the ratio field is `ratio` rounded to two
// decimal places.
WallpaperPreviewKey wallpaper_preview_key(const QString &file_path, int width, int height, double ratio);

// Images in device pixels, without a pixel ratio of their own. The worker
// inserts, the GUI thread reads; every single operation holds the lock, and
// no lock is held while decoding or scaling.
class WallpaperImageCache
{
public:
    bool contains(const WallpaperPreviewKey &key) const;
    QImage value(const WallpaperPreviewKey &key) const;   // null when absent
    void insert(const WallpaperPreviewKey &key, const QImage &image);
    qsizetype size() const;
    void clear();

private:
    mutable QMutex m_mutex;
    QHash<WallpaperPreviewKey, QImage> m_images;
};

WallpaperImageCache &scaled_wallpaper_image_cache();

// -- the pre-warm ------------------------------------------------------------

// (title, picture path) of a wallpaper the pre-warm walks.
using BuiltInWallpaper = std::pair<QString, QString>;

// The wallpapers the pre-warm walks: by default the platform object's list
// of built-in wallpapers; tests swap it for their own list.
using BuiltInWallpaperSource = std::function<QList<BuiltInWallpaper>()>;
// Sets the source (an empty function restores the default) and returns the
// previous one.
BuiltInWallpaperSource _set_built_in_wallpaper_source(BuiltInWallpaperSource source);
QList<BuiltInWallpaper> built_in_wallpapers();
// The same list when it is known without a scan: a test's source, or the
// platform class's list once worked out. Absent while asking would scan.
std::optional<QList<BuiltInWallpaper>> known_built_in_wallpapers();

// GUI thread; returns at once. The first call of the process starts the
// worker thread "Kestrune-ThumbPrewarm" (owned by a WallpaperPrewarmService);
// every later call does nothing. The worker is asked to stop and joined when
// the application quits.
void prewarm_wallpaper_thumbnails_async();

// The worker's pass at pixel ratio `dpr` (already raised to at least 2.0):
// for each built-in wallpaper, a master thumbnail on disk and the 70 x 36 and
// 132 x 74 card images in the image cache. Stops between items when
// `stop_requested` answers true. Never makes a QPixmap. An error ends the
// pass and reaches the caller (the worker's guard logs it).
void _prewarm_pass(double dpr, const std::function<bool()> &stop_requested);

// -- test hooks --------------------------------------------------------------

struct WallpaperThumbCacheCounts
{
    qsizetype masters = 0;
    qsizetype previews = 0;
    qsizetype images = 0;
};
WallpaperThumbCacheCounts _wallpaper_thumb_cache_counts();
// Empties the three memory caches and forgets the cache folder, as a new
// run of the program starts.
void _clear_wallpaper_thumb_memory_caches();
// Waits for a started pre-warm to end; true when it has ended (or none ran).
bool _wait_for_wallpaper_prewarm(int timeout_ms);
// Stops a running pre-warm and lets the next call start one again.
void _reset_wallpaper_prewarm();

} // namespace kestrune::ui
