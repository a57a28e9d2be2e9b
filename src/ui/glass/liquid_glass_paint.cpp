// The glass painters. They keep no state; every surface is painted afresh
// from its rectangle, radius and backdrop, and every colour, offset and
// alpha below is part of the look.

#include "ui/glass/liquid_glass.h"

#include "base/textnum.h"
#include "ui/glass/glass_backdrop.h"
#include "ui/glass/glass_layer_cache.h"
#include "ui/glass/glass_color.h"
#include "ui/glass/glass_shadow_blur.h"
#include "ui/glass/liquid_glass_internal.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QMutex>
#include <QMutexLocker>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QRectF>
#include <QRegion>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <optional>
#include <vector>

namespace kestrune::ui {

namespace {

QColor white(int alpha)
{
    return QColor(255, 255, 255, alpha);
}

// One colour as a gradient brush. Qt's raster engine blends an antialiased
// path in a solid colour many times slower than the same path with a
// gradient brush, and a gradient whose stops are all that colour paints
// exactly the same pixels.
QBrush even(const QColor &colour)
{
    QLinearGradient flat(0, 0, 0, 1);
    flat.setColorAt(0.0, colour);
    flat.setColorAt(1.0, colour);
    return QBrush(flat);
}

int nearest_even(double value)
{
    return static_cast<int>(textnum::round_half_even_to_int(value));
}

double clamped_radius(const QRectF &rect, double radius)
{
    return std::min({radius, rect.height() / 2.0, rect.width() / 2.0});
}

QPainterPath inset_path(const QRectF &rect, double radius, double inset)
{
    return _rounded(rect.adjusted(inset, inset, -inset, -inset), std::max(1.0, radius - inset));
}

// ---- shadow ----------------------------------------------------------------

// Logical size of the surface the shadow spans: the deep image's when there
// is one, else room to the rectangle's right and below it for the shadow.
QSize shadow_surface(const QRectF &rect, const QImage &deep, bool has_backdrop)
{
    if (has_backdrop)
        return deep.size();
    return {std::max(1, static_cast<int>(rect.right() + 16)),
            std::max(1, static_cast<int>(rect.bottom() + SHADOW_SPACE + 4))};
}

// The device pixels where the shadow can outlast the cut under the body:
// all but two rectangles wholly inside the cut outline (its straight middle
// across and its straight middle down), kept one pixel clear of the
// antialiased edge. Inside them the cut leaves nothing whatever was there,
// so they need no blur and no colour.
QRegion shadow_area(QSize device, const QRectF &rect, double r, double ratio)
{
    const QRectF cut = rect.adjusted(0, 0, 0, -4);
    QRegion area(QRect(QPoint(0, 0), device));
    for (const QRectF &inner : {cut.adjusted(r, 0, -r, 0), cut.adjusted(0, r, 0, -r)}) {
        const QRect pixels(QPoint(static_cast<int>(std::ceil(inner.left() * ratio)) + 1,
                                  static_cast<int>(std::ceil(inner.top() * ratio)) + 1),
                           QPoint(static_cast<int>(std::floor(inner.right() * ratio)) - 2,
                                  static_cast<int>(std::floor(inner.bottom() * ratio)) - 2));
        if (pixels.isValid())
            area -= pixels;
    }
    return area;
}

// Cuts the shadow away under the glass body except the body's bottom 4 px.
// Only `area` is worked on: elsewhere the mask is and stays transparent.
void cut_shadow(QImage &mask, const QRectF &rect, double r, double ratio, const QRegion &area)
{
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRegion(area);
    painter.scale(ratio, ratio);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.fillPath(_rounded(rect.adjusted(0, 0, 0, -4), r), even(QColor(0, 0, 0)));
}

// Colours the cut shadow and fades out the surface's lowest 10 px.
void colour_shadow(QImage &mask, double ratio, QSize surface, const QImage &deep, const QRegion &area)
{
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRegion(area);
    painter.scale(ratio, ratio);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    const QRectF whole(0, 0, surface.width(), surface.height());
    if (!deep.isNull())
        painter.drawImage(whole, deep);
    else
        painter.fillRect(whole, QColor(12, 15, 24, 190));

    const double bottom = surface.height();
    QLinearGradient fade(0, bottom - 10, 0, bottom - 1);
    fade.setColorAt(0.0, QColor(0, 0, 0, 255));
    fade.setColorAt(1.0, QColor(0, 0, 0, 0));
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.fillRect(QRectF(0, bottom - 10, surface.width(), 10), fade);
}

// The blurred, cut shape of a shadow depends on its geometry alone, while
// its colour follows what lies behind: a dock that moves over the
// wallpaper gets a new deep image on every move and the same shape. The
// shapes of the last few surfaces are kept; each is a few megabytes at
// most at device size.
struct ShapeKey
{
    QRectF rect;
    double radius = 0.0;
    double ratio = 1.0;
    QSize device;

