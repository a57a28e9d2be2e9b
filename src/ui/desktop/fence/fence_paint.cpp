// The fence's frame: its look at the fence's opacity and drop state, its
// shapes, and the pictures of them kept for the next paint.
//
// Why the kept pictures give the same pixels: the raster engine blends a
// solid shape into a 32-bit surface pixel by pixel as
//     colour' = colour scaled by the shape's coverage of the pixel,
//     result  = colour' + what was there scaled by (1 - alpha of colour'),
// in 8-bit steps. A shape painted on a clear surface leaves exactly colour'
// in each pixel, and drawing that picture blends as
//     result  = picture + what was there scaled by (1 - alpha of picture),
// the same steps on the same numbers. So each shape kept alone and drawn in
// the order the shapes are painted leaves every pixel as painting the
// shapes does; a pixel the shape covers wholly is the colour itself, which
// a plain rectangle fill of that colour blends the same way. The shapes
// are kept for one place on one surface, painted there on a scratch
// surface of that size, so the engine works out the same coordinates,
// clips and coverage for them as for the canvas.

#include "ui/desktop/fence/fence_paint.h"

#include "ui/desktop/fence/fence.h"

#include <QImage>
#include <QList>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kestrune::ui::desktop {

namespace {

// The least fill alpha of a fence that is a drop target, so it stands out
// even at a low opacity.
constexpr int kDropFillAlpha = 214;

// std::nearbyint rounds in the current mode, to nearest with halves to even
// unless someone changed it; the alpha table relies on the halves.
int nearest_even(double value)
{
    return int(std::nearbyint(value));
}

constexpr qreal kFrameRadius = 14.0;
// The band's clip lies this far inside the box, so the band stays inside
// the rim.
constexpr qreal kBandInset = 0.6;
constexpr qreal kBandRadius = 13.4;
// Frames kept with their pictures, and frames seen once at a place (a move
// or resize gesture goes through many places and sizes, each painted
// once: they are noted, not kept).
constexpr int kKeptFrames = 12;
constexpr int kSeenFrames = 8;
// The raster engine hands a fill of more than 95 rows to its thread pool,
// and waking the pool costs more than blending a band of the box's rows on
// this thread; the kept box's inside is filled in bands of this many rows.
constexpr int kFillBandRows = 64;

QRectF box_of(const QSize &size)
{
    return QRectF(1.0, 1.0, size.width() - 2, size.height() - 2);
}

void fill_box(QPainter &painter, const FenceFrameLook &look)
{
    painter.setBrush(look.fill);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(box_of(look.size), kFrameRadius, kFrameRadius);
}

void stroke_box(QPainter &painter, const FenceFrameLook &look)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(look.border);
    painter.drawRoundedRect(box_of(look.size), kFrameRadius, kFrameRadius);
}

void fill_band(QPainter &painter, const FenceFrameLook &look)
{
    // The band follows the box's rounded top and stays inside the border.
    const QRectF box = box_of(look.size);
    QPainterPath inside;
    inside.addRoundedRect(box.adjusted(kBandInset, kBandInset, -kBandInset, -kBandInset), kBandRadius, kBandRadius);
    painter.save();
    painter.setClipPath(inside);
    painter.fillRect(QRectF(1.0, 1.0, box.width(), DesktopFenceWidget::HEADER_HEIGHT - 1), look.header);
    painter.restore();
}

void draw_separator(QPainter &painter, const FenceFrameLook &look)
{
    const int band = DesktopFenceWidget::HEADER_HEIGHT;
    painter.setPen(QPen(QColor(255, 255, 255, 26), 1.0));
    painter.drawLine(QPoint(8, band), QPoint(look.size.width() - 8, band));
}

void draw_grip(QPainter &painter, const FenceFrameLook &look)
{
    const int w = look.size.width();
    const int h = look.size.height();
    painter.setPen(QPen(QColor(148, 163, 184, 150), 1.4));
    painter.drawLine(QPoint(w - 13, h - 5), QPoint(w - 5, h - 13));
    painter.drawLine(QPoint(w - 9, h - 5), QPoint(w - 5, h - 9));
}

// ---- the kept pictures ----------------------------------------------------------

// Where a frame is painted: its look, the whole-pixel offset of its origin
// on the surface and the surface's size. The shapes' pixels follow from
// these alone.
struct FramePlace
{
    FenceFrameLook look;
    QPoint offset;
    QSize surface;

    bool operator==(const FramePlace &other) const
    {
        return look == other.look && offset == other.offset && surface == other.surface;
    }
};

struct FramePart
{
    QPoint at;
    QImage picture;
};

