#include "ui/styles/palette.h"

#include "base/textnum.h"
#include "platform/native/win32/windows_version.h"
#include "base/profile.h"
#include "ui/styles/palette_engine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>

// The colour arithmetic below is written one operation at a time and must not
// be fused (a product rounded before it is added): the project builds in ISO
// mode, where GCC keeps floating-point contraction off.

namespace kestrune::ui::styles {

namespace {

constexpr std::array<QLatin1StringView, 5> THEME_KEYS = {
    LIQUID_GLASS, ULTRA_GLASS, FROSTED_SMOKE, MICA_DARK, OLED_BLACK,
};

// Index into THEME_KEYS; an index rather than a text so readers on other
// threads never see a half-written value.
std::atomic<int> g_activeTheme{0};

int theme_index(QAnyStringView key)
{
    for (std::size_t i = 0; i < THEME_KEYS.size(); ++i) {
        if (QAnyStringView::equal(key, THEME_KEYS[i]))
            return static_cast<int>(i);
    }
    return -1;
}

// ---- the transforms --------------------------------------------------------

struct TransformResult
{
    Hls hls;
    std::optional<double> alpha;
};

TransformResult smoke(const Hls &c)
{
    return {{0.5694444444444444, std::min(1.0, c.l * 1.08 + 0.01), std::max(c.s * 0.6, 0.14)}, std::nullopt};
}

TransformResult mica(const Hls &c)
{
    return {{c.h, std::min(1.0, c.l * 0.92 + 0.035), 0.0}, std::nullopt};
}

TransformResult oled(const Hls &c)
{
    // Only dark neutral colours get here, so the lightness is never negative.
    return {{c.h, 2.53 * std::pow(c.l, 1.85), c.s * 0.5}, std::nullopt};
}

TransformResult liquid(const Hls &c)
{
    // Over real window glass the deepest tones stay and turn translucent;
    // everything lighter becomes a faint white veil.
    if (c.l < 0.115)
        return {c, std::min(0.62, 0.3 + c.l * 2.0)};
    return {{0.0, 1.0, 0.0}, std::min(0.24, 0.05 + (c.l - 0.115) * 0.6)};
}

TransformResult apply(engine::Transform transform, const Hls &c)
{
    switch (transform) {
    case engine::Transform::smoke:
        return smoke(c);
    case engine::Transform::mica:
        return mica(c);
    case engine::Transform::oled:
        return oled(c);
    case engine::Transform::liquid:
        return liquid(c);
    case engine::Transform::none:
        break;
    }
    return {c, std::nullopt};
}

double clamp01(double value)
{
    return std::max(0.0, std::min(1.0, value));
}

int to_channel(double unit)
{
    return static_cast<int>(textnum::round_half_even_to_int(unit * 255));
}

MappedColor compute(engine::Transform transform, Rgb rgb)
{
    const MappedColor unchanged{rgb.r, rgb.g, rgb.b, 1.0};
    const Hls hls = rgb_to_hls(rgb.r / 255.0, rgb.g / 255.0, rgb.b / 255.0);
    if (!_is_dark_neutral(hls.h, hls.l, hls.s))
        return unchanged;
    const TransformResult out = apply(transform, hls);
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    hls_to_rgb({out.hls.h, clamp01(out.hls.l), clamp01(out.hls.s)}, r, g, b);
    return {to_channel(r), to_channel(g), to_channel(b), out.alpha.value_or(1.0)};
}

// ---- the cache -------------------------------------------------------------

// Least recently used, keyed by transform and colour. Themes without a
// transform never reach it, and the transforms never change while the
// program runs, so the program never clears it (tests do, between cases).
class MapCache
{
public:
    static std::uint32_t key(engine::Transform transform, Rgb rgb)
    {
        return (static_cast<std::uint32_t>(transform) << 24) | (static_cast<std::uint32_t>(rgb.r) << 16)
            | (static_cast<std::uint32_t>(rgb.g) << 8) | static_cast<std::uint32_t>(rgb.b);
    }

    std::optional<MappedColor> take(std::uint32_t k)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_index.find(k);
        if (found == m_index.end())
            return std::nullopt;
        m_order.splice(m_order.begin(), m_order, found->second);
        return found->second->second;
    }

    void put(std::uint32_t k, const MappedColor &value)
    {
        const std::lock_guard lock(m_mutex);
        if (const auto found = m_index.find(k); found != m_index.end()) {
            // Another thread got here first with the same answer.
            m_order.splice(m_order.begin(), m_order, found->second);
            return;
        }
        m_order.emplace_front(k, value);
        m_index.emplace(k, m_order.begin());
        if (m_order.size() > MAP_RGBA_CACHE_CAPACITY) {
            m_index.erase(m_order.back().first);
            m_order.pop_back();
        }
    }

    bool holds(std::uint32_t k) const
    {
        const std::lock_guard lock(m_mutex);
        return m_index.count(k) != 0;
    }

    std::size_t size() const
    {
        const std::lock_guard lock(m_mutex);
        return m_order.size();
    }