    bool operator==(const ShapeKey &other) const = default;
};

constexpr std::size_t KEPT_SHAPES = 4;

QMutex &shapes_lock()
{
    static QMutex lock;
    return lock;
}

std::deque<std::pair<ShapeKey, QImage>> &kept_shapes()
{
    static std::deque<std::pair<ShapeKey, QImage>> shapes;
    return shapes;
}

QImage shadow_shape(const ShapeKey &key, const QRegion &area)
{
    {
        QMutexLocker lock(&shapes_lock());
        auto &shapes = kept_shapes();
        for (auto it = shapes.begin(); it != shapes.end(); ++it) {
            if (it->first == key) {
                auto hit = *it;
                shapes.erase(it);
                shapes.push_front(hit);
                return hit.second;
            }
        }
    }
    // The blurred shape is worked out small and enlarged only where the
    // shadow can show. Shrinking and enlarging whole device-size images
    // gives the same coverage within a few steps of 255, at many times the
    // cost in time and memory.
    const ShadowCoverage coverage(_rounded(key.rect.adjusted(8, 10, -8, 9), key.radius), key.ratio, key.device,
                                  _shadow_blur_steps(key.ratio), area);
    QImage shape(key.device, QImage::Format_ARGB32_Premultiplied);
    shape.fill(0);
    for (const QRect &part : area)
        coverage.fill(shape, part);
    cut_shadow(shape, key.rect, key.radius, key.ratio, area);
    QMutexLocker lock(&shapes_lock());
    auto &shapes = kept_shapes();
    shapes.emplace_front(key, shape);
    while (shapes.size() > KEPT_SHAPES)
        shapes.pop_back();
    return shape;
}

// The coloured shadow at device size `device`.
QImage shadow_mask(const QRectF &rect, double r, double ratio, QSize device, QSize surface, const QImage &deep)
{
    const QRegion area = shadow_area(device, rect, r, ratio);
    QImage mask = shadow_shape(ShapeKey{rect, r, ratio, device}, area);
    // The kept shape is shared; colouring works on a copy of its own.
    mask.detach();
    colour_shadow(mask, ratio, surface, deep, area);
    return mask;
}

// ---- glass body --------------------------------------------------------------

// The part of `area` whose distance from `origin` along the unit vector
// `along` is at most `limit`: the rectangle cut by one straight line.
QPolygonF before_line(const QRectF &area, const QPointF &origin, const QPointF &along, double limit)
{
    const auto distance = [&](const QPointF &p) {
        return (p.x() - origin.x()) * along.x() + (p.y() - origin.y()) * along.y() - limit;
    };
    const std::array<QPointF, 4> corners = {area.topLeft(), area.topRight(), area.bottomRight(), area.bottomLeft()};
    QPolygonF kept;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const QPointF &from = corners[i];
        const QPointF &to = corners[(i + 1) % corners.size()];
        const double d_from = distance(from);
        const double d_to = distance(to);
        if (d_from <= 0.0)
            kept << from;
        if ((d_from < 0.0) != (d_to < 0.0) && d_from != d_to)
            kept << from + (to - from) * (d_from / (d_from - d_to));
    }
    return kept;
}

// A diagonal sheen over the upper-left part, ending in a sharp line from
// 62 % of the height on the left to 7 % on the right.
void paint_sheen(QPainter &painter, const QRectF &rect, const QPainterPath &glass)
{
    const double a = 0.55 / std::max(rect.width(), 1.0);
    const double b = 1.0 / std::max(rect.height(), 1.0);
    const double s = 0.62 / (a * a + b * b);
    const QPointF axis(s * a, s * b);
    QLinearGradient sheen(rect.topLeft(), rect.topLeft() + axis);
    sheen.setColorAt(0.0, white(54));
    sheen.setColorAt(0.995, white(13));
    sheen.setColorAt(1.0, white(0));

    // Past its sharp end the sheen is fully transparent and changes no
    // pixel, so the fill is held to the glass before that line (in whole
    // pixels, two more): the same pixels, and on a tall panel only a part
    // of them blended.
    const double length = std::hypot(axis.x(), axis.y());
    const QPolygonF before = before_line(rect.adjusted(-2, -2, 2, 2), rect.topLeft(), axis / length,
                                         length + 2.0);
    painter.save();
    if (before.size() >= 3)
        painter.setClipRegion(QRegion(before.toPolygon()), Qt::IntersectClip);
    painter.fillPath(glass, sheen);
    painter.restore();
}

void paint_inner_shade_and_rim(QPainter &painter, const QRectF &rect, double r)
{
    painter.setPen(QPen(even(QColor(0, 0, 0, 22)), 3.0));
    painter.drawPath(inset_path(rect, r, 3.0));
    painter.setPen(QPen(even(QColor(0, 0, 0, 18)), 1.2));
    painter.drawPath(inset_path(rect, r, 2.5));

    QLinearGradient rim(rect.topLeft(), rect.bottomLeft());
    rim.setColorAt(0.0, white(30));
    rim.setColorAt(0.5, white(0));
    painter.setPen(QPen(QBrush(rim), 1.0));
    painter.drawPath(inset_path(rect, r, 3.5));
}

// The pixels a glint around `point` can change: the square its gradient
// reaches, in whole pixels and one more all round.
QRect reach_square(const QPointF &point, double reach)
{
    return QRectF(point - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)).toAlignedRect().adjusted(-1, -1, 1, 1);
}

