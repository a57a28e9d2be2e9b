// The glass painters. They keep no state; every surface is painted afresh
// from its rectangle, radius and backdrop.

#include "ui/liquid_glass.h"

#include "ui/css_color.h"
#include "ui/glass_backdrop.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRectF>
#include <QString>

#include <algorithm>

namespace kestrune::ui {

namespace {

QColor white(int alpha)
{
    return QColor(255, 255, 255, alpha);
}

QPainterPath rounded(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

double clamped_radius(const QRectF &rect, double radius)
{
    return std::max(0.0, std::min({radius, rect.height() / 2.0, rect.width() / 2.0}));
}

QPainterPath inset_path(const QRectF &rect, double radius, double inset)
{
    return rounded(rect.adjusted(inset, inset, -inset, -inset), std::max(1.0, radius - inset));
}

// A diagonal sheen over the upper-left part of the surface, ending in a
// sharp line.
void paint_sheen(QPainter &painter, const QRectF &rect, const QPainterPath &shape, int strongest)
{
    const double a = 0.55 / std::max(rect.width(), 1.0);
    const double b = 1.0 / std::max(rect.height(), 1.0);
    const double s = 0.62 / (a * a + b * b);
    QLinearGradient sheen(rect.topLeft(), rect.topLeft() + QPointF(s * a, s * b));
    sheen.setColorAt(0.0, white(strongest));
    sheen.setColorAt(0.995, white(strongest / 4));
    sheen.setColorAt(1.0, white(0));
    painter.fillPath(shape, sheen);
}

void paint_glint(QPainter &painter, const QPointF &centre, double reach)
{
    QRadialGradient glint(centre, reach);
    glint.setColorAt(0.0, white(70));
    glint.setColorAt(1.0, white(0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glint);
    painter.drawEllipse(centre, reach, reach);
}

} // namespace

void paint_glass_shadow(QPainter &painter, const QRectF &rect, double radius, const Backdrop *backdrop)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor tint(12, 15, 24, 190);
    if (backdrop) {
        // The shadow takes the hue of what it falls on.
        const QImage deep = backdrop->deep();
        if (!deep.isNull()) {
            const QColor mean = QColor::fromRgb(deep.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                                    .pixel(0, 0));
            tint = QColor(mean.red(), mean.green(), mean.blue(), 190);
        }
    }
    const double r = clamped_radius(rect, radius);
    // Stacked, fading copies of the body, each a little lower and wider,
    // make a soft shadow that shows in the band below the body.
    constexpr int steps = 7;
    for (int i = steps; i >= 1; --i) {
        const double spread = i * (SHADOW_SPACE / double(steps));
        QColor layer = tint;
        layer.setAlpha(tint.alpha() / (steps + i * 2));
        painter.setBrush(layer);
        const QRectF shifted = rect.adjusted(-spread / 3, spread / 2, spread / 3, spread);
        painter.drawRoundedRect(shifted, r + spread / 3, r + spread / 3);
    }
    painter.restore();
}

void paint_liquid_glass(QPainter &painter, const QRectF &rect, double radius, const Backdrop *backdrop,
                        bool four_corners)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double r = clamped_radius(rect, radius);
    const QPainterPath glass = rounded(rect, r);
    painter.setClipPath(glass);

    if (backdrop) {
        painter.drawImage(rect, backdrop->body(rect).first);
        painter.fillPath(glass, white(14));
    } else {
        painter.fillPath(glass, QColor(18, 20, 26, 90));
    }
    paint_sheen(painter, rect, glass, 54);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 22), 3.0));
    painter.drawPath(inset_path(rect, r, 3.0));
    painter.setPen(QPen(QColor(0, 0, 0, 18), 1.2));
    painter.drawPath(inset_path(rect, r, 2.5));

    QLinearGradient rim(rect.topLeft(), rect.bottomLeft());
    rim.setColorAt(0.0, white(30));
    rim.setColorAt(0.5, white(0));
    painter.setPen(QPen(QBrush(rim), 1.0));
    painter.drawPath(inset_path(rect, r, 3.5));

    painter.setClipping(false);
    painter.setPen(QPen(white(16), 1.2));
    painter.drawPath(inset_path(rect, r, 0.75));

    painter.setClipPath(glass);
    const double reach = std::max(4.0, std::min(rect.width(), rect.height()) * 0.35);
    paint_glint(painter, rect.topLeft(), reach);
    paint_glint(painter, rect.bottomRight(), reach);
    if (four_corners) {
        paint_glint(painter, rect.topRight(), reach);
        paint_glint(painter, rect.bottomLeft(), reach);
    }
    painter.restore();
}

void paint_glass_pill(QPainter &painter, const QRectF &rect, const std::optional<QString> &accent, bool strong)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = clamped_radius(rect, 8.0);
    const QPainterPath pill = rounded(rect, r);

    if (accent && !accent->isEmpty()) {
        if (const auto glow = css_color(*accent)) {
            QRadialGradient halo(rect.center(), std::max(rect.width(), rect.height()) * 0.6);
            halo.setColorAt(0.0, QColor(glow->red(), glow->green(), glow->blue(), 90));
            halo.setColorAt(1.0, QColor(glow->red(), glow->green(), glow->blue(), 20));
            painter.fillPath(pill, halo);
        }
    }
    painter.fillPath(pill, white(strong ? 46 : 24));
    paint_sheen(painter, rect, pill, strong ? 48 : 32);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 26), 1.0));
    painter.drawPath(inset_path(rect, r, 1.5));
    painter.setPen(QPen(white(strong ? 70 : 44), 1.0));
    painter.drawPath(inset_path(rect, r, 0.5));
    painter.restore();
}

} // namespace kestrune::ui
