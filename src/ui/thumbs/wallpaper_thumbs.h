#pragma once

// Wallpaper thumbnails for the dialogs that show dozens of wallpapers at card
// size. A wallpaper file becomes a 640 x 360 master thumbnail once (from a
// shipped thumbnail, from the per-user JPEG cache in `thumbs/`, or by a
// reduced decode of the file itself) and each card size is scaled from that
// master.
//
// Masters and previews are kept in memory as images in one cache bounded by
// bytes, the least recently used going first; a widget turns an image into
// the pixmap it paints as it takes it, and that pixmap shares the image's
// pixels, so no picture is held twice. A grid of thousands of pictures
// therefore holds the pictures near its view and a budget's worth of
// others, not every picture it ever showed.
//
// A once-per-run worker thread (the pre-warm) fills the disk cache and the
// shared image cache for the built-in wallpapers at the common card sizes,
// so the first opening of a wallpaper dialog only converts prepared images.
//
// Paths that name another machine are refused before any file is touched.
// A large photograph is decoded straight to a reduced size within a pixel
// budget, and every decode runs under an allocation limit, so a stored or
// imported wallpaper value can neither make the program reach out to a
// server nor exhaust its memory by being displayed.

#include <QCache>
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
// The allocation limit every decode runs under. A picture whose reader
// cannot scale while decoding needs its whole size first and is refused
// beyond it; big enough for 8K wallpapers, small enough that a crafted file
// cannot take the process down.
inline constexpr int WP_DECODE_LIMIT_MB = 256;
// The most pixels a reduced decode gives (32 MB): the 1.5 rule asks for
// well under a megapixel from any picture of ordinary proportions.
inline constexpr qint64 WP_DECODE_PIXEL_BUDGET = 8LL * 1024 * 1024;
// A reduced decode still reads every pixel the file declares; beyond a
// gigapixel a picture is refused from its header.
inline constexpr qint64 WP_DECLARED_PIXEL_LIMIT = 1000LL * 1000 * 1000;
// The memory cache of masters and previews: some 150 dialog cards.
inline constexpr qint64 WP_MEMORY_CACHE_BYTES = 24LL * 1024 * 1024;

// Asked between the reads of a decode; true ends it with no picture.
using DecodeStop = std::function<bool()>;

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
// when it made none): the one the cache holds for it, else `image` itself,
// kept in the cache like any other. GUI thread.
QPixmap wallpaper_preview_from_worker(const QString &file_path, int width, int height, double ratio,
                                      const QImage &image);

// The pixmap a widget paints of a cached image: it shares the image's
// pixels (the image is kept in the format and pixel ratio a pixmap takes),
// so holding both costs one picture. GUI thread.
QPixmap wallpaper_pixmap_of(const QImage &image, double ratio);

// -- previews made on a worker (any thread) ---------------------------------

// The master thumbnail of a wallpaper file as an image: its shipped
// thumbnail, its cache file, or a reduced decode that is then written to
// the cache file. Null when there is none or `stop` ended the decode.
QImage load_wallpaper_master_image(const QString &file_path, const DecodeStop &stop = {});

// The preview image of a regular local picture file at width x height
// logical pixels and `ratio`, left in the image cache, where
// cached_wallpaper_preview_pixmap finds it. One already there is answered
// without touching the disk. Null for a network path, for anything but a
// regular file (a pipe or a device would block its reader), for a file
// that is no readable picture and when `stop` ended the decode.
QImage prepare_wallpaper_preview_image(const QString &file_path, int width, int height, double ratio,
                                       const DecodeStop &stop = {});

// Whether a path names a regular file (links followed) on this machine.
bool is_regular_local_file(const QString &path);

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

// wallpaper_decode_size within the pixel budget: a picture of extreme
// proportions is decoded smaller, its shape kept.
QSize wallpaper_budget_decode_size(const QSize &source);

// A reduced decode of the wallpaper file, covered and cut to 640 x 360. Null
// when the file cannot be decoded, declares more than the decode allows (a
// gigapixel; the allocation limit for a format that cannot scale while
// decoding), or `stop` answered true during it.
QImage decode_wallpaper_master(const QString &file_path, const DecodeStop &stop = {});

// A picture file read under the decode limit (shipped thumbnails and cache
// files); null when it cannot be read or is too large.
QImage read_picture_limited(const QString &file_path);

// `image` in the format a pixmap takes without converting it (32-bit,
// premultiplied when it has alpha), so that the pixmap shares its pixels.
QImage wallpaper_display_image(QImage image);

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

// The key a master thumbnail is kept under in the image cache: its size and
// no pixel ratio.
WallpaperPreviewKey wallpaper_master_key(const QString &file_path);

// The one memory cache of masters and previews, as images in device pixels
// that carry the pixel ratio of their key (a master none). Bounded by the
// bytes of its images: an insertion drops the least recently used ones
// until the rest fit, and an image larger than the whole budget is not
// kept. Workers insert, the GUI thread reads; every single operation holds
// the lock, and no lock is held while decoding or scaling.
class WallpaperImageCache
{
public:
    explicit WallpaperImageCache(qint64 budget_bytes = WP_MEMORY_CACHE_BYTES);

    // Whether the key is held; does not count as a use.
    bool contains(const WallpaperPreviewKey &key) const;
    // The image, null when absent; counts as a use.
    QImage value(const WallpaperPreviewKey &key) const;
    void insert(const WallpaperPreviewKey &key, const QImage &image);
    // Keeps the image only when it fits without dropping another: for work
    // done ahead of need, which must not push out what is on screen.
    bool offer(const WallpaperPreviewKey &key, const QImage &image);
    qsizetype size() const;
    // How many of the images are master thumbnails.
    qsizetype masters() const;
    qint64 bytes() const;
    qint64 budget() const;
    // Drops the least recently used images until the rest fit.
    void set_budget(qint64 budget_bytes);
    void clear();

private:
    mutable QMutex m_mutex;
    mutable QCache<WallpaperPreviewKey, QImage> m_images;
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
// 132 x 74 card images in the image cache while it has room. Stops between
// items, and inside a decode, when `stop_requested` answers true. Never
// makes a QPixmap. An error ends the pass and reaches the caller (the
// worker's guard logs it).
void _prewarm_pass(double dpr, const std::function<bool()> &stop_requested);

// -- test hooks --------------------------------------------------------------

struct WallpaperThumbCacheCounts
{
    qsizetype masters = 0;    // master thumbnails in the image cache
    qsizetype images = 0;     // previews in the image cache
    qint64 bytes = 0;         // what all of them take
};
WallpaperThumbCacheCounts _wallpaper_thumb_cache_counts();
// Empties the memory cache, restores its budget and forgets the cache
// folder, as a new run of the program starts.
void _clear_wallpaper_thumb_memory_caches();
// Waits for a started pre-warm to end; true when it has ended (or none ran).
bool _wait_for_wallpaper_prewarm(int timeout_ms);
// Stops a running pre-warm and lets the next call start one again.
void _reset_wallpaper_prewarm();

} // namespace kestrune::ui
