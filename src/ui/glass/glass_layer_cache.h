#pragma once

// Layers of glass as they land on the device, kept for the last few
// surfaces shown. A shown menu or dock paints the same glass at the same
// place on every frame; the smooth stretch of its body and the many
// antialiased strokes over it are then most of the frame. Each layer is
// painted once onto transparent device pixels and afterwards drawn one to
// one: blending over is associative, so that paints the same pixels (to a
// step of rounding) as painting every stroke over the surface again.

#include <QImage>
#include <QRectF>
#include <QTransform>

#include <functional>

class QPainter;

namespace kestrune::ui {

// What a kept layer depends on besides the device placement.
struct GlassLayerKey
{
    qint64 image = 0; // cache key of the image the layer draws, or 0
    QRectF rect;
    double radius = 0.0;
    int kind = 0; // which layer, with any flags of its painter

    bool operator==(const GlassLayerKey &other) const = default;
};

// What a layer does with the clip of the painter it is drawn with.
enum class CallerClip {
    off,  // the layer paints as if the painter had no clip; it may set its own
    kept, // the layer is one drawing that the painter's clip cuts
};

// Paints what `paint` paints, all of it inside `bounds` (the painter's
// coordinates), as if `paint` were called with `painter`, its clip as
// `clip` says. Uses a kept copy when the painter is a raster painter
// blending over at full opacity with a scale and translation only;
// otherwise calls `paint` directly. Leaves the painter as it found it.
void _draw_glass_layer(QPainter &painter, const GlassLayerKey &key, const QRectF &bounds,
                       const std::function<void(QPainter &)> &paint, CallerClip clip = CallerClip::off);

// How many prepared layers are kept, for tests.
int _kept_glass_layers();

// Where a prepared layer lands: what it shows, the device transform less
// its whole-pixel offset, and the device's pixel ratio.
struct GlassLayerPlacement
{
    GlassLayerKey what;
    QTransform placed;
    double ratio = 1.0;

    bool operator==(const GlassLayerPlacement &other) const = default;
};

// One layer kept by the surface that paints it instead of in the shared
// list: a whole panel that would push the dock's and the menus' layers out
// of it, and that its owner can let go the moment it hides. Draws exactly
// as _draw_glass_layer does. Unlocked: one surface paints from one thread.
class OwnGlassLayer
{
public:
    void draw(QPainter &painter, const GlassLayerKey &key, const QRectF &bounds,
              const std::function<void(QPainter &)> &paint, CallerClip clip = CallerClip::off);
    // Lets the prepared image go; the next draw prepares it again.
    void clear();
    bool held() const { return !m_image.isNull(); }

private:
    GlassLayerPlacement m_placement;
    QImage m_image;
};

} // namespace kestrune::ui
