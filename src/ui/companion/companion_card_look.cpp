/*
 * Turns one hidden styled card into cached layers of pixels and layout rectangles. For a
 * background, the sample is rendered into a paint device whose engine records each fill and stroke
 * with its painter state; the strokes are then replayed onto transparent images, sorted into
 * layers by overlap and kept per size, hover state and pixel ratio. Layout queries go to the same
 * sample, so the calls share its icon, name and hover attributes, and each sets what it depends on
 * before reading or rendering.
 */
#include "ui/companion/companion_card_look.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <functional>

namespace kestrune::ui {

namespace {

// Side of the square card in logical pixels. The sample's fixed size and the size the recording
// device reports both come from it, so the two agree.
constexpr int kCardLookSize = 110;

// Written for QFrame, so the rules also reach the card's labels (frames
// too); the name label's own rule takes the border and fill off again.
const QString &card_look_sheet()
{
    static const QString sheet = QStringLiteral(
        "QFrame { background-color: rgba(30, 30, 42, 0.75); border: 1px solid rgba(255, 255, 255, 0.12); "
        "border-radius: 8px; }\n"
        "QFrame:hover { background-color: rgba(45, 45, 65, 0.95); border: 1px solid #3B82F6; }");
    return sheet;
}

// One fill or stroke of a sample's painting, with the painter state it had.
using CardStroke = std::function<void(QPainter &)>;

// Keeps the fills and strokes a widget paints; pixmaps and text are left
// out, as each card draws its own icon and name.
class CardStrokeEngine final : public QPaintEngine
{
public:
    // Claiming all features has QPainter pass transforms, brushes and paths on as they are rather
    // than emulate them first, so they can be replayed at another pixel ratio.
    CardStrokeEngine()
        : QPaintEngine(AllFeatures)
    {
    }

    std::vector<CardStroke> strokes;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState &state) override
    {
        // Only the parts flagged dirty are read; the others keep the value of an earlier update,
        // so the members together hold the current state.
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyTransform)
            m_transform = state.transform();
        if (dirty & DirtyClipRegion) {
            m_clipped = state.clipOperation() != Qt::NoClip;
            m_clip = state.clipRegion();
        }
        if (dirty & DirtyHints)
            m_hints = state.renderHints();
        if (dirty & DirtyPen)
            m_pen = state.pen();
        if (dirty & DirtyBrush)
            m_brush = state.brush();
    }

