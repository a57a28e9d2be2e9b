// Mapping stored icon values to keys, and drawing glyphs into cached
// pixmaps and icons.

#include "ui/icons/icons.h"

#include "base/textnum.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace kestrune::ui {

namespace {

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const QHash<QString, int> &glyphIndex()
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> built;
        for (std::size_t i = 0; i < SVG_PATHS.size(); ++i)
            built.insert(fromView(SVG_PATHS[i].key), static_cast<int>(i));
        return built;
    }();
    return index;
}

const QHash<QString, QString> &legacyKeys()
{
    static const QHash<QString, QString> keys = [] {
        QHash<QString, QString> built;
        for (const LegacyIconValue &entry : LEGACY_EMOJI_MAP) {
            // The table's order decides: a value listed twice keeps its first key.
            const QString value = fromView(entry.value);
            if (!built.contains(value))
                built.insert(value, fromView(entry.key));
        }
        return built;
    }();
    return keys;
}

// The ratio enters the cache key to two decimals, as an integer so that
// 2.0 and 2.004 compare equal without floating-point doubt.
qint64 ratioKey(double ratio)
{
    return static_cast<qint64>(std::llround(textnum::round_to(ratio, 2) * 100.0));
}

struct PixmapKey
{
    QString key;
    QString color;
    int size;
    qint64 ratio;
    bool operator==(const PixmapKey &) const = default;
};

size_t qHash(const PixmapKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.key, k.color, k.size, k.ratio);
}

struct IconKey
{
    QString key;
    QString color;
    int size;
    bool operator==(const IconKey &) const = default;
};

size_t qHash(const IconKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.key, k.color, k.size);
}

QHash<PixmapKey, QPixmap> &pixmapCache()
{
    static QHash<PixmapKey, QPixmap> cache;
    return cache;
}

QHash<IconKey, QIcon> &iconCache()
{
    static QHash<IconKey, QIcon> cache;
    return cache;
}

bool isHexDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
}

int pixelEdge(int size, double ratio)
{
    const long long edge = textnum::round_half_even_to_int(static_cast<double>(size) * ratio);
    return static_cast<int>(std::max(1LL, edge));
}

} // namespace

QString map_icon_key(const QString &raw_key)
{
    const QString fallback = fromView(kFallbackIconKey);
    if (raw_key.isEmpty())
        return fallback;
    const QString trimmed = textnum::strip(raw_key);
    if (glyphIndex().contains(trimmed))
        return trimmed;
    const QString lowered = textnum::lower(trimmed);
    if (glyphIndex().contains(lowered))
        return lowered;
    const auto &legacy = legacyKeys();
    if (auto it = legacy.constFind(trimmed); it != legacy.constEnd())
        return *it;
    if (auto it = legacy.constFind(lowered); it != legacy.constEnd())
        return *it;
    return fallback;
}

std::optional<std::string_view> svg_markup(const QString &key)
{
    const auto it = glyphIndex().constFind(key);
    if (it == glyphIndex().constEnd())
        return std::nullopt;
    return SVG_PATHS[static_cast<std::size_t>(*it)].markup;
}

QString _svg_safe_color(const QString &color)
{
    if (color.size() == 7 && color.front() == QLatin1Char('#') && isHexDigits(QStringView(color).mid(1)))
        return color;
    const QColor parsed = QColor::fromString(color);
    if (parsed.isValid())
        return parsed.name();
    return fromView(kDefaultIconColor);
}

QByteArray _svg_document(const QString &key, const QString &safeColor)
{
    const auto markup = svg_markup(key);
    QString body = markup ? fromView(*markup) : QString();
    body.replace(QStringLiteral("{color}"), safeColor);
    QByteArray document("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">");
    document += body.toUtf8();
    document += "</svg>";
    return document;
}

QPixmap render_svg_pixmap(const QString &name, const QString &color, int size, double device_pixel_ratio)
{
    const QString key = map_icon_key(name);
    const PixmapKey cacheKey{key, color, size, ratioKey(device_pixel_ratio)};
    auto &cache = pixmapCache();
    if (auto it = cache.constFind(cacheKey); it != cache.constEnd())
        return *it;

    QSvgRenderer renderer(_svg_document(key, _svg_safe_color(color)));
    const int edge = pixelEdge(size, device_pixel_ratio);
    QPixmap pixmap(edge, edge);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(device_pixel_ratio);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing, true);
        renderer.render(&painter, QRectF(0, 0, size, size));
    }
    cache.insert(cacheKey, pixmap);
    return pixmap;
}

QIcon render_svg_icon(const QString &name, const QString &color, int size)
{
    const IconKey cacheKey{map_icon_key(name), color, size};
    auto &cache = iconCache();
    if (auto it = cache.constFind(cacheKey); it != cache.constEnd())
        return *it;

    QIcon icon;
    const QPixmap pixmap = render_svg_pixmap(name, color, size, 1.0);
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected})
        icon.addPixmap(pixmap, mode, QIcon::Off);
    cache.insert(cacheKey, icon);
    return icon;
}

void _reset_icon_caches()
{
    pixmapCache().clear();
    iconCache().clear();
}

} // namespace kestrune::ui
