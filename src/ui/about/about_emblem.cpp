/*
 * Provides a fading hairline widget and a function that renders the brand emblem into a fresh
 * pixmap. The emblem's pixel ratio is settled first and its device size follows from that; the
 * painting helpers then work in logical coordinates on one shared painter. They run from back to
 * front, and a helper that sets a transform or clip undoes it before the next one starts.
 */
#include "ui/about/about_emblem.h"

#include "base/textnum.h"
#include "ui/icons/icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

#include <algorithm>

namespace kestrune::ui {

namespace {

constexpr double kMinEmblemRatio = 2.0;
// Centred across the canvas: 29 + 94 / 2 = 76, half of 152. The gradients below repeat this
// rectangle's middle (76), top (18) and bottom (112) as plain numbers, so moving the tile means
// changing them too.
constexpr QRectF kTileRect(29, 18, 94, 94);
constexpr double kTileRadius = 22;

QPainterPath tile_path()
{
    QPainterPath path;
    path.addRoundedRect(kTileRect, kTileRadius, kTileRadius);
    return path;
}

// A soft light-blue ellipse lying across the tile's top edge.
void paint_top_halo(QPainter &painter)
{
    QRadialGradient halo(QPointF(0, 0), 34);
    halo.setStops({{0.0, QColor(56, 189, 248, 165)}, {0.45, QColor(14, 165, 233, 72)}, {1.0, QColor(14, 165, 233, 0)}});
    painter.save();
    // The circle is drawn about the origin and stretched, so its fade flattens with it: the radius
    // of 34 becomes about 49 across and 19 down, reaching from roughly y = 5 to y = 43.
    painter.translate(76, 24);
    painter.scale(1.45, 0.56);
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(QPointF(0, 0), 34, 34);
    painter.restore();
}

// Three widening strokes of falling alpha; the opaque fill painted later
// hides their inner halves, so only the outside glows.
void paint_outer_glow(QPainter &painter, const QPainterPath &tile)
{
    struct Pass
    {
        double width;
        int alpha;
    };
    static constexpr Pass passes[] = {{14, 10}, {9, 18}, {5, 28}};
    painter.setBrush(Qt::NoBrush);
    for (const Pass &pass : passes) {
        painter.setPen(QPen(QColor(56, 189, 248, pass.alpha), pass.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tile);
    }
}

void paint_tile_body(QPainter &painter, const QPainterPath &tile)
{
    // The shadow is the same outline 3 px lower; the opaque fill covers all but the strip that
    // sticks out below.
    painter.save();
    painter.translate(0, 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(2, 6, 23, 150));
    painter.drawPath(tile);
    painter.restore();

    QLinearGradient fill(QPointF(76, 18), QPointF(76, 112));
    fill.setStops({{0.0, QColor(0x10, 0x22, 0x4E)}, {0.42, QColor(0x08, 0x12, 0x30)}, {1.0, QColor(0x04, 0x09, 0x1B)}});
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(tile);
}

void paint_tile_interior(QPainter &painter, const QPainterPath &tile)
{
    painter.save();
    // The rectangles filled below have square corners, which this clip trims to the rounded tile;
    // the restore lifts it before the border is drawn.
    painter.setClipPath(tile);
    QRadialGradient glow(QPointF(78, 66), 46);
    glow.setStops({{0.0, QColor(34, 211, 238, 72)}, {0.65, QColor(59, 130, 246, 24)}, {1.0, QColor(59, 130, 246, 0)}});
    painter.fillRect(kTileRect, glow);

    QLinearGradient sheen(QPointF(76, 18), QPointF(76, 48));
    sheen.setStops({{0.0, QColor(186, 230, 253, 38)}, {1.0, QColor(186, 230, 253, 0)}});
    painter.fillRect(QRectF(29, 18, 94, 30), sheen);

    paint_kestrune_ribbon_k(painter, kTileRect.adjusted(15, 15, -15, -15), false);
    painter.restore();
}

void paint_tile_border(QPainter &painter)
{
    QLinearGradient border(QPointF(76, 18), QPointF(76, 112));
    border.setStops(
        {{0.0, QColor(125, 211, 252, 220)}, {0.32, QColor(56, 189, 248, 125)}, {1.0, QColor(56, 189, 248, 38)}});
    painter.setPen(QPen(QBrush(border), 1.35));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(kTileRect.adjusted(0.6, 0.6, -0.6, -0.6), 21.5, 21.5);
}

} // namespace

HairlineDivider::HairlineDivider(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(1);
}

void HairlineDivider::paintEvent(QPaintEvent *)
{
    const double w = width();
    QLinearGradient grad(QPointF(0, 0), QPointF(w, 0));
    grad.setStops({{0.0, QColor(148, 163, 184, 0)}, {0.18, QColor(148, 163, 184, 58)}, {0.5, QColor(186, 230, 253, 88)},
        {0.82, QColor(148, 163, 184, 58)}, {1.0, QColor(148, 163, 184, 0)}});
    QPainter painter(this);
    painter.fillRect(rect(), grad);
}

double _emblem_ratio(std::optional<double> dpr, std::optional<double> screen_ratio)
{
    // A given ratio wins even when it is the lower one: 1.25 with a screen at 3.0 yields 2.0, not
    // 3.0.
    const std::optional<double> asked = dpr ? dpr : screen_ratio;
    return asked ? std::max(kMinEmblemRatio, *asked) : kMinEmblemRatio;
}


QSize _emblem_device_size(double ratio)
{
    return {static_cast<int>(textnum::round_half_even_to_int(kEmblemLogicalWidth * ratio)),
            static_cast<int>(textnum::round_half_even_to_int(kEmblemLogicalHeight * ratio))};
}

QPixmap _render_hero_brand_emblem(std::optional<double> dpr)
{
    const double ratio = _emblem_ratio(dpr, dpr ? std::nullopt : primary_screen_ratio());
    QPixmap pm(_emblem_device_size(ratio));
    // Set before the painter opens, so that the helpers' logical coordinates are scaled to device
    // pixels. The fill is needed because a new pixmap's contents are undefined.
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);

    QPainter painter(&pm);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QPainterPath tile = tile_path();
    paint_top_halo(painter);
    paint_outer_glow(painter, tile);
    paint_tile_body(painter, tile);
    paint_tile_interior(painter, tile);
    paint_tile_border(painter);
    // The painter would otherwise still be active on the pixmap while it is being returned.
    painter.end();
    return pm;
}

} // namespace kestrune::ui