struct Corner
{
    QPointF point;
    double strength;
};

// Light caught along the edge near a corner: a thin bright stroke, then a
// wide faint one that is clipped to the glass so it never spills outside.
// Past its reach the gradient is fully transparent, so only the square
// around the corner can change a pixel: each stroke is clipped to that
// square (whole pixels, one more all round), which paints the same pixels
// and spares blending the rest of the outline. For the same reason only
// the part of the outline near that square is stroked: Qt rasterises a
// stroke whole before it clips, and the far side of a long outline would
// cost as much as the glint. The thin stroke is also held to the outline
// grown by 2 px, which it never comes near: Qt blends a gradient stroke's
// short antialiased spans much faster through a path clip, and no pixel
// changes.
void paint_glint(QPainter &painter, const Corner &corner, double reach, const QPainterPath &glass,
                 const QPainterPath &grown, const QPainterPath &whole_edge)
{
    struct Pass
    {
        double width;
        int alpha;
    };
    const QRect reached = reach_square(corner.point, reach);
    // Cut well clear of the square, so that the ends of the part and their
    // caps (half the widest pen) fall outside the clip.
    const QPainterPath edge = _outline_within(whole_edge, QRectF(reached).adjusted(-6, -6, 6, 6));
    for (const Pass pass : {Pass{1.4, 115}, Pass{4.0, 16}}) {
        const double peak = pass.alpha * corner.strength;
        QRadialGradient glint(corner.point, reach);
        glint.setColorAt(0.0, white(static_cast<int>(peak)));
        glint.setColorAt(0.4, white(static_cast<int>(peak * 0.2)));
        glint.setColorAt(1.0, white(0));
        painter.setPen(QPen(QBrush(glint), pass.width));
        painter.setClipRect(reached);
        painter.setClipPath(pass.width > 2 ? glass : grown, Qt::IntersectClip);
        painter.drawPath(edge);
        painter.setClipping(false);
    }
}

