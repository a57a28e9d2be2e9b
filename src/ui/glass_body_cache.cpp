#include "ui/glass_body_cache.h"

#include "ui/liquid_glass_internal.h"

#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <cmath>
#include <deque>

namespace kestrune::ui {

namespace {

// Four bodies cover a dock and the menus shown over it; each is at most a
// few megabytes at device size.
constexpr std::size_t KEPT = 4;

struct Key
{
    qint64 body = 0;
    QRectF rect;
    double radius = 0.0;
    QTransform placed; // the device transform less its whole-pixel offset
    double ratio = 1.0;

    bool operator==(const Key &other) const
    {
        return body == other.body && rect == other.rect && radius == other.radius && placed == other.placed
               && ratio == other.ratio;
    }
};

struct Prepared
{
    Key key;
    QImage image; // device pixels, ratio 1
};

// Painting happens on the GUI thread, but nothing stops a test or an export
// from painting glass elsewhere; the lock keeps the list whole.
QMutex &kept_lock()
{
    static QMutex lock;
    return lock;
}

std::deque<Prepared> &kept()
{
    static std::deque<Prepared> prepared;
    return prepared;
}

// The prepared image for `key`, taken out of the list; null if none.
QImage take(const Key &key)
{
    QMutexLocker lock(&kept_lock());
    auto &list = kept();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->key == key) {
            QImage image = it->image;
            list.erase(it);
            return image;
        }
    }
    return {};
}

// Puts `image` first in the list, dropping the one used longest ago when
// the list is full.
void keep(const Key &key, const QImage &image)
{
    QMutexLocker lock(&kept_lock());
    auto &list = kept();
    list.push_front({key, image});
    while (list.size() > KEPT)
        list.pop_back();
}

void draw_directly(QPainter &painter, const QRectF &rect, double radius, const QImage &body)
{
    painter.save();
    painter.setClipPath(_rounded(rect, radius));
    painter.drawImage(rect, body);
    painter.restore();
}

// The body drawn through the outline onto transparent pixels: with the
// clip's coverage c this holds c times the stretched body, which drawn one
// to one over the surface gives what drawing through the clip gives.
QImage prepare(const Key &key, const QImage &body, QSize size, double ratio)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(key.placed);
    painter.setClipPath(_rounded(key.rect, key.radius));
    painter.drawImage(key.rect, body);
    painter.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

void _draw_glass_body(QPainter &painter, const QRectF &rect, double radius, const QImage &body)
{
    // Only Qt's raster engine is known to land the prepared image one to
    // one, and only plain blending lets coverage fold into the image; any
    // other engine, mode or transform gets the stretch itself.
    const QTransform device = painter.deviceTransform();
    const QPaintEngine *engine = painter.paintEngine();
    if (device.type() > QTransform::TxScale || body.isNull() || !engine || engine->type() != QPaintEngine::Raster
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        draw_directly(painter, rect, radius, body);
        return;
    }
    // Whole device pixels of offset only move the result; the fraction and
    // the scale change the pixels, so they belong to the key.
    const QRectF on_device = device.mapRect(rect);
    const QPoint origin(static_cast<int>(std::floor(on_device.left())) - 1,
                        static_cast<int>(std::floor(on_device.top())) - 1);
    // With the world transform reset, the painter still scales by the
    // device's pixel ratio; the prepared image carries the same ratio so
    // that it lands one to one.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const Key key{body.cacheKey(), rect, radius, device * QTransform::fromTranslate(-origin.x(), -origin.y()), ratio};
    const QSize size(static_cast<int>(std::ceil(on_device.right())) - origin.x() + 2,
                     static_cast<int>(std::ceil(on_device.bottom())) - origin.y() + 2);

    QImage image = take(key);
    if (image.isNull())
        image = prepare(key, body, size, ratio);
    keep(key, image);

    // Drawn in device pixels, where the prepared image sits one to one.
    painter.save();
    painter.setClipping(false);
    painter.resetTransform();
    painter.drawImage(QPointF(origin.x() / ratio, origin.y() / ratio), image);
    painter.restore();
}

int _kept_glass_bodies()
{
    QMutexLocker lock(&kept_lock());
    return static_cast<int>(kept().size());
}

} // namespace kestrune::ui