    void clear()
    {
        const std::lock_guard lock(m_mutex);
        m_index.clear();
        m_order.clear();
    }

private:
    using Entry = std::pair<std::uint32_t, MappedColor>;
    mutable std::mutex m_mutex;
    std::list<Entry> m_order; // most recent first
    std::unordered_map<std::uint32_t, std::list<Entry>::iterator> m_index;
};

MapCache &map_cache()
{
    static MapCache cache;
    return cache;
}

// The HLS model reduces hues modulo one, negatives wrapping upwards.
double wrap_unit(double value)
{
    return textnum::floor_mod(value, 1.0);
}

double hue_channel(double m1, double m2, double hue)
{
    constexpr double oneSixth = 1.0 / 6.0;
    constexpr double twoThirds = 2.0 / 3.0;
    hue = wrap_unit(hue);
    if (hue < oneSixth)
        return m1 + (m2 - m1) * hue * 6.0;
    if (hue < 0.5)
        return m2;
    if (hue < twoThirds)
        return m1 + (m2 - m1) * (twoThirds - hue) * 6.0;
    return m1;
}

} // namespace

// ---- themes ----------------------------------------------------------------

QStringList theme_keys()
{
    QStringList keys;
    for (const QLatin1StringView key : THEME_KEYS)
        keys.append(key);
    return keys;
}

bool is_theme_key(QAnyStringView key)
{
    return theme_index(key) >= 0;
}

QString active_theme()
{
    return THEME_KEYS[static_cast<std::size_t>(g_activeTheme.load())];
}

bool set_active_theme(const std::optional<QString> &key)
{
    int wanted = key ? theme_index(*key) : -1;
    if (wanted < 0)
        wanted = theme_index(DEFAULT_THEME);
    return g_activeTheme.exchange(wanted) != wanted;
}

bool windows_glass_supported()
{
    if (platform::current_profile() != platform::PlatformProfile::windows)
        return false;
    const std::optional<quint32> build = platform::native::windows_version_api()->build_number();
    return build && *build >= GLASS_WINDOWS_MIN_BUILD;
}

bool theme_has_transform(QAnyStringView theme)
{
    return engine::transform_of(theme) != engine::Transform::none;
}

// ---- colour arithmetic -----------------------------------------------------

Hls rgb_to_hls(double r, double g, double b)
{
    const double maxc = std::max({r, g, b});
    const double minc = std::min({r, g, b});
    const double l = (maxc + minc) / 2.0;
    if (maxc == minc)
        return {0.0, l, 0.0};
    const double range = maxc - minc;
    const double s = l <= 0.5 ? range / (maxc + minc) : range / (2.0 - maxc - minc);
    const double rc = (maxc - r) / range;
    const double gc = (maxc - g) / range;
    const double bc = (maxc - b) / range;
    double h = 0.0;
    if (r == maxc)
        h = bc - gc;
    else if (g == maxc)
        h = 2.0 + rc - bc;
    else
        h = 4.0 + gc - rc;
    return {wrap_unit(h / 6.0), l, s};
}

void hls_to_rgb(const Hls &hls, double &r, double &g, double &b)
{
    if (hls.s == 0.0) {
        r = g = b = hls.l;
        return;
    }
    const double m2 = hls.l <= 0.5 ? hls.l * (1.0 + hls.s) : hls.l + hls.s - hls.l * hls.s;
    const double m1 = 2.0 * hls.l - m2;
    constexpr double oneThird = 1.0 / 3.0;
    r = hue_channel(m1, m2, hls.h + oneThird);
    g = hue_channel(m1, m2, hls.h);
    b = hue_channel(m1, m2, hls.h - oneThird);
}

bool _is_dark_neutral(double /*h*/, double l, double s)
{
    return l < 0.4 && s < 0.45;
}

MappedColor _map_rgba(QAnyStringView theme, Rgb rgb)
{
    return engine::map_with(engine::transform_of(theme), rgb);
}

std::size_t map_rgba_cache_size()
{
    return map_cache().size();
}

void _clear_map_rgba_cache()
{
    map_cache().clear();
}

bool map_rgba_cache_holds(QAnyStringView theme, Rgb rgb)
{
    const engine::Transform transform = engine::transform_of(theme);
    return transform != engine::Transform::none && map_cache().holds(MapCache::key(transform, rgb));
}

namespace engine {

Transform transform_of(QAnyStringView theme)
{
    if (QAnyStringView::equal(theme, FROSTED_SMOKE))
        return Transform::smoke;
    if (QAnyStringView::equal(theme, MICA_DARK))
        return Transform::mica;
    if (QAnyStringView::equal(theme, OLED_BLACK))
        return Transform::oled;
    // Without native window glass behind it, the glass theme keeps the base
    // look; ultra_glass and unknown keys never change a colour.
    if (QAnyStringView::equal(theme, LIQUID_GLASS) && windows_glass_supported())
        return Transform::liquid;
    return Transform::none;
}

MappedColor map_with(Transform transform, Rgb rgb)
{
    if (transform == Transform::none)
        return {rgb.r, rgb.g, rgb.b, 1.0};
    const std::uint32_t key = MapCache::key(transform, rgb);
    if (const std::optional<MappedColor> hit = map_cache().take(key))
        return *hit;
    const MappedColor mapped = compute(transform, rgb);
    map_cache().put(key, mapped);
    return mapped;
}

} // namespace engine

} // namespace kestrune::ui::styles