void paint_speck(QPainter &painter, const QPointF &centre, double size)
{
    QRadialGradient speck(centre, size);
    speck.setColorAt(0.0, white(170));
    speck.setColorAt(0.35, white(70));
    speck.setColorAt(1.0, white(0));
    painter.setBrush(speck);
    painter.drawEllipse(centre, size, size);
}

// The light of one corner: its glint, and the speck some corners hold.
struct CornerLight
{
    Corner corner;
    std::optional<std::pair<QPointF, double>> speck; // centre, size
};

// The lit corners in painting order: first every glint, then every speck.
std::vector<CornerLight> corner_lights(const QRectF &rect, double r, bool four_corners)
{
    std::vector<CornerLight> lights = {
        {{rect.topLeft(), 1.0}, std::pair{QPointF(rect.left() + 0.62 * r, rect.top() + 0.3 * r), 5.0}},
        {{rect.bottomRight(), 0.9}, std::pair{QPointF(rect.right() - 0.62 * r, rect.bottom() - 0.3 * r), 3.6}},
    };
    if (four_corners) {
        lights.push_back({{rect.topRight(), 0.7}, std::pair{QPointF(rect.right() - 0.62 * r, rect.top() + 0.3 * r), 3.2}});
        lights.push_back({{rect.bottomLeft(), 0.6}, std::nullopt});
    }
    return lights;
}

double glint_reach(double r)
{
    return std::max(r * 2.4, 30.0);
}

void paint_glints_and_specks(QPainter &painter, const QRectF &rect, double r, const std::vector<CornerLight> &lights)
{
    const double reach = glint_reach(r);
    const QPainterPath glass = _rounded(rect, r);
    const QPainterPath grown = _rounded(rect.adjusted(-2, -2, 2, 2), r + 2);
    const QPainterPath edge = inset_path(rect, r, 0.75);
    painter.setBrush(Qt::NoBrush);
    for (const CornerLight &light : lights)
        paint_glint(painter, light.corner, reach, glass, grown, edge);

    painter.setPen(Qt::NoPen);
    for (const CornerLight &light : lights) {
        if (light.speck)
            paint_speck(painter, light.speck->first, light.speck->second);
    }
}

// Whether no two corners' reach squares meet: then each corner's glint and
// speck change pixels no other corner changes, and the order between
// corners cannot show.
bool corners_apart(const std::vector<CornerLight> &lights, double reach)
{
    for (std::size_t i = 0; i < lights.size(); ++i) {
        for (std::size_t j = i + 1; j < lights.size(); ++j) {
            if (reach_square(lights[i].corner.point, reach).intersects(reach_square(lights[j].corner.point, reach)))
                return false;
        }
    }
    return true;
}

// The kinds of kept glass layers.
constexpr int BODY_LAYER = 1;
constexpr int GLINTS = 2;
constexpr int FOUR_CORNER_GLINTS = 3;
constexpr int CORNER_GLINT = 4; // plus the corner's place in painting order
constexpr int SHADOW_LAYER = 10;
constexpr int PLAIN_SHADOW_LAYER = 11;
constexpr int PLAIN_OVER_BODY_LAYER = 12;

// The layers of the glass over the body image inside its edge, in order:
// the veil (or the dark tint when there is no backdrop), sheen, inner
// shade and rim.
void paint_glass_over_body(QPainter &painter, const QRectF &rect, double r, bool over_backdrop)
{
    const QPainterPath glass = _rounded(rect, r);
    painter.setClipPath(glass);
    painter.fillPath(glass, even(over_backdrop ? white(14) : QColor(18, 20, 26, 90)));
    paint_sheen(painter, rect, glass);
    painter.setBrush(Qt::NoBrush);
    paint_inner_shade_and_rim(painter, rect, r);
}