// One shape as kept: an inner box it covers wholly with one colour (filled
// as a rectangle), and the pictures of the rest of it, all in the frame's
// own coordinates.
struct FrameLayer
{
    QRect solid;
    QList<FramePart> parts;
};

struct KeptFrame
{
    FramePlace place;
    QList<FrameLayer> layers;
};

const QRgb *row_of(const QImage &picture, int y)
{
    return reinterpret_cast<const QRgb *>(picture.constScanLine(y));
}

// The part of `area` of `picture` that holds anything, as a picture of its
// own placed `origin` off; nothing when the area is clear.
void keep_part(const QImage &picture, const QRect &area, const QPoint &origin, QList<FramePart> &parts)
{
    int left = area.right() + 1;
    int right = area.left() - 1;
    int top = -1;
    int bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb *row = row_of(picture, y);
        for (int x = area.left(); x <= area.right(); ++x) {
            if (row[x] == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    if (top < 0)
        return;
    const QRect held(QPoint(left, top), QPoint(right, bottom));
    parts.append({held.topLeft() - origin, picture.copy(held)});
}

// The shape painted on the clear `area` of `picture`, as kept. The inner
// box is the run of equal pixels through the area's middle row, grown up
// and down while whole rows of it stay equal; `solid` says whether its
// pixels are the colour a rectangle fill gives (the box's fill) or clear
// (every other shape).
FrameLayer layer_of(const QImage &picture, const QRect &area, const QPoint &origin, bool solid)
{
    FrameLayer layer;
    const QPoint mid = area.center();
    const QRgb *middle = row_of(picture, mid.y());
    const QRgb inner = middle[mid.x()];
    if ((inner == 0) == solid) {
        keep_part(picture, area, origin, layer.parts);
        return layer;
    }
    int left = mid.x();
    int right = mid.x();
    while (left > area.left() && middle[left - 1] == inner)
        --left;
    while (right < area.right() && middle[right + 1] == inner)
        ++right;
    const auto row_is_inner = [&](int y) {
        const QRgb *row = row_of(picture, y);
        return std::all_of(row + left, row + right + 1, [inner](QRgb pixel) { return pixel == inner; });
    };
    int top = mid.y();
    int bottom = mid.y();
    while (top > area.top() && row_is_inner(top - 1))
        --top;
    while (bottom < area.bottom() && row_is_inner(bottom + 1))
        ++bottom;
    if (solid)
        layer.solid = QRect(QPoint(left, top) - origin, QPoint(right, bottom) - origin);
    keep_part(picture, QRect(QPoint(area.left(), area.top()), QPoint(area.right(), top - 1)), origin, layer.parts);
    keep_part(picture, QRect(QPoint(area.left(), bottom + 1), area.bottomRight()), origin, layer.parts);
    keep_part(picture, QRect(QPoint(area.left(), top), QPoint(left - 1, bottom)), origin, layer.parts);
    keep_part(picture, QRect(QPoint(right + 1, top), QPoint(area.right(), bottom)), origin, layer.parts);
    return layer;
}

using PaintShape = void (*)(QPainter &, const FenceFrameLook &);

// The frame's shapes in the order they are painted; the first is the box
// whose inside is one colour.
const PaintShape kShapes[] = {fill_box, stroke_box, fill_band, draw_separator, draw_grip};

KeptFrame keep_frame(const FramePlace &place)
{
    KeptFrame kept;
    kept.place = place;
    // Each shape is painted where it will be drawn: at the same offset on a
    // surface of the same size, so the engine works out every coordinate,
    // clip and coverage as it does on the canvas. Only the frame's own
    // rectangle is cleared and read; the shapes stay inside it.
    QImage scratch(place.surface, QImage::Format_ARGB32_Premultiplied);
    const QRect area = QRect(place.offset, place.look.size).intersected(scratch.rect());
    if (area.isEmpty())
        return kept;
    bool first = true;
    for (const PaintShape paint : kShapes) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::fill_n(reinterpret_cast<QRgb *>(scratch.scanLine(y)) + area.left(), area.width(), QRgb(0));
        QPainter painter(&scratch);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(place.offset);
        paint(painter, place.look);
        painter.end();
        kept.layers << layer_of(scratch, area, place.offset, first);
        first = false;
    }
    return kept;
}

void draw_layer(QPainter &painter, const FrameLayer &layer, const QColor &solid_colour)
{
    for (int y = layer.solid.top(); y <= layer.solid.bottom(); y += kFillBandRows) {
        const int rows = std::min(kFillBandRows, layer.solid.bottom() - y + 1);
        painter.fillRect(QRect(layer.solid.left(), y, layer.solid.width(), rows), solid_colour);
    }
    for (const FramePart &part : layer.parts)
        painter.drawImage(part.at, part.picture);
}

// The frames kept and seen, most recent first. GUI thread only, as painting.
class KeptFrames
{
public:
    static KeptFrames &instance()
    {
        static KeptFrames frames;
        return frames;
    }

    // The kept pictures of the frame at `place`: made on its second paint
    // there, nothing on its first.
    const KeptFrame *at(const FramePlace &place)
    {
        const auto kept = std::find_if(m_kept.begin(), m_kept.end(),
                                       [&place](const KeptFrame &entry) { return entry.place == place; });
        if (kept != m_kept.end()) {
            std::rotate(m_kept.begin(), kept, kept + 1);
            return &m_kept.front();
        }
        const qsizetype seen = m_seen.indexOf(place);
        if (seen < 0) {
            m_seen.prepend(place);
            if (m_seen.size() > kSeenFrames)
                m_seen.removeLast();
            return nullptr;
        }
        m_seen.removeAt(seen);
        m_kept.prepend(keep_frame(place));
        if (m_kept.size() > kKeptFrames)
            m_kept.removeLast();
        return &m_kept.front();
    }

    bool holds(const FenceFrameLook &look) const
    {
        return std::any_of(m_kept.cbegin(), m_kept.cend(),
                           [&look](const KeptFrame &entry) { return entry.place.look == look; });
    }

private:
    QList<KeptFrame> m_kept;
    QList<FramePlace> m_seen;
};

// Where the painter would paint the frame of `look`, when it blends kept
// pictures as it blends the shapes (see the top of this file).
std::optional<FramePlace> place_for(const QPainter &painter, const FenceFrameLook &look)
{
    const QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return std::nullopt;
    const QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return std::nullopt;
    const auto *surface = static_cast<const QImage *>(device);
    if (surface->format() != QImage::Format_RGB32 && surface->format() != QImage::Format_ARGB32_Premultiplied)
        return std::nullopt;
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.hasClipping())
        return std::nullopt;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx()) ||
        transform.dy() != std::floor(transform.dy()))
        return std::nullopt;
    if (look.size.width() <= 2 || look.size.height() <= 2)
        return std::nullopt;
    return FramePlace{look, QPoint(int(transform.dx()), int(transform.dy())), surface->size()};
}

} // namespace

