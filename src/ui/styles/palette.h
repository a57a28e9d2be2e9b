#pragma once

// Themes as colour transforms. Every style sheet and painted colour of the
// program is written once, for the dark base look; a theme is a transform of
// the dark neutral colours only (near-blacks, dark greys, dark slates) that is
// applied at the moment a sheet or colour is used. Light text, accents and
// saturated colours stay as written in every theme.
//
// Sheets go through `theme_qss`, single colour texts through `theme_css` and
// painted colours through `theme_qcolor`. A sheet value that must keep its
// colours in every theme carries `KEEP_COLOR` after the colour, before ";".

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QAnyStringView>
#include <QStringView>

#include <cstddef>
#include <optional>

class QColor;

namespace kestrune::ui::styles {

// The theme keys; these five are the only valid ones.
inline constexpr QLatin1StringView LIQUID_GLASS("liquid_glass");
inline constexpr QLatin1StringView ULTRA_GLASS("ultra_glass");
inline constexpr QLatin1StringView FROSTED_SMOKE("frosted_smoke");
inline constexpr QLatin1StringView MICA_DARK("mica_dark");
inline constexpr QLatin1StringView OLED_BLACK("oled_black");

// The theme at start and the stand-in for any key that names no theme.
inline constexpr QLatin1StringView DEFAULT_THEME = LIQUID_GLASS;

// A style-sheet comment, so Qt ignores it; inside a declaration's value it
// keeps that value's colours out of recolouring.
inline constexpr QLatin1StringView KEEP_COLOR("/*keep-color*/");

// The lowest Windows build with native window glass.
inline constexpr quint32 GLASS_WINDOWS_MIN_BUILD = 22621;

// The five theme keys, in a fixed order (the default first).
QStringList theme_keys();
bool is_theme_key(QAnyStringView key);

// The active theme key of the process; `DEFAULT_THEME` until it is set.
QString active_theme();

// Makes `key` the active theme; an absent, empty or unknown key means
// `DEFAULT_THEME`. True when the active theme changed. It neither re-themes
// open windows nor touches any cache: the caller re-themes on true.
bool set_active_theme(const std::optional<QString> &key);

// Whether the system draws native window glass: only under the windows
// profile, on build `GLASS_WINDOWS_MIN_BUILD` or later.
bool windows_glass_supported();

// Whether `theme` changes any colour at all (under the current profile).
bool theme_has_transform(QAnyStringView theme);

// Recolours the colours inside the property values of a style sheet; a value
// that carries `KEEP_COLOR` is left as it stands, and so is all text outside
// values (selectors, property names). An empty `theme` means the active one.
// Null or empty sheets come back as given.
QString theme_qss(const QString &qss, QAnyStringView theme = {});

// Recolours every colour found in one colour text; absent input comes back
// absent, empty input empty.
std::optional<QString> theme_css(const std::optional<QString> &color, QAnyStringView theme = {});

// Recolours a colour (or a colour text that QColor reads) and multiplies the
// theme's alpha factor into its alpha. An invalid colour comes back invalid.
QColor theme_qcolor(const QColor &color, QAnyStringView theme = {});

// ---------------------------------------------------------------------------
// The engine underneath, exposed for the recolouring and for tests.

struct Rgb
{
    int r = 0;
    int g = 0;
    int b = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

// Red, green and blue 0..255 and an alpha factor 0..1 (1.0 keeps the
// colour's own alpha).
struct MappedColor
{
    int r = 0;
    int g = 0;
    int b = 0;
    double alpha = 1.0;
    friend bool operator==(const MappedColor &, const MappedColor &) = default;
};

// Hue, lightness and saturation, each 0..1, the hue a fraction of a turn.
struct Hls
{
    double h = 0.0;
    double l = 0.0;
    double s = 0.0;
};

// The standard HLS model, computed one operation at a time so that results
// are identical wherever the program runs.
Hls rgb_to_hls(double r, double g, double b);
void hls_to_rgb(const Hls &hls, double &r, double &g, double &b);

// The colours a theme touches: lightness below 0.4 and saturation below 0.45.
bool _is_dark_neutral(double h, double l, double s);

// Maps one colour through `theme` (any text; a key without a transform maps
// every colour to itself). Results are kept in a least-recently-used cache.
MappedColor _map_rgba(QAnyStringView theme, Rgb rgb);

// Every colour ("#rgb", "#rrggbb", rgb(...), rgba(...)) in `text` mapped
// through `theme`.
QString _sub_colors(QStringView text, QAnyStringView theme);

// A CSS alpha text as a fraction: "50%" is 0.5, "0.35" is 0.35, "128" is
// 128/255. Nothing when the text is not a number.
std::optional<double> _css_alpha(QStringView text);

inline constexpr std::size_t MAP_RGBA_CACHE_CAPACITY = 4096;
std::size_t map_rgba_cache_size();
bool map_rgba_cache_holds(QAnyStringView theme, Rgb rgb);
// Test hook: empties the cache, as a fresh process finds it.
void _clear_map_rgba_cache();

} // namespace kestrune::ui::styles