// The logical pixels at least 1.5 px inside the outline: whole pixels the
// outline's antialiasing never reaches, at any ratio.
QRegion well_inside(const QRectF &rect, double r)
{
    return QRegion(inset_path(rect, r, 1.5).toFillPolygon().toPolygon());
}

// The edge line, which sits on and just inside the outline, as the glints
// and specks do.
void paint_glass_edge(QPainter &painter, const QRectF &rect, double r)
{
    const QPainterPath edge = inset_path(rect, r, 0.75);
    painter.setPen(QPen(even(white(16)), 1.2));
    painter.drawPath(edge);
}

} // namespace

QPainterPath _rounded(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

namespace {

struct Segment
{
    bool curve = false;
    QPointF from;
    QPointF c1;
    QPointF c2;
    QPointF to;
};

// The part of the line from `from` to `to` inside `box` as the fractions
// [enter, leave] along it (Liang-Barsky), or nothing.
std::optional<std::pair<double, double>> line_within(const QPointF &from, const QPointF &to, const QRectF &box)
{
    double enter = 0.0;
    double leave = 1.0;
    const QPointF d = to - from;
    const std::array<std::pair<double, double>, 4> sides = {{{-d.x(), from.x() - box.left()},
                                                             {d.x(), box.right() - from.x()},
                                                             {-d.y(), from.y() - box.top()},
                                                             {d.y(), box.bottom() - from.y()}}};
    for (const auto &[p, q] : sides) {
        if (p == 0.0) {
            if (q < 0.0)
                return std::nullopt;
            continue;
        }
        const double t = q / p;
        if (p < 0.0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
    }
    if (enter > leave)
        return std::nullopt;
    return std::pair{enter, leave};
}

std::vector<Segment> segments_of(const QPainterPath &path)
{
    std::vector<Segment> segments;
    QPointF at;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            at = e;
        } else if (e.isLineTo()) {
            segments.push_back({false, at, {}, {}, e});
            at = e;
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPointF c2 = path.elementAt(i + 1);
            const QPointF to = path.elementAt(i + 2);
            segments.push_back({true, at, e, c2, to});
            at = to;
            i += 2;
        }
    }
    return segments;
}

} // namespace

QPainterPath _outline_within(const QPainterPath &outline, const QRectF &box)
{
    // Only the one closed outline the glass is drawn with is cut; anything
    // else is returned whole, which always paints the same.
    for (int i = 1; i < outline.elementCount(); ++i) {
        if (outline.elementAt(i).isMoveTo())
            return outline;
    }
    const std::vector<Segment> segments = segments_of(outline);
    if (segments.empty() || segments.front().from != segments.back().to)
        return outline;

    // What of each segment is kept: a curve whole or not at all (the
    // corner arcs are short and lie near their corner), a line cut to the
    // box.
    struct Kept
    {
        QPointF from;
        QPointF to;
        bool whole_start = true;
        bool whole_end = true;
    };
    const auto n = segments.size();
    std::vector<std::optional<Kept>> kept(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Segment &s = segments[i];
        if (s.curve) {
            const QRectF hull = QRectF(s.from, s.to).normalized().united(QRectF(s.c1, s.c2).normalized());
            if (hull.adjusted(-0.5, -0.5, 0.5, 0.5).intersects(box))
                kept[i] = Kept{s.from, s.to};
        } else if (const auto part = line_within(s.from, s.to, box)) {
            const QPointF d = s.to - s.from;
            kept[i] = Kept{s.from + part->first * d, s.from + part->second * d, part->first <= 0.0,
                           part->second >= 1.0};
        }
    }

    // Start the walk just after a segment whose end is not kept, so that a
    // part running through the outline's starting point stays joined.
    const auto open_end = std::find_if(kept.begin(), kept.end(), [](const auto &k) { return !k || !k->whole_end; });
    if (open_end == kept.end())
        return outline;
    const auto start = static_cast<std::size_t>(open_end - kept.begin()) + 1;

    QPainterPath part;
    bool joined = false;
    for (std::size_t step = 0; step < n; ++step) {
        const std::size_t i = (start + step) % n;
        if (!kept[i]) {
            joined = false;
            continue;
        }
        if (!joined || !kept[i]->whole_start)
            part.moveTo(kept[i]->from);
        if (segments[i].curve)
            part.cubicTo(segments[i].c1, segments[i].c2, kept[i]->to);
        else
            part.lineTo(kept[i]->to);
        joined = kept[i]->whole_end;
    }
    return part;
}

