/*
 * Composes square icon tiles with QPainter and keeps the finished ones in one map shared by both
 * tile kinds. For a favicon tile the address is reduced to a domain, the map is tried, and only on
 * a miss is the cached favicon file loaded, painted and stored. A request first lets the favicon
 * service do its work, then takes that same path, so its tile ends up in the map too. The globe
 * tile needs no favicon and is painted from an SVG glyph.
 */
#include "ui/icons/web_tiles.h"

#include "core/web/web_favicon_worker.h"
#include "core/web/web_icons.h"
#include "core/web/web_log.h"
#include "ui/icons/icons.h"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <cmath>
#include <exception>

namespace kestrune::ui {

namespace {

const QString kGlobeKey = QStringLiteral("globe_wire");
const QString kGlobeColor = QStringLiteral("#38BDF8");
constexpr qreal kCornerRadius = 9.0;
constexpr int kBadgeSide = 14;
constexpr int kBadgeGlyphSize = 9;

// Both colours carry an alpha below 255, so what lies behind a tile shows through it a little.
struct TileLook
{
    QColor fill;
    QColor outline;
};

const TileLook kFaviconLook{QColor(18, 22, 34, 235), QColor(255, 255, 255, 40)};
const TileLook kGlobeLook{QColor(18, 24, 38, 240), QColor(56, 189, 248, 120)};

// Built on first use rather than at program start, since a QPixmap needs a running GUI
// application.
QHash<QString, QPixmap> &pixmapCache()
{
    static QHash<QString, QPixmap> cache;
    return cache;
}

QPixmap blankTile(int size)
{
    // A new QPixmap holds undefined pixels; the transparent fill keeps the corners outside the
    // rounded square clear.
    QPixmap tile(size, size);
    tile.fill(Qt::transparent);
    return tile;
}

void paintRoundedSquare(QPainter &painter, int size, const TileLook &look)
{
    QPainterPath path;
    // The inset of 1 leaves room for the outline, which is stroked half a pixel to each side of
    // the path and would otherwise be cut off at the tile's edge.
    path.addRoundedRect(QRectF(1, 1, size - 2, size - 2), kCornerRadius, kCornerRadius);
    painter.fillPath(path, QBrush(look.fill));
    painter.setPen(QPen(look.outline, 1.0));
    // drawPath also fills with the painter's current brush. Callers therefore draw the square
    // before any brush is set, or the translucent fill would be laid on twice.
    painter.drawPath(path);
}

// Top-left corner that centres a picture of this size on a square of `side`
// (halves rounded down).
QPoint centredIn(int side, const QSize &picture)
{
    return {(side - picture.width()) / 2, (side - picture.height()) / 2};
}

void paintBadge(QPainter &painter, int size)
{
    // Puts the badge one pixel from the right and bottom edges: at size 44 the corner is 44 - 14 -
    // 1 = 29, and the circle spans 29 to 43.
    const int corner = size - kBadgeSide - 1;
    painter.setBrush(QColor(15, 23, 42, 245));
    painter.setPen(QPen(QColor(56, 189, 248, 220), 1.0));
    painter.drawEllipse(QRectF(corner, corner, kBadgeSide, kBadgeSide));
    const QPixmap glyph = render_svg_pixmap(kGlobeKey, kGlobeColor, kBadgeGlyphSize);
    if (!glyph.isNull())
        painter.drawPixmap(QPoint(corner, corner) + centredIn(kBadgeSide, glyph.size()), glyph);
}

QPixmap composeFaviconTile(const QImage &favicon, int size)
{
    QPixmap tile = blankTile(size);
    QPainter painter(&tile);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    paintRoundedSquare(painter, size, kFaviconLook);

    // At size 44 this gives floor(31.68) = 31, so a square favicon is drawn at offset (44 - 31) /
    // 2 = 6. Other shapes keep their proportions inside that square.
    const int square = int(std::floor(size * 0.72));
    const QImage fitted = favicon.scaled(square, square, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(centredIn(size, fitted.size()), fitted);

    // Drawn last so that the badge lies over the favicon's corner.
    paintBadge(painter, size);
    painter.end();
    return tile;
}

} // namespace

std::optional<QPixmap> get_web_icon_pixmap(const QString &url_or_domain, int size)
{
    const QString domain = core::favicon_domain(url_or_domain);
    if (domain.isEmpty())
        return std::nullopt;
    // The size is part of the key, as in "example.com_44", so one site can have tiles of several
    // sizes side by side.
    const QString key = domain + u'_' + QString::number(size);
    if (const auto found = pixmapCache().constFind(key); found != pixmapCache().constEnd())
        return *found;

    try {
        const auto path = core::get_cached_favicon_path(domain);
        // The early returns store nothing in the map, so a later call looks for the file again and
        // succeeds once a favicon has arrived.
        if (!path)
            return std::nullopt;
        const QImage favicon = core::load_cached_favicon(*path);
        if (favicon.isNull())
            return std::nullopt;
        const QPixmap tile = composeFaviconTile(favicon, size);
        pixmapCache().insert(key, tile);
        return tile;
    } catch (const std::exception &error) {
        qCDebug(core::lcWebIcons).noquote()
            << QStringLiteral("[web_icons] failed to compose pixmap: ") + QString::fromUtf8(error.what());
        return std::nullopt;
    }
}

void request_web_icon_pixmap(const QString &url_or_domain, int size, const QObject *context,
                             std::function<void(const QPixmap &tile)> on_ready)
{
    // The favicon service delivers on the GUI thread, the only one where a
    // QPixmap may be made, and only while the context lives.
    core::async_fetch_favicon(url_or_domain, context,
                              [url_or_domain, size, on_ready = std::move(on_ready)](const QString &) {
                                  // The delivered argument is ignored and the tile looked up anew;
                                  // when none can be made, on_ready is not called.
                                  if (const auto tile = get_web_icon_pixmap(url_or_domain, size))
                                      on_ready(*tile);
                              });
}

QPixmap create_fallback_web_pixmap(int size)
{
    const QString key = QStringLiteral("__fallback_web_") + QString::number(size);
    if (const auto found = pixmapCache().constFind(key); found != pixmapCache().constEnd())
        return *found;

    QPixmap tile = blankTile(size);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRoundedSquare(painter, size, kGlobeLook);
    // With no favicon to show, the globe is larger than on the badge: floor(44 * 0.56) = 24 pixels
    // at size 44.
    const QPixmap glyph = render_svg_pixmap(kGlobeKey, kGlobeColor, int(std::floor(size * 0.56)));
    if (!glyph.isNull())
        painter.drawPixmap(centredIn(size, glyph.size()), glyph);
    // Painting must end before the pixmap is copied into the map, because the painter would
    // otherwise stay active on it until the function returns.
    painter.end();
    pixmapCache().insert(key, tile);
    return tile;
}

void clear_pixmap_cache()
{
    pixmapCache().clear();
}

} // namespace kestrune::ui