void paint_fence_frame_afresh(QPainter &painter, const FenceFrameLook &look)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(look.fill);
    painter.setPen(look.border);
    painter.drawRoundedRect(box_of(look.size), kFrameRadius, kFrameRadius);
    fill_band(painter, look);
    draw_separator(painter, look);
    draw_grip(painter, look);
}

void paint_fence_frame(QPainter &painter, const FenceFrameLook &look)
{
    const std::optional<FramePlace> place = place_for(painter, look);
    const KeptFrame *kept = place ? KeptFrames::instance().at(*place) : nullptr;
    if (!kept) {
        paint_fence_frame_afresh(painter, look);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    bool first = true;
    for (const FrameLayer &layer : kept->layers) {
        draw_layer(painter, layer, first ? look.fill : QColor());
        first = false;
    }
}

bool fence_frame_look_kept(const FenceFrameLook &look)
{
    return KeptFrames::instance().holds(look);
}

FenceAlphas fence_alphas(int pct)
{
    const int fill = nearest_even(255 * (pct / 100.0));
    return {fill, std::min(248, fill + 24), std::max(32, std::min(80, nearest_even(fill * 0.25)))};
}

void DesktopFenceWidget::paintEvent(QPaintEvent *)
{
    // The whole frame every time; the children paint over it.
    const FenceAlphas alphas = fence_alphas(m_opacity_pct);
    FenceFrameLook look;
    look.size = size();
    look.fill = m_is_drop_hovered ? QColor(24, 38, 68, std::max(alphas.fill, kDropFillAlpha))
                                  : QColor(15, 19, 31, alphas.fill);
    look.border = m_is_drop_hovered ? QPen(QColor(59, 130, 246, 230), 2.0)
                                    : QPen(QColor(255, 255, 255, alphas.border), 1.2);
    look.header = QColor(24, 31, 48, alphas.header);
    QPainter painter(this);
    paint_fence_frame(painter, look);
}

void DesktopFenceWidget::set_drop_hovered(bool hovered)
{
    // Called on every drag move; only a change repaints.
    if (hovered == m_is_drop_hovered)
        return;
    m_is_drop_hovered = hovered;
    update();
}

} // namespace kestrune::ui::desktop