double _shadow_ratio(const QPainter &painter)
{
    double ratio = 1.0;
    try {
        if (const QPaintDevice *device = painter.device())
            ratio = device->devicePixelRatioF();
    } catch (...) {
        // A device that cannot tell its ratio is painted at ratio 1: the
        // shadow is then only softer, never missing.
        ratio = 1.0;
    }
    return std::max(ratio, 1.0);
}

std::pair<int, int> _shadow_blur_steps(double ratio)
{
    return {std::max(2, nearest_even(6.0 * ratio)), std::max(2, nearest_even(2.0 * ratio))};
}

void paint_glass_shadow(QPainter &painter, const QRectF &rect, double radius, const Backdrop *backdrop)
{
    const double r = clamped_radius(rect, radius);
    const QImage deep = backdrop ? backdrop->deep() : QImage();
    const QSize surface = shadow_surface(rect, deep, backdrop != nullptr);
    const double ratio = _shadow_ratio(painter);
    const int w = std::max(1, nearest_even(surface.width() * ratio));
    const int h = std::max(1, nearest_even(surface.height() * ratio));
    // The shadow follows only the deep image, the rectangle and the ratio,
    // so a surface painted again draws the shadow it made before.
    const GlassLayerKey key{deep.cacheKey(), rect, r, backdrop ? SHADOW_LAYER : PLAIN_SHADOW_LAYER};
    _draw_glass_layer(
        painter, key, QRectF(0, 0, w / ratio, h / ratio),
        [&](QPainter &p) {
            QImage mask = shadow_mask(rect, r, ratio, QSize(w, h), surface, deep);
            // Drawn in one call so the caller's painter keeps every setting
            // it had.
            mask.setDevicePixelRatio(ratio);
            p.drawImage(QPointF(0, 0), mask);
        },
        CallerClip::kept);
}

