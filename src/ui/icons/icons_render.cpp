// Mapping stored icon values to keys, and drawing glyphs into cached
// pixmaps and icons.

#include "ui/icons/icons.h"

#include "base/textnum.h"

#include <QByteArray>
#include <QColor>
#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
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

// The greyed look of a glyph, made by the style from the glyph at the same
// size and ratio.
QHash<PixmapKey, QPixmap> &disabledCache()
{
    static QHash<PixmapKey, QPixmap> cache;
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

// Draws one glyph of one colour and size at whatever pixel ratio the target
// has: a menu, button or label on a 2x screen asks for the glyph at twice
// its size in device pixels and is given the SVG drawn at that size, never
// the 1x picture stretched. The pixmaps come from the render cache, which
// keys them by ratio.
class GlyphIconEngine final : public QIconEngine
{
public:
    GlyphIconEngine(QString key, QString color, int size)
        : m_key(std::move(key))
        , m_color(std::move(color))
        , m_size(std::max(1, size))
    {
    }

    QIconEngine *clone() const override { return new GlyphIconEngine(*this); }

    QString key() const override { return QStringLiteral("kestrune_glyph"); }

    bool isNull() override { return false; }

    // The glyph never grows past its own size; asked for less, it shrinks
    // to fit.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int edge = logicalEdge(size);
        return QSize(edge, edge);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State) override
    {
        if (mode == QIcon::Disabled)
            return {};
        return {QSize(m_size, m_size)};
    }

    // Ratio 1: the glyph at its size, or smaller to fit.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        return glyph(logicalEdge(size), 1.0, mode);
    }

    // `size` is in device pixels. Asked for more room than the glyph has, the
    // glyph is centred on a transparent square of the full size: a smaller
    // pixmap would be taken for one of a lower ratio and stretched.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        if (!(scale > 0.0))
            scale = 1.0;
        const QSize logical(std::max(1, static_cast<int>(std::floor(size.width() / scale + 1e-6))),
                            std::max(1, static_cast<int>(std::floor(size.height() / scale + 1e-6))));
        const QPixmap drawn = glyph(logicalEdge(logical), scale, mode);
        if (drawn.width() >= size.width() || drawn.height() >= size.height())
            return drawn;
        QPixmap framed(size);
        framed.fill(Qt::transparent);
        {
            QPainter painter(&framed);
            painter.drawPixmap((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2, drawn.width(),
                               drawn.height(), drawn);
        }
        framed.setDevicePixelRatio(scale);
        return framed;
    }

    // Painted straight onto a device, the glyph is drawn at that device's
    // ratio, centred in `rect`.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        if (!painter || rect.isEmpty())
            return;
        const QPaintDevice *device = painter->device();
        const double ratio = device ? device->devicePixelRatio() : 1.0;
        const int edge = logicalEdge(rect.size());
        const QPixmap drawn = glyph(edge, ratio > 0.0 ? ratio : 1.0, mode);
        painter->drawPixmap(QRectF(rect.x() + (rect.width() - edge) / 2.0, rect.y() + (rect.height() - edge) / 2.0,
                                   edge, edge),
                            drawn, QRectF(drawn.rect()));
    }

private:
    int logicalEdge(const QSize &size) const
    {
        return std::max(1, std::min({m_size, size.width(), size.height()}));
    }

    QPixmap glyph(int edge, double ratio, QIcon::Mode mode) const
    {
        const QPixmap normal = render_svg_pixmap(m_key, m_color, edge, ratio);
        if (mode != QIcon::Disabled)
            return normal;
        const PixmapKey cacheKey{m_key, m_color, edge, ratioKey(ratio)};
        auto &cache = disabledCache();
        if (auto it = cache.constFind(cacheKey); it != cache.constEnd())
            return *it;
        QPixmap greyed = normal;
        if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            greyed = app->style()->generatedIconPixmap(QIcon::Disabled, normal, &option);
            greyed.setDevicePixelRatio(normal.devicePixelRatio());
        }
        cache.insert(cacheKey, greyed);
        return greyed;
    }

    QString m_key;
    QString m_color;
    int m_size;
};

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

    const QIcon icon(new GlyphIconEngine(cacheKey.key, color, size));
    cache.insert(cacheKey, icon);
    return icon;
}

void _reset_icon_caches()
{
    pixmapCache().clear();
    iconCache().clear();
    disabledCache().clear();
}

} // namespace kestrune::ui
