#pragma once

// Wallpaper glass sheets: the picture of a whole backdrop area (the canvas
// with its wallpaper, or one screen with the system picture) shrunk once to
// a tiny image and recoloured once into light, dark and deep variants.
// Every glass surface over that area cuts its part out of the same sheet,
// so per-pixel work never happens on the paint path. The 16 sheets used
// last are kept in a cache. Everything here runs on the GUI thread.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace kestrune::ui {

class WallpaperGlass
{
public:
    // A sheet for an area of `full_size` (each side taken as at least 1)
    // from the area's small image, kept as a Format_RGB32 copy.
    WallpaperGlass(const QSize &full_size, const QImage &raw_small);

    WallpaperGlass(const WallpaperGlass &) = delete;
    WallpaperGlass &operator=(const WallpaperGlass &) = delete;

    // The small image recoloured as light glass, dark glass and shadow tone;
    // each is made on its first request and never changes afterwards.
    QImage light_sheet() const;
    QImage dark_sheet() const;
    QImage deep_sheet() const;

    // `full_rect`, in the area's full-size coordinates, mapped onto the small
    // image: always inside it and at least 1 x 1, however far outside the
    // area the rectangle lies.
    QRect map_rect(const QRect &full_rect) const;

    const int full_w;
    const int full_h;
    const QImage raw_small;

private:
    mutable QImage m_light_sheet;
    mutable QImage m_dark_sheet;
    mutable QImage m_deep_sheet;
};

// The key of a sheet made from the canvas wallpaper. Any change of the
// workspace, its wallpaper, the canvas size or the pixmap's readiness makes
// a new key, so a stale sheet is never reused.
struct CanvasSheetKey
{
    std::optional<qint64> workspace_id;
    QString wallpaper_type;
    // The file the canvas painted its pixmap from, else the wallpaper value.
    QString wallpaper;
    int width = 0;
    int height = 0;
    // Whether the canvas held its loaded wallpaper pixmap.
    bool ready = false;

    bool operator==(const CanvasSheetKey &) const = default;
};

// The key of a sheet made from the system desktop picture. The modification
// time is compared exactly: a touched file is a new picture.
struct NativeSheetKey
{
    QString path;
    double mtime = 0.0;
    int width = 0;
    int height = 0;

    bool operator==(const NativeSheetKey &) const = default;
};

using SheetKey = std::variant<CanvasSheetKey, NativeSheetKey>;

// Makes the small image of an area; a null image when it cannot.
using SmallMaker = std::function<QImage()>;

// The cached sheet under `key`, made from `make_small()` and `full_size` on
// a miss. A hit makes the entry the most recent and calls nothing. A make
// that gives a null image stores nothing and gives nullptr, so the next call
// tries again. At most 16 sheets are kept; an evicted sheet lives on while
// a backdrop still holds it.
std::shared_ptr<WallpaperGlass> _cached_sheet(const SheetKey &key, const QSize &full_size,
                                              const SmallMaker &make_small);

// The small image's size for an area of `full_size`: a 24th of each side,
// between 16 x 12 and 64 x 36.
std::pair<int, int> _small_dims(const QSize &full_size);

// The number of sheets cached; for tests.
int _sheet_cache_size();
// Empties the sheet cache; for tests, which share one process.
void _clear_sheet_cache();

} // namespace kestrune::ui
