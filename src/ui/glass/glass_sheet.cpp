/*
 * Looks up one shared sheet per key and makes it through the caller's function on a miss. The
 * sheet holds the small picture, fills in each recoloured variant when first asked for, and
 * translates full-size rectangles into the small picture's coordinates. The cache and the variants
 * are plain unlocked state, so callers stay on one thread.
 */
#include "ui/glass/glass_sheet.h"

#include "ui/glass/glass_color.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <deque>

namespace kestrune::ui {

namespace {

constexpr int kSheetCacheCapacity = 16;

struct CacheEntry
{
    SheetKey key;
    std::shared_ptr<WallpaperGlass> sheet;
};

// Least recently used first. Sixteen entries make a linear search cheaper
// than any index over the keys.
std::deque<CacheEntry> &sheet_cache()
{
    static std::deque<CacheEntry> cache;
    return cache;
}

void assert_gui_thread()
{
    // Passes when no application object exists, and is compiled out where Qt's asserts are
    // disabled.
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
}

// Integers multiplied, divided in double precision, cut toward zero.
int scaled_trunc(int value, int small, int full)
{
    // The product is taken in 64 bits so that large coordinates cannot overflow an int.
    return int(std::trunc(double(qint64(value) * small) / double(full)));
}

} // namespace

// Sides of at least 1 keep map_rect from dividing by zero.
WallpaperGlass::WallpaperGlass(const QSize &full_size, const QImage &raw_small)
    : full_w(std::max(1, full_size.width()))
    , full_h(std::max(1, full_size.height()))
    , raw_small(raw_small.convertToFormat(QImage::Format_RGB32))
{
}

QImage WallpaperGlass::light_sheet() const
{
    // A null image means not made yet.
    if (m_light_sheet.isNull())
        m_light_sheet = _recolor(raw_small, _light_pixel);
    return m_light_sheet;
}

QImage WallpaperGlass::dark_sheet() const
{
    if (m_dark_sheet.isNull())
        m_dark_sheet = _recolor(raw_small, _dark_pixel);
    return m_dark_sheet;
}

QImage WallpaperGlass::deep_sheet() const
{
    if (m_deep_sheet.isNull())
        m_deep_sheet = _recolor(raw_small, _shadow_pixel);
    return m_deep_sheet;
}

QRect WallpaperGlass::map_rect(const QRect &full_rect) const
{
    const int sw = raw_small.width();
    const int sh = raw_small.height();
    // The exclusive edge is mapped and widened by one small pixel, so a thin
    // strip never maps to nothing.
    const int right = full_rect.left() + full_rect.width();
    const int bottom = full_rect.top() + full_rect.height();
    int x0 = scaled_trunc(full_rect.left(), sw, full_w);
    int y0 = scaled_trunc(full_rect.top(), sh, full_h);
    // With a 1920 wide area and a 64 wide small image, left 100 and width 10 give 3 and 3 + 1 = 4:
    // one column.
    int x1 = scaled_trunc(right, sw, full_w) + 1;
    int y1 = scaled_trunc(bottom, sh, full_h) + 1;
    x0 = std::max(0, std::min(sw - 1, x0));
    y0 = std::max(0, std::min(sh - 1, y0));
    // Relies on x0 being clamped to sw - 1 first, so x0 + 1 never passes sw.
    x1 = std::max(x0 + 1, std::min(sw, x1));
    y1 = std::max(y0 + 1, std::min(sh, y1));
    return {x0, y0, x1 - x0, y1 - y0};
}

std::shared_ptr<WallpaperGlass> _cached_sheet(const SheetKey &key, const QSize &full_size,
                                              const SmallMaker &make_small)
{
    assert_gui_thread();
    auto &cache = sheet_cache();
    const auto hit = std::find_if(cache.begin(), cache.end(), [&key](const CacheEntry &entry) { return entry.key == key; });
    if (hit != cache.end()) {
        // Moved out before the erase, which invalidates `hit`.
        CacheEntry entry = std::move(*hit);
        cache.erase(hit);
        cache.push_back(std::move(entry));
        return cache.back().sheet;
    }
    // A hit never looks at `full_size`, so the key itself must tell sizes apart.
    const QImage small = make_small ? make_small() : QImage();
    if (small.isNull())
        return nullptr;
    auto sheet = std::make_shared<WallpaperGlass>(full_size, small);
    cache.push_back({key, sheet});
    while (cache.size() > std::size_t(kSheetCacheCapacity))
        cache.pop_front();
    return sheet;
}

std::pair<int, int> _small_dims(const QSize &full_size)
{
    // Floor division; an invalid size (negative sides) lands on the minimum.
    const auto floor24 = [](int side) { return side >= 0 ? side / 24 : -((-side + 23) / 24); };
    // 1920 x 1080 gives 80 x 45, clamped to 64 x 36; 600 x 480 gives 25 x 20 unchanged.
    return {std::clamp(floor24(full_size.width()), 16, 64), std::clamp(floor24(full_size.height()), 12, 36)};
}

int _sheet_cache_size()
{
    return int(sheet_cache().size());
}

void _clear_sheet_cache()
{
    sheet_cache().clear();
}

} // namespace kestrune::ui
