#pragma once

// The program's glyphs: a fixed set of named line icons drawn from SVG
// markup in any colour, size and pixel ratio, and cached for the life of the
// process; plus the brand emblem, painted as vector art.
//
// Every render call takes either a key of the set or an icon value stored
// with a workspace by an earlier version (an emoji or a word); anything else
// draws the `desktop_layers` glyph. Render calls run on the GUI thread only.

#include <QString>

#include <array>
#include <optional>
#include <string_view>

class QByteArray;
class QIcon;
class QPainter;
class QPixmap;
class QRectF;

namespace kestrune::ui {

// One glyph: its key and the inner markup of a 24 x 24 SVG document, with
// `{color}` wherever the glyph's colour goes.
struct SvgGlyph
{
    std::string_view key;
    std::string_view markup;
};

// An icon value stored by an earlier version and the key it now stands for.
struct LegacyIconValue
{
    std::string_view value; // UTF-8
    std::string_view key;
};

inline constexpr std::size_t kSvgGlyphCount = 66;
inline constexpr std::size_t kLegacyIconValueCount = 40;

// The icon set, in its fixed order.
extern const std::array<SvgGlyph, kSvgGlyphCount> SVG_PATHS;
// Stored values of earlier versions, in their fixed order; every key is in
// SVG_PATHS.
extern const std::array<LegacyIconValue, kLegacyIconValueCount> LEGACY_EMOJI_MAP;

// The key every unknown, empty or absent value maps to.
inline constexpr std::string_view kFallbackIconKey = "desktop_layers";
// The colour of the render calls when the caller names none, and the colour
// drawn when the caller's colour text is not a colour.
inline constexpr std::string_view kDefaultIconColor = "#FFFFFF";

// The key of the set for a key or stored value: trimmed, then tried as is,
// lower-cased, and through the legacy table; `desktop_layers` otherwise.
QString map_icon_key(const QString &raw_key = QString());

// The inner markup of `key` (exact key of the set), if there is one.
std::optional<std::string_view> svg_markup(const QString &key);

// A square pixmap of `size` x `device_pixel_ratio` device pixels (at least
// one) with the given ratio. Cached per mapped key, colour text as passed,
// size and ratio to two decimals: equal requests share one pixmap.
QPixmap render_svg_pixmap(const QString &name, const QString &color = QString::fromLatin1(kDefaultIconColor),
                          int size = 20, double device_pixel_ratio = 1.0);

// An icon of the glyph at `size` logical pixels that draws it at the pixel
// ratio each request names (a style's, a painter device's), from the pixmap
// cache; Normal, Active and Selected look alike, Disabled is the style's
// greyed glyph. Asked for more room than `size`, the glyph keeps its size.
// Cached per mapped key, colour text and size.
QIcon render_svg_icon(const QString &name, const QString &color = QString::fromLatin1(kDefaultIconColor),
                      int size = 20);

// The colour as it goes into the markup: "#rrggbb" for any text QColor
// reads, the default white for anything else. Stored colours come from
// files other people write, so their text never reaches the markup itself.
QString _svg_safe_color(const QString &color);

// The complete SVG document of `key` drawn in `color` (already made safe).
QByteArray _svg_document(const QString &key, const QString &safeColor);

// Empties both render caches. Only tests and benchmarks call it: the
// program keeps every rendered glyph until it ends.
void _reset_icon_caches();

// ---- Brand artwork ----------------------------------------------------------

// The primary screen's pixel ratio; nothing without a GUI application or a
// screen. Brand pictures are painted at it.
std::optional<double> primary_screen_ratio();

// Paints the brand emblem into `rect` (stretched to fill it); nothing for an
// empty rectangle. The painter's state is as before afterwards.
void paint_kestrune_ribbon_k(QPainter &painter, const QRectF &rect, bool with_shadow = true);

// The emblem with its shadow on a transparent square of `size` logical
// pixels, at the caller's ratio or the primary screen's, never below 2.0.
// Cached per size and ratio.
QPixmap get_kestrune_monogram_pixmap(int size = 24, std::optional<double> device_pixel_ratio = std::nullopt);

// The shipped logo picture scaled to `width` logical pixels, or the emblem
// as a square of that side when no logo picture can be read.
QPixmap get_kestrune_brand_logo_pixmap(int width = 240, std::optional<double> device_pixel_ratio = std::nullopt);

// Empties the monogram cache (tests only).
void _reset_monogram_cache();

} // namespace kestrune::ui
