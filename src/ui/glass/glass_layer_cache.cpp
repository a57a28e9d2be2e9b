#include "ui/glass/glass_layer_cache.h"

#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <deque>

namespace kestrune::ui {

namespace {

// Up to six layers a surface (shadow, body, four corners): twelve cover a
// dock and a menu shown over it; the largest are a few megabytes at device
// size.
constexpr std::size_t KEPT = 12;

using Key = GlassLayerPlacement;

struct Prepared
{
    Key key;
    QImage image; // device pixels, with the device's pixel ratio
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

QImage prepare(const Key &key, QSize size, const QPainter &like, const std::function<void(QPainter &)> &paint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(like.renderHints());
    painter.setTransform(key.placed);
    paint(painter);
    painter.end();
    image.setDevicePixelRatio(key.ratio);
    return image;
}

void paint_directly(QPainter &painter, const std::function<void(QPainter &)> &paint, CallerClip clip)
{
    painter.save();
    if (clip == CallerClip::off)
        painter.setClipping(false);
    paint(painter);
    painter.restore();
}

// Where a layer's prepared image comes from and goes back to.
struct LayerStore
{
    std::function<QImage(const Key &)> take;
    std::function<void(const Key &, const QImage &)> keep;
};

void draw_layer(QPainter &painter, const GlassLayerKey &what, const QRectF &bounds,
                const std::function<void(QPainter &)> &paint, CallerClip clip, const LayerStore &store)
{
    // Only Qt's raster engine is known to land the prepared image one to
    // one, and only plain blending at full opacity lets the layer's strokes
    // fold into one image; anything else is painted as it comes.
    const QTransform device = painter.deviceTransform();
    const QPaintEngine *engine = painter.paintEngine();
    if (device.type() > QTransform::TxScale || !engine || engine->type() != QPaintEngine::Raster
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() < 1.0) {
        paint_directly(painter, paint, clip);
        return;
    }
    // Whole device pixels of offset only move the layer; the fraction and
    // the scale change its pixels, so they belong to the key.
    const QRectF on_device = device.mapRect(bounds);
    const QPoint origin(static_cast<int>(std::floor(on_device.left())) - 1,
                        static_cast<int>(std::floor(on_device.top())) - 1);
    const QSize size(static_cast<int>(std::ceil(on_device.right())) - origin.x() + 2,
                     static_cast<int>(std::ceil(on_device.bottom())) - origin.y() + 2);
    // The prepared image carries the device's pixel ratio so that it lands
    // one to one.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const Key key{what, device * QTransform::fromTranslate(-origin.x(), -origin.y()), ratio};

    // With the world transform reset, a painter still scales by the
    // device's pixel ratio and may still move by an offset of its own (a
    // widget painted into its window's backing store); the prepared image
    // is placed through what is left.
    painter.save();
    if (clip == CallerClip::off)
        painter.setClipping(false);
    painter.resetTransform();
    const QTransform base = painter.deviceTransform();
    if (base.type() > QTransform::TxScale || base.m11() != ratio || base.m22() != ratio) {
        painter.restore();
        paint_directly(painter, paint, clip);
        return;
    }
    QImage image = store.take(key);
    if (image.isNull())
        image = prepare(key, size, painter, paint);
    store.keep(key, image);
    painter.drawImage(base.inverted().map(QPointF(origin)), image);
    painter.restore();
}

} // namespace

void _draw_glass_layer(QPainter &painter, const GlassLayerKey &what, const QRectF &bounds,
                       const std::function<void(QPainter &)> &paint, CallerClip clip)
{
    draw_layer(painter, what, bounds, paint, clip, {take, keep});
}

void OwnGlassLayer::draw(QPainter &painter, const GlassLayerKey &key, const QRectF &bounds,
                         const std::function<void(QPainter &)> &paint, CallerClip clip)
{
    const LayerStore own{[this](const Key &wanted) { return wanted == m_placement ? m_image : QImage(); },
                         [this](const Key &placed, const QImage &image) {
                             m_placement = placed;
                             m_image = image;
                         }};
    draw_layer(painter, key, bounds, paint, clip, own);
}

void OwnGlassLayer::clear()
{
    m_placement = {};
    m_image = QImage();
}

int _kept_glass_layers()
{
    QMutexLocker lock(&kept_lock());
    return static_cast<int>(kept().size());
}

} // namespace kestrune::ui
