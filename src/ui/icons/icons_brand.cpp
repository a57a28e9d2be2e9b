// The brand emblem: two ribbon strokes that form the brand letter, painted
// as vector art, and the pixmaps made from it.
//
// The emblem is drawn in a 100 x 100 frame. The first stroke is the stem
// with the leg running to the lower right; the second is the arm, which
// comes down from the upper right and lies over the stem where they meet.

#include "ui/icons/icons.h"

#include "core/wallpaper/assets.h"
#include "base/textnum.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QScreen>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrune::ui {

namespace {

QPainterPath firstStroke()
{
    QPainterPath path;
    path.moveTo(22, 10);
    path.lineTo(30, 10);
    path.quadTo(34, 10, 34, 14);
    path.lineTo(34, 46);
    path.cubicTo(48, 56, 68, 70, 85.5, 83.2);
    path.quadTo(90.5, 88, 84, 90);
    path.lineTo(72, 90);
    path.lineTo(34, 62.5);
    path.lineTo(34, 86);
    path.quadTo(34, 90, 30, 90);
    path.lineTo(22, 90);
    path.quadTo(18, 90, 18, 86);
    path.lineTo(18, 14);
    path.quadTo(18, 10, 22, 10);
    path.closeSubpath();
    return path;
}

// The arm ends flush with the stem's outer edge, so it lies across the whole
// stem and the leg leaves from under it.
QPainterPath secondStroke()
{
    QPainterPath path;
    path.moveTo(70, 10);
    path.lineTo(83.5, 10);
    path.quadTo(87.5, 10, 84.2, 11.8);
    path.lineTo(18, 62.7);
    path.lineTo(18, 51.5);
    path.quadTo(18, 50, 19.2, 49.1);
    path.closeSubpath();
    return path;
}

QLinearGradient gradient(QPointF from, QPointF to, std::initializer_list<std::pair<qreal, QColor>> stops)
{
    QLinearGradient g(from, to);
    for (const auto &[at, color] : stops)
        g.setColorAt(at, color);
    return g;
}

void paintShadow(QPainter &painter, const QPainterPath &first, const QPainterPath &second)
{
    painter.save();
    painter.translate(0, 2.8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(2, 6, 23, 110));
    painter.drawPath(first);
    painter.drawPath(second);
    painter.restore();
}

void paintFirstStroke(QPainter &painter, const QPainterPath &first)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient({26, 10}, {50, 90},
                              {{0.0, QColor("#3B82F6")}, {0.45, QColor("#2563EB")}, {1.0, QColor("#1D4ED8")}}));
    painter.drawPath(first);
}

// Darkens the stem where it runs under the arm, so the arm reads as lying
// over it. The shade is laid out along the arm's upper edge: it fades in
// above the edge and reaches full strength under the arm, where the arm
// hides its far border.
void paintTuckShade(QPainter &painter, const QPainterPath &first)
{
    painter.save();
    painter.setClipPath(first);
    painter.translate(18, 50);
    painter.rotate(qRadiansToDegrees(std::atan2(-40.0, 52.0)));
    painter.fillRect(QRectF(-12, -9, 48, 17), gradient({0, -9}, {0, 3},
                                                      {{0.0, QColor(9, 20, 58, 0)},
                                                       {0.55, QColor(9, 20, 58, 105)},
                                                       {1.0, QColor(9, 20, 58, 155)}}));
    painter.restore();
}

void paintSecondStroke(QPainter &painter, const QPainterPath &second)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient({78, 10}, {18, 56},
                              {{0.0, QColor("#67E8F9")},
                               {0.4, QColor("#22D3EE")},
                               {0.78, QColor("#0EA5E9")},
                               {1.0, QColor("#0284C7")}}));
    painter.drawPath(second);
}

// A light edge along the arm's side that faces the leg.
void paintHighlight(QPainter &painter, const QPainterPath &second)
{
    const QPointF top(79.2, 12.0);
    const QPointF foot(22.4, 55.6);
    painter.save();
    painter.setClipPath(second);
    QPen pen(QBrush(gradient(top, foot, {{0.0, QColor(255, 255, 255, 115)}, {1.0, QColor(255, 255, 255, 0)}})), 3.2,
             Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(top, foot);
    painter.restore();
}

int deviceEdge(double logical, double ratio)
{
    return static_cast<int>(std::max(1LL, textnum::round_half_even_to_int(logical * ratio)));
}

struct MonogramKey
{
    int size;
    qint64 ratio;
    bool operator==(const MonogramKey &) const = default;
};

size_t qHash(const MonogramKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.size, k.ratio);
}

QHash<MonogramKey, QPixmap> &monogramCache()
{
    static QHash<MonogramKey, QPixmap> cache;
    return cache;
}

} // namespace

std::optional<double> primary_screen_ratio()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return std::nullopt;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->devicePixelRatio();
}


void paint_kestrune_ribbon_k(QPainter &painter, const QRectF &rect, bool with_shadow)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / 100.0, rect.height() / 100.0);

    const QPainterPath first = firstStroke();
    const QPainterPath second = secondStroke();
    if (with_shadow)
        paintShadow(painter, first, second);
    paintFirstStroke(painter, first);
    paintTuckShade(painter, first);
    paintSecondStroke(painter, second);
    paintHighlight(painter, second);
    painter.restore();
}

QPixmap get_kestrune_monogram_pixmap(int size, std::optional<double> device_pixel_ratio)
{
    const double ratio = std::max(2.0, device_pixel_ratio ? *device_pixel_ratio : primary_screen_ratio().value_or(2.0));
    const MonogramKey key{size, static_cast<qint64>(std::llround(textnum::round_to(ratio, 2) * 100.0))};
    auto &cache = monogramCache();
    if (auto it = cache.constFind(key); it != cache.constEnd() && !it->isNull())
        return *it;

    const int edge = deviceEdge(size, ratio);
    QPixmap pixmap(edge, edge);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        const double inset = std::max(1.0, size * 0.06);
        QPainter painter(&pixmap);
        paint_kestrune_ribbon_k(painter, QRectF(inset, inset, size - 2 * inset, size - 2 * inset), true);
    }
    cache.insert(key, pixmap);
    return pixmap;
}

QPixmap get_kestrune_brand_logo_pixmap(int width, std::optional<double> device_pixel_ratio)
{
    const double ratio = device_pixel_ratio ? *device_pixel_ratio : primary_screen_ratio().value_or(1.0);
    const QString path = core::get_kestrune_brand_logo_path();
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        const QPixmap picture(path);
        if (!picture.isNull()) {
            QPixmap scaled = picture.scaledToWidth(deviceEdge(width, ratio), Qt::SmoothTransformation);
            scaled.setDevicePixelRatio(ratio);
            return scaled;
        }
    }
    return get_kestrune_monogram_pixmap(width, ratio);
}

void _reset_monogram_cache()
{
    monogramCache().clear();
}

} // namespace kestrune::ui
