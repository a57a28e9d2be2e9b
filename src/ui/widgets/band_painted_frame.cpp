#include "ui/widgets/band_painted_frame.h"

#include "ui/widgets/short_band_paint.h"

#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <cmath>
#include <cstring>

namespace kestrune::ui {

namespace {

// The rows at a frame's top and bottom that hold rounded corners up to
// 16 px with their border and anti-aliasing. Each is painted as one band:
// the style strokes a corner's arc, and an arc cut where a picture ends
// comes out a level lighter or darker at some pixels.
constexpr int kFrameRimRows = 20;

// The image `painter` paints into, when its pixels can be read and written
// there directly: a raster image of 32-bit pixels, the frame at a whole
// pixel offset (given in `offset`).
QImage *frame_target(QPainter &painter, QPoint &offset)
{
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image)
        return nullptr;
    auto *image = static_cast<QImage *>(engine->paintDevice());
    // A shared image would be copied by the first write, away from the
    // engine painting it.
    if (image->depth() != 32 || image->devicePixelRatio() != 1.0 || !image->isDetached())
        return nullptr;
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxTranslate || device.dx() != std::floor(device.dx())
        || device.dy() != std::floor(device.dy()))
        return nullptr;
    offset = QPoint(static_cast<int>(device.dx()), static_cast<int>(device.dy()));
    return image;
}

// Copies the pixels of `area` (frame coordinates) from one image to
// another; each origin is where the image's top left pixel stands in the
// frame.
void copy_rows(const QImage &from, const QPoint &from_origin, QImage &to, const QPoint &to_origin,
               const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(to.scanLine(y - to_origin.y()) + (area.left() - to_origin.x()) * 4,
                    from.constScanLine(y - from_origin.y()) + (area.left() - from_origin.x()) * 4,
                    static_cast<size_t>(area.width()) * 4);
}

} // namespace

BandPaintedFrame::BandPaintedFrame(QWidget *parent)
    : QFrame(parent)
{
}

bool BandPaintedFrame::event(QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        // Set again since the last change of style, Qt has just painted
        // the background itself.
        if (testAttribute(Qt::WA_StyledBackground))
            take_over_background();
        else if (m_paints_background)
            paint_background(*static_cast<QPaintEvent *>(event));
    }
    const bool handled = QFrame::event(event);
    // The style polishes the frame in its handling of these, and asks there
    // for the background Qt paints.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        take_over_background();
    return handled;
}

void BandPaintedFrame::take_over_background()
{
    if (!testAttribute(Qt::WA_StyledBackground))
        return;
    setAttribute(Qt::WA_StyledBackground, false);
    m_paints_background = true;
}

void BandPaintedFrame::paint_background(const QPaintEvent &event)
{
    // As Qt paints a styled background, on a painter of its own.
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    const auto draw = [&](QPainter &on) { style()->drawPrimitive(QStyle::PE_Widget, &option, &on, this); };
    QPoint offset;
    QImage *target = frame_target(painter, offset);
    // What of the frame lies on the target, in frame coordinates.
    const QRect on_target = target ? rect() & target->rect().translated(-offset) : QRect();
    const QRegion needed = event.region() & on_target;
    if (!target || needed.isEmpty()) {
        draw(painter);
        return;
    }
    painter.end();
    ++m_band_paints;
    const QRect reach(on_target.left(), rect().top(), on_target.width(), height());
    const int most_rows = std::max(kShortBandRows, kFrameRimRows);
    if (m_band.width() != reach.width() || m_band.height() < most_rows || m_band.format() != target->format())
        m_band = QImage(reach.width(), most_rows, target->format());
    const QPoint from_target = -offset;
    for (const QRect &band : short_paint_bands(reach, ShortBands{kFrameRimRows, kShortBandRows, kFrameRimRows},
                                               needed.boundingRect())) {
        const QRect seen = band & on_target;
        if (seen.isEmpty())
            continue;
        // A picture exactly as tall as the band, over the kept buffer.
        QImage picture(m_band.bits(), seen.width(), seen.height(), m_band.bytesPerLine(), m_band.format());
        // A new window's pixels are fresh memory: reading them before
        // writing makes each page fault twice, and on the first paint of a
        // window the size of a screen that costs more than the painting.
        if (m_on_cleared_window)
            picture.fill(Qt::transparent);
        else
            copy_rows(*target, from_target, picture, seen.topLeft(), seen);
        {
            QPainter on_picture(&picture);
            on_picture.translate(-seen.topLeft());
            draw(on_picture);
        }
        for (const QRect &asked : needed & seen)
            copy_rows(picture, seen.topLeft(), *target, from_target, asked);
    }
}

} // namespace kestrune::ui
