/*
 * Lets a test open a QPainter on a RecordingDevice, paint, and read back a list of PaintOp values.
 * QPainter takes the engine from the device, reports state changes to updateState and then calls a
 * draw function. The engine keeps the latest state in members; record() copies that into a new op
 * and the draw function adds its shape. Ops pile up across painters, since begin and end leave the
 * list alone.
 */
#pragma once

// A paint device that records what a painter draws instead of drawing it:
// each call with the pen, brush, clip and composition mode in force, in
// logical coordinates. The glass painters' tests read their strokes, fills
// and gradients from it.

#include <QBrush>
#include <QGradient>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

#include <vector>

namespace kestrune::test {

// Which fields mean something depends on kind: path is filled for path ops, rect for ellipse,
// rects and image ops and for pixmaps, which count as other. Polygons and text leave both empty.
struct PaintOp
{
    enum class Kind { path, ellipse, image, rects, other };
    Kind kind = Kind::other;
    QPainterPath path;
    QRectF rect;
    QImage image;
    QPen pen;
    QBrush brush;
    bool clipped = false;
    QPainterPath clip;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
};

class RecordingEngine final : public QPaintEngine
{
public:
    // Claiming every feature keeps QPainter from emulating gradients or transforms itself, which
    // is why shapes arrive in logical coordinates and brushes arrive whole.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    std::vector<PaintOp> ops;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    // QPainter flags just what changed since the last call, so an unflagged member must keep its
    // value.
    void updateState(const QPaintEngineState &state) override
    {
        const DirtyFlags flags = state.state();
        if (flags & DirtyPen)
            m_pen = state.pen();
        if (flags & DirtyBrush)
            m_brush = state.brush();
        if (flags & DirtyClipPath) {
            m_clip = state.clipPath();
            m_clipped = state.clipOperation() != Qt::NoClip;
        }
        // A region is turned into a path, so a reader of an op finds its clip in one form.
        if (flags & DirtyClipRegion) {
            m_clip = QPainterPath();
            m_clip.addRegion(state.clipRegion());
            m_clipped = state.clipOperation() != Qt::NoClip;
        }
        // Switching clipping off or on leaves the shape in m_clip alone; read clip together with
        // clipped.
        if (flags & DirtyClipEnabled)
            m_clipped = state.isClipEnabled();
        if (flags & DirtyCompositionMode)
            m_mode = state.compositionMode();
    }

    void drawPath(const QPainterPath &path) override { record(PaintOp::Kind::path).path = path; }
    void drawEllipse(const QRectF &rect) override { record(PaintOp::Kind::ellipse).rect = rect; }
    // One call with three rectangles gives three ops; a count of 0 gives none.
    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            record(PaintOp::Kind::rects).rect = rects[i];
    }
    void drawImage(const QRectF &target, const QImage &image, const QRectF &, Qt::ImageConversionFlags) override
    {
        PaintOp &op = record(PaintOp::Kind::image);
        op.rect = target;
        op.image = image;
    }
    void drawPixmap(const QRectF &target, const QPixmap &, const QRectF &) override
    {
        record(PaintOp::Kind::other).rect = target;
    }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { record(PaintOp::Kind::other); }
    void drawTextItem(const QPointF &, const QTextItem &) override { record(PaintOp::Kind::other); }

private:
    // The reference points into the vector and dies when a later push_back reallocates, so callers
    // fill it in at once.
    PaintOp &record(PaintOp::Kind kind)
    {
        PaintOp op;
        op.kind = kind;
        op.pen = m_pen;
        op.brush = m_brush;
        op.clipped = m_clipped;
        op.clip = m_clip;
        op.mode = m_mode;
        ops.push_back(op);
        return ops.back();
    }

    QPen m_pen;
    QBrush m_brush;
    bool m_clipped = false;
    QPainterPath m_clip;
    QPainter::CompositionMode m_mode = QPainter::CompositionMode_SourceOver;
};

class RecordingDevice final : public QPaintDevice
{
public:
    explicit RecordingDevice(double ratio = 1.0, QSize size = QSize(1000, 1000)) : m_ratio(ratio), m_size(size) {}
    ~RecordingDevice() override = default;

    QPaintEngine *paintEngine() const override { return &m_engine; }
    const std::vector<PaintOp> &ops() const { return m_engine.ops; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
        case PdmHeightMM:
            return 100;
        case PdmNumColors:
            return 0;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        // The plain ratio is cut to a whole number, 1.5 to 1; the scaled one below keeps the
        // fraction, 1.5 * 65536 = 98304.
        case PdmDevicePixelRatio:
            return static_cast<int>(m_ratio);
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(m_ratio * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    double m_ratio;
    QSize m_size;
    // Mutable because paintEngine() is const yet must hand out an engine that can be written to.
    mutable RecordingEngine m_engine;
};

// The stops of a gradient brush or pen, empty for a plain one.
inline QGradientStops stops_of(const QBrush &brush)
{
    return brush.gradient() ? brush.gradient()->stops() : QGradientStops();
}

inline bool is_gradient(const QBrush &brush, QGradient::Type type)
{
    return brush.gradient() && brush.gradient()->type() == type;
}

} // namespace kestrune::test
