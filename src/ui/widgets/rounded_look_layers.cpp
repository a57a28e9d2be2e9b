#include "ui/widgets/rounded_look_layers.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QSet>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kestrune::ui {

namespace {

// A border as it is kept: its colour and width on a shape of one size.
struct BorderKey
{
    int width = 0;
    int height = 0;
    int scale = 1;
    double inset = 0.0;
    double radius = 0.0;
    quint64 colour = 0;
    double pen_width = 0.0;

    bool operator==(const BorderKey &) const = default;
};

size_t qHash(const BorderKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.width, key.height, key.scale, key.inset, key.radius, key.colour, key.pen_width);
}

// The borders of the windows open at once, with room to spare; the picture
// of a 700 x 200 panel's border costs about 550 kB.
constexpr int kBorderStoreKilobytes = 8 * 1024;
// Borders seen, or kept at another size; forgotten wholesale when full.
constexpr qsizetype kBordersNoted = 256;

QCache<BorderKey, QImage> &border_store()
{
    static QCache<BorderKey, QImage> store(kBorderStoreKilobytes);
    return store;
}

QSet<BorderKey> &borders_seen_once()
{
    static QSet<BorderKey> seen;
    return seen;
}

// The size each border was last kept at, by its key with no size.
QHash<BorderKey, QSize> &border_kept_sizes()
{
    static QHash<BorderKey, QSize> sizes;
    return sizes;
}

void note_seen(const BorderKey &key)
{
    QSet<BorderKey> &seen = borders_seen_once();
    if (seen.size() >= kBordersNoted)
        seen.clear();
    seen.insert(key);
}

void note_kept_size(const BorderKey &any_size, const QSize &size)
{
    QHash<BorderKey, QSize> &sizes = border_kept_sizes();
    if (sizes.size() >= kBordersNoted && !sizes.contains(any_size))
        sizes.clear();
    sizes.insert(any_size, size);
}

QRectF look_shape(const RoundedLook &look)
{
    return QRectF(QPointF(0, 0), QSizeF(look.size)).adjusted(look.inset, look.inset, -look.inset, -look.inset);
}

void draw_look_path(QPainter &painter, const RoundedLook &look, const QPen &pen, const QBrush &brush)
{
    painter.setPen(pen);
    painter.setBrush(brush);
    painter.drawRoundedRect(look_shape(look), look.radius, look.radius, Qt::AbsoluteSize);
}

QPen border_pen(const RoundedLook &look)
{
    return QPen(*look.border, look.border_width);
}

// The whole-number device scale under which a picture of the border lands
// pixel for pixel, or nothing when it would be resampled or shifted.
std::optional<int> whole_pixel_scale(const QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return std::nullopt;
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxScale || transform.m11() != transform.m22())
        return std::nullopt;
    if (transform.m11() != 1.0 && transform.m11() != 2.0)
        return std::nullopt;
    if (transform.dx() != std::floor(transform.dx()) || transform.dy() != std::floor(transform.dy()))
        return std::nullopt;
    return static_cast<int>(transform.m11());
}

QImage border_picture(const RoundedLook &look, int scale)
{
    QImage picture(look.size * scale, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    draw_look_path(painter, look, border_pen(look), QBrush(Qt::NoBrush));
    painter.end();
    return picture;
}

// The side of the square at each corner that holds the whole arc of the
// border with its anti-aliasing, at most half the shorter side.
int corner_side(const RoundedLook &look)
{
    const int side = static_cast<int>(std::ceil(look.inset + look.radius + look.border_width)) + 1;
    return std::min(side, std::min(look.size.width(), look.size.height()) / 2);
}

// Qt's thin-line stroker blends a pixel where two segments of the outline
// meet twice, and twice over the panel rounds otherwise than once over a
// picture of both: the corners, where the arcs meet the sides, are stroked
// as ever. The sides between them are covered once and come from the
// picture.
void draw_border_picture(QPainter &painter, const RoundedLook &look, int scale, const QImage &picture)
{
    const int w = look.size.width();
    const int h = look.size.height();
    const int k = corner_side(look);
    const auto put = [&](const QRect &strip) {
        if (!strip.isEmpty())
            painter.drawImage(QRectF(strip), picture, QRectF(strip.topLeft() * scale, strip.size() * scale));
    };
    put(QRect(k, 0, w - 2 * k, k));
    put(QRect(0, k, k, h - 2 * k));
    put(QRect(w - k, k, k, h - 2 * k));
    put(QRect(k, h - k, w - 2 * k, k));
    painter.setPen(border_pen(look));
    painter.setBrush(Qt::NoBrush);
    for (const QRect &corner : {QRect(0, 0, k, k), QRect(w - k, 0, k, k), QRect(0, h - k, k, k), QRect(w - k, h - k, k, k)}) {
        painter.save();
        painter.setClipRect(corner, Qt::IntersectClip);
        painter.drawRoundedRect(look_shape(look), look.radius, look.radius, Qt::AbsoluteSize);
        painter.restore();
    }
}

} // namespace

void paint_rounded_look(QPainter &painter, const RoundedLook &look)
{
    if (look.size.isEmpty() || (!look.fill && !look.border))
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    // Filled first and stroked over it, as drawRoundedRect does. A fill is
    // not handed to the pool and costs no more as a path than as a picture.
    if (look.fill)
        draw_look_path(painter, look, QPen(Qt::NoPen), QBrush(*look.fill));
    if (!look.border)
        return;
    const std::optional<int> scale = whole_pixel_scale(painter);
    if (!scale) {
        draw_look_path(painter, look, border_pen(look), QBrush(Qt::NoBrush));
        return;
    }
    const BorderKey key{look.size.width(), look.size.height(), *scale,         look.inset,
                        look.radius,       look.border->rgba64(), look.border_width};
    QCache<BorderKey, QImage> &store = border_store();
    if (const QImage *picture = store.object(key)) {
        draw_border_picture(painter, look, *scale, *picture);
        return;
    }
    // A border kept at another size is being resized, or shared by widgets
    // of several sizes: a size gets its picture when it comes again, so a
    // resize, which paints each size once, keeps none.
    BorderKey any_size = key;
    any_size.width = any_size.height = 0;
    const auto kept = border_kept_sizes().constFind(any_size);
    QSet<BorderKey> &seen = borders_seen_once();
    if (kept != border_kept_sizes().cend() && *kept != look.size && !seen.contains(key)) {
        note_seen(key);
        draw_look_path(painter, look, border_pen(look), QBrush(Qt::NoBrush));
        return;
    }
    seen.remove(key);
    auto picture = std::make_unique<QImage>(border_picture(look, *scale));
    const int kilobytes = static_cast<int>(std::max<qsizetype>(1, picture->sizeInBytes() / 1024));
    draw_border_picture(painter, look, *scale, *picture);
    if (kilobytes <= store.maxCost()) {
        store.insert(key, picture.release(), kilobytes);
        note_kept_size(any_size, look.size);
    }
}

void _clear_rounded_look_layers()
{
    border_store().clear();
    borders_seen_once().clear();
    border_kept_sizes().clear();
}

int _rounded_look_layers_kept()
{
    return static_cast<int>(border_store().count());
}

} // namespace kestrune::ui