void _depth(QPainter &painter, const QRectF &rect, double radius, bool within_clip)
{
    const QPainterPath path = _rounded(rect, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(path, within_clip && painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.setBrush(Qt::NoBrush);

    // Only the inner half of each stroke shows inside the clip; the bands
    // overlap, so the lower edge darkens towards the outline.
    struct Band
    {
        double width;
        int alpha_base;
    };
    for (const Band band : {Band{16, 9}, Band{10, 11}, Band{5, 13}}) {
        QLinearGradient shade(rect.topLeft(), rect.bottomLeft());
        shade.setColorAt(0.0, white(static_cast<int>(band.alpha_base * 0.35)));
        shade.setColorAt(0.45, QColor(0, 0, 0, 0));
        shade.setColorAt(1.0, QColor(0, 0, 0, static_cast<int>(band.alpha_base * 2.2)));
        painter.setPen(QPen(QBrush(shade), band.width));
        painter.drawPath(path);
    }

    QLinearGradient rim(rect.topLeft(), rect.bottomLeft());
    rim.setColorAt(0.0, white(0));
    rim.setColorAt(0.62, white(0));
    rim.setColorAt(1.0, white(48));
    painter.setPen(QPen(QBrush(rim), 1.2));
    painter.drawPath(_rounded(rect.adjusted(2.4, 2.4, -2.4, -2.4), std::max(1.0, radius - 2.4)));
    painter.restore();
}

namespace {

// The glints and specks, kept as layers: one a corner when the corners lie
// apart, which keeps the layers small on a large panel, else one for all.
void paint_lights(QPainter &painter, const QRectF &rect, double r, bool four_corners)
{
    const std::vector<CornerLight> lights = corner_lights(rect, r, four_corners);
    const double reach = glint_reach(r);
    if (!corners_apart(lights, reach)) {
        // The thin glints' clip reaches 2 px past the outline; their
        // antialiasing one more.
        _draw_glass_layer(painter, {0, rect, r, four_corners ? FOUR_CORNER_GLINTS : GLINTS},
                          rect.adjusted(-4, -4, 4, 4),
                          [&](QPainter &p) { paint_glints_and_specks(p, rect, r, lights); });
        return;
    }
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const std::vector<CornerLight> one = {lights[i]};
        _draw_glass_layer(painter, {0, rect, r, CORNER_GLINT + static_cast<int>(i)},
                          QRectF(reach_square(lights[i].corner.point, reach)),
                          [&](QPainter &p) { paint_glints_and_specks(p, rect, r, one); });
    }
}

} // namespace

void paint_liquid_glass(QPainter &painter, const QRectF &rect, double radius, const Backdrop *backdrop,
                        bool four_corners)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double r = clamped_radius(rect, radius);
    const QPainterPath glass = _rounded(rect, r);

    // The body is the only part that follows what lies behind: the small
    // recoloured image, stretched with smooth filtering, is the whole of
    // the blur. The veil, sheen, shade and rim inside the edge follow the
    // rectangle alone; they are kept in the body's layer, over the opaque
    // body as they are painted over it, which spares stroking the long
    // outline of a wide bar three more times on every frame and lands the
    // same pixels. Without a backdrop they are a layer of their own.
    const bool over_backdrop = backdrop != nullptr;
    const QImage body = over_backdrop ? backdrop->body(rect).first : QImage();
    _draw_glass_layer(painter, {body.cacheKey(), rect, r, over_backdrop ? BODY_LAYER : PLAIN_OVER_BODY_LAYER},
                      rect.adjusted(-1, -1, 1, 1), [&](QPainter &p) {
                          if (over_backdrop) {
                              p.save();
                              p.setClipPath(glass);
                              p.drawImage(rect, body);
                              p.restore();
                          }
                          paint_glass_over_body(p, rect, r, over_backdrop);
                          p.setClipRegion(well_inside(rect, r));
                          _depth(p, rect, r, true);
                      });
    // The depth is kept in the layer only well inside the outline. Pixels
    // the outline crosses lie over the shadow, partly covered: there a kept
    // layer would blend in steps of its own, so the depth's edge and the
    // edge line are painted over what is there.
    painter.save();
    painter.setClipRegion(QRegion(rect.toAlignedRect().adjusted(-1, -1, 1, 1)) - well_inside(rect, r));
    _depth(painter, rect, r, true);
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    paint_glass_edge(painter, rect, r);
    painter.restore();
    paint_lights(painter, rect, r, four_corners);
    painter.restore();
}

void paint_glass_pill(QPainter &painter, const QRectF &rect, const std::optional<QString> &accent, bool strong)
{
    const QPainterPath pill = _rounded(rect, 8.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    if (accent && !accent->isEmpty()) {
        // A colour Qt cannot read gets no glow rather than a black one.
        QColor glow(*accent);
        if (glow.isValid()) {
            glow.setAlpha(110);
            QColor faded = glow;
            faded.setAlpha(0);
            QRadialGradient halo(rect.center(), rect.width() * 0.62);
            halo.setColorAt(0.0, glow);
            halo.setColorAt(1.0, faded);
            painter.fillPath(pill, halo);
        }
    }
    painter.fillPath(pill, white(strong ? 46 : 30));

    QLinearGradient sheen(rect.topLeft(), rect.bottomLeft());
    sheen.setColorAt(0.0, white(40));
    sheen.setColorAt(0.5, white(0));
    painter.fillPath(pill, sheen);

    QRadialGradient rim(rect.topLeft(), rect.width() * 0.9);
    rim.setColorAt(0.0, white(95));
    rim.setColorAt(1.0, white(22));
    painter.setPen(QPen(QBrush(rim), 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(pill);
    painter.restore();

    _depth(painter, rect, 8.0);
}

} // namespace kestrune::ui