    void drawPath(const QPainterPath &path) override
    {
        // The path is captured by value, as the stroke is replayed after the render that passed it
        // has returned.
        keep([path](QPainter &painter) { painter.drawPath(path); });
    }
    void drawRects(const QRectF *rects, int count) override
    {
        // One stroke per rectangle, so that overlapping rectangles of a single call can still be
        // put into different layers.
        for (int i = 0; i < count; ++i)
            keep([rect = rects[i]](QPainter &painter) { painter.drawRect(rect); });
    }
    void drawRects(const QRect *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            keep([rect = rects[i]](QPainter &painter) { painter.drawRect(rect); });
    }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        QPolygonF polygon(points, points + count);
        keep([polygon, mode](QPainter &painter) {
            // A polyline stays open and unfilled; the other modes close the shape, and only
            // winding mode changes the fill rule from odd-even.
            if (mode == PolylineMode)
                painter.drawPolyline(polygon);
            else
                painter.drawPolygon(polygon, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        });
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTextItem(const QPointF &, const QTextItem &) override {}

private:
    void keep(std::function<void(QPainter &)> draw)
    {
        // Copies the whole state into the stroke, so it can be replayed alone, on a fresh painter,
        // whatever was painted before it.
        strokes.push_back([draw = std::move(draw), transform = m_transform, clipped = m_clipped, clip = m_clip,
                           hints = m_hints, pen = m_pen, brush = m_brush](QPainter &painter) {
            // The transform goes first, because setClipRegion reads the region in the painter's
            // current coordinates.
            painter.setTransform(transform);
            if (clipped)
                painter.setClipRegion(clip);
            else
                painter.setClipping(false);
            // Switching hints on leaves others untouched, so the complement is switched off as
            // well; together the two calls give exactly the recorded hints.
            painter.setRenderHints(hints, true);
            painter.setRenderHints(~hints, false);
            painter.setPen(pen);
            painter.setBrush(brush);
            draw(painter);
        });
    }

    QTransform m_transform;
    bool m_clipped = false;
    QRegion m_clip;
    QPainter::RenderHints m_hints;
    QPen m_pen;
    QBrush m_brush;
};

class CardStrokeDevice final : public QPaintDevice
{
public:
    QPaintEngine *paintEngine() const override { return &m_engine; }
    std::vector<CardStroke> &strokes() { return m_engine.strokes; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return kCardLookSize;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        // A ratio of 1 keeps scaling out of the recorded transforms; the image a stroke is
        // replayed on brings its own ratio.
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    // Mutable because paintEngine() is const yet has to hand out an engine that can be written to.
    mutable CardStrokeEngine m_engine;
};

QImage blank_card_image(const QSize &size, qreal ratio)
{
    // Rounded up so that a fractional edge still has a pixel: 110 at a ratio of 1.25 gives 137.5,
    // hence 138. Transparent premultiplied pixels are zero, which is how the functions below tell
    // untouched pixels from painted ones.
    QImage image(qCeil(size.width() * ratio), qCeil(size.height() * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// The device pixels a stroke painted, as the rectangle around them.
QRect painted_bounds(const QImage &image)
{
    // Stays null if nothing was painted; its intersection with other bounds is then empty, so such
    // a stroke never counts as overlapping.
    QRect bounds;
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (line[x])
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// `within` must lie inside both images, as the scan lines are indexed without a check; the
// intersection of their painted bounds does.
bool share_a_pixel(const QImage &a, const QImage &b, const QRect &within)
{
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const auto *left = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *right = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = within.left(); x <= within.right(); ++x) {
            if (left[x] && right[x])
                return true;
        }
    }
    return false;
}

// Each stroke goes into the first pixmap after every earlier stroke it
// shares a pixel with; strokes that share none may share a pixmap, as each
// of their pixels is painted once either way.
std::vector<QPixmap> layered(const std::vector<CardStroke> &strokes, const QSize &size, qreal ratio)
{
    std::vector<QImage> alone;
    std::vector<QRect> bounds;
    alone.reserve(strokes.size());
    for (const CardStroke &stroke : strokes) {
        QImage image = blank_card_image(size, ratio);
        {
            // Scoped so that painting has ended before the image is scanned and moved.
            QPainter painter(&image);
            stroke(painter);
        }
        bounds.push_back(painted_bounds(image));
        alone.push_back(std::move(image));
    }
    // A stroke's depth is one more than the deepest earlier stroke it touches, or 0 if it touches
    // none. With a fill, an outline over its edge and a third stroke apart from both, the depths
    // are 0, 1 and 0, which makes two layers.
    std::vector<int> depth(strokes.size(), 0);
    std::vector<QImage> layers;
    for (size_t k = 0; k < strokes.size(); ++k) {
        for (size_t j = 0; j < k; ++j) {
            const QRect both = bounds[j] & bounds[k];
            // The bounds are a cheap first test; the pixels decide, since an outline's bounds also
            // take in the middle it leaves empty.
            if (!both.isEmpty() && share_a_pixel(alone[j], alone[k], both))
                depth[k] = std::max(depth[k], depth[j] + 1);
        }
        while (layers.size() <= static_cast<size_t>(depth[k]))
            layers.push_back(blank_card_image(size, ratio));
        QPainter painter(&layers[depth[k]]);
        strokes[k](painter);
    }
    std::vector<QPixmap> pixmaps;
    for (const QImage &layer : layers)
        pixmaps.push_back(QPixmap::fromImage(layer));
    return pixmaps;
}

} // namespace

// The sample card: the same frame, labels, style sheets and layout a card
// had when it was made of widgets, inside parents whose sheets cascade onto
// it as the row's and the grid's do. Never shown.
struct CompanionCardLook::Sample
{
    // Members are initialised in this order, each serving as parent to those below it. Only `row`
    // owns: deleting it deletes the rest, so the plain pointers must not be deleted.
    std::unique_ptr<QWidget> row = std::make_unique<QWidget>();
    QWidget *grid = new QWidget(row.get());
    QFrame *card = new QFrame(grid);
    QLabel *icon = new QLabel(card);
    QLabel *name = new QLabel(card);

    Sample()
    {
        row->setStyleSheet(QStringLiteral("background: transparent;"));
        grid->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        card->setFixedSize(kCardLookSize, kCardLookSize);
        card->setStyleSheet(card_look_sheet());
        auto *layout = new QVBoxLayout(card);
        layout->setContentsMargins(6, 8, 6, 6);
        layout->setSpacing(4);
        layout->setAlignment(Qt::AlignCenter);
        icon->setAlignment(Qt::AlignCenter);
        layout->addWidget(icon);
        name->setTextFormat(Qt::PlainText);
        name->setWordWrap(true);
        name->setAlignment(Qt::AlignCenter);
        name->setStyleSheet(QStringLiteral(
            "color: #FFFFFF; font-size: 11px; font-weight: 500; background: transparent; border: none;"));
        layout->addWidget(name);
        // Showing a widget would polish it, but these are never shown; without this the name's
        // font could be read before its style sheet had been applied.
        row->ensurePolished();
        grid->ensurePolished();
        card->ensurePolished();
        icon->ensurePolished();
        name->ensurePolished();
    }
};

CompanionCardLook::CompanionCardLook()
    : m_sample(std::make_unique<Sample>())
{
}

// Defined here, where Sample is complete, as unique_ptr needs the full type to delete it.
CompanionCardLook::~CompanionCardLook() = default;

CompanionCardParts CompanionCardLook::parts(const QPixmap &icon, const QString &name)
{
    Sample &sample = *m_sample;
    sample.icon->setPixmap(icon);
    sample.name->setText(name);
    QLayout *layout = sample.card->layout();
    // Done by hand because a layout otherwise waits for an event. Invalidating drops the cached
    // size hints of the previous entry, and makes the layout place the icon again even if
    // icon_frame_background() has resized it since.
    layout->invalidate();
    layout->activate();
    const QRect frame = sample.icon->geometry();
    // contentsRect() is in the label's own coordinates, so it is moved by the label's position to
    // get card coordinates.
    return {frame, sample.icon->contentsRect().translated(frame.topLeft()),
            sample.name->contentsRect().translated(sample.name->pos())};
}

const std::vector<QPixmap> &CompanionCardLook::card_background(bool hovered, qreal ratio)
{
    Sample &sample = *m_sample;
    return cached(m_card_backgrounds, {sample.card->size(), hovered, ratio}, [&] {
        // The style takes its hover state from this attribute, so no real pointer is needed. It is
        // cleared after rendering, so the next recording starts without hover.
        sample.card->setAttribute(Qt::WA_UnderMouse, hovered);
        CardStrokeDevice device;
        // Empty render flags leave out the children and the window background, so only the card's
        // own body and outline are recorded.
        sample.card->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
        sample.card->setAttribute(Qt::WA_UnderMouse, false);
        return layered(device.strokes(), sample.card->size(), ratio);
    });
}

const std::vector<QPixmap> &CompanionCardLook::icon_frame_background(const QSize &size, bool hovered, qreal ratio)
{
    Sample &sample = *m_sample;
    return cached(m_icon_frame_backgrounds, {size, hovered, ratio}, [&] {
        // Under the pointer the card is too, as when the frame was a child.
        sample.card->setAttribute(Qt::WA_UnderMouse, hovered);
        sample.icon->setAttribute(Qt::WA_UnderMouse, hovered);
        // The icon still has the size of the last entry laid out; the frame has to be recorded at
        // the size asked for.
        sample.icon->resize(size);
        CardStrokeDevice device;
        sample.icon->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
        sample.card->setAttribute(Qt::WA_UnderMouse, false);
        sample.icon->setAttribute(Qt::WA_UnderMouse, false);
        return layered(device.strokes(), size, ratio);
    });
}

// `make` runs only when no entry has the key. The returned reference holds until a later miss adds
// to the same list, as growing the vector may move its entries; the other list does not affect it.
const std::vector<QPixmap> &CompanionCardLook::cached(std::vector<Background> &backgrounds, const BackgroundKey &key,
                                                      const std::function<std::vector<QPixmap>()> &make)
{
    for (const Background &background : backgrounds) {
        if (background.key == key)
            return background.layers;
    }
    backgrounds.push_back({key, make()});
    return backgrounds.back().layers;
}

const QFont &CompanionCardLook::name_font() const
{
    // The font with the label's style sheet applied. The reference belongs to the sample's label,
    // so it must not outlive this object.
    return m_sample->name->font();
}

const QPalette &CompanionCardLook::name_palette() const
{
    return m_sample->name->palette();
}

} // namespace kestrune::ui
