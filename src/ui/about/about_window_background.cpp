#include "ui/about/about_window_background.h"

#include <QImage>
#include <QLinearGradient>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace kestrune::ui {

namespace {

// The waves start and end this far outside the window whatever its width,
// so their rounded ends never show.
constexpr double kWaveOverhang = 20;

QLinearGradient base_gradient(double h)
{
    QLinearGradient base(QPointF(0, 0), QPointF(0, h));
    base.setStops({{0.0, QColor(0x08, 0x1B, 0x46)}, {0.38, QColor(0x07, 0x11, 0x30)}, {1.0, QColor(0x04, 0x09, 0x1B)}});
    return base;
}

QRadialGradient cyan_bloom(double w, double h)
{
    QRadialGradient bloom(QPointF(0.24 * w, 0.08 * h), 0.62 * w);
    bloom.setStops({{0.0, QColor(14, 165, 233, 108)}, {0.45, QColor(37, 99, 235, 52)}, {1.0, QColor(15, 23, 42, 0)}});
    return bloom;
}

QRadialGradient violet_bloom(double w, double h)
{
    QRadialGradient bloom(QPointF(0.88 * w, 0.28 * h), 0.56 * w);
    bloom.setStops({{0.0, QColor(99, 102, 241, 88)}, {0.55, QColor(67, 56, 202, 34)}, {1.0, QColor(15, 23, 42, 0)}});
    return bloom;
}

// Beyond its radius a bloom pads with its last stop, which is fully
// transparent, so only the square around its circle can change a pixel;
// filling just that square (whole pixels, so no edge is blended) leaves the
// picture as it is and halves the work.
void fill_bloom(QPainter &painter, const QRectF &whole, const QRadialGradient &bloom)
{
    const double r = bloom.radius();
    const QRectF square(bloom.center() - QPointF(r, r), QSizeF(2 * r, 2 * r));
    const QRect reach = square.intersected(whole).toAlignedRect();
    if (!reach.isEmpty())
        painter.fillRect(reach, bloom);
}

// The upper edge of the first band; the crest line traces it alone.
QPainterPath first_crest(double w, double h)
{
    QPainterPath path(QPointF(-kWaveOverhang, 0.22 * h));
    path.cubicTo(QPointF(0.22 * w, 0.08 * h), QPointF(0.55 * w, 0.29 * h), QPointF(w + kWaveOverhang, 0.13 * h));
    return path;
}

QPainterPath first_wave(double w, double h)
{
    QPainterPath path = first_crest(w, h);
    path.lineTo(w + kWaveOverhang, 0.27 * h);
    path.cubicTo(QPointF(0.6 * w, 0.36 * h), QPointF(0.24 * w, 0.19 * h), QPointF(-kWaveOverhang, 0.3 * h));
    path.closeSubpath();
    return path;
}

QPainterPath second_wave(double w, double h)
{
    QPainterPath path(QPointF(-kWaveOverhang, 0.16 * h));
    path.cubicTo(QPointF(0.34 * w, 0.34 * h), QPointF(0.7 * w, 0.11 * h), QPointF(w + kWaveOverhang, 0.23 * h));
    path.lineTo(w + kWaveOverhang, 0.36 * h);
    path.cubicTo(QPointF(0.68 * w, 0.22 * h), QPointF(0.32 * w, 0.42 * h), QPointF(-kWaveOverhang, 0.25 * h));
    path.closeSubpath();
    return path;
}

QLinearGradient first_wave_gradient(double w, double h)
{
    QLinearGradient grad(QPointF(0, 0.1 * h), QPointF(w, 0.28 * h));
    grad.setStops({{0.0, QColor(56, 189, 248, 42)}, {0.45, QColor(37, 99, 235, 30)}, {0.85, QColor(99, 102, 241, 46)},
        {1.0, QColor(59, 130, 246, 0)}});
    return grad;
}

QLinearGradient second_wave_gradient(double w, double h)
{
    QLinearGradient grad(QPointF(0, 0.22 * h), QPointF(w, 0.3 * h));
    grad.setStops({{0.0, QColor(14, 165, 233, 28)}, {0.55, QColor(59, 130, 246, 32)}, {1.0, QColor(139, 92, 246, 36)}});
    return grad;
}

// Every layer, over the rectangle (0, 0, size) and, for the waves, past
// its sides. The painter's state is as before.
void paint_layers(QPainter &painter, const QSizeF &size)
{
    const double w = size.width();
    const double h = size.height();
    const QRectF whole(QPointF(0, 0), size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(whole, base_gradient(h));
    fill_bloom(painter, whole, cyan_bloom(w, h));
    fill_bloom(painter, whole, violet_bloom(w, h));

    painter.setPen(Qt::NoPen);
    painter.setBrush(first_wave_gradient(w, h));
    painter.drawPath(first_wave(w, h));

    painter.setPen(QPen(QColor(125, 211, 252, 54), 1.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(first_crest(w, h));

    painter.setPen(Qt::NoPen);
    painter.setBrush(second_wave_gradient(w, h));
    painter.drawPath(second_wave(w, h));
    painter.restore();
}

bool is_whole(double value)
{
    return std::isfinite(value) && value == std::floor(value);
}

// The pixel ratio at which a kept picture lands on the painter's device
// pixel for pixel, or 0 when it would not: the layers then need painting
// anew to come out the same.
double copy_ratio(const QPainter &painter, const QSizeF &size)
{
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return 0;
    const QTransform device = painter.deviceTransform();
    const double ratio = device.m11();
    if (device.type() > QTransform::TxScale || ratio <= 0 || device.m22() != ratio)
        return 0;
    const bool aligned = is_whole(device.dx()) && is_whole(device.dy()) && is_whole(size.width()) &&
                         is_whole(size.height()) && is_whole(size.width() * ratio) && is_whole(size.height() * ratio);
    return aligned && !size.isEmpty() ? ratio : 0;
}

// The picture at one size and ratio, rendered on first use. Any thread
// may paint an About backdrop into an image, hence the lock.
QImage kept_backdrop(const QSize &size, double ratio)
{
    static QMutex mutex;
    static QSize kept_size;
    static double kept_ratio = 0;
    static QImage kept;
    const QMutexLocker lock(&mutex);
    if (kept.isNull() || kept_size != size || kept_ratio != ratio) {
        QImage image(QSize(qRound(size.width() * ratio), qRound(size.height() * ratio)),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            // The image ends where the backdrop does, so nothing needs
            // clipping to it.
            QPainter painter(&image);
            paint_layers(painter, QSizeF(size));
        }
        // The base covers every pixel opaquely, so the picture needs no
        // alpha: copied as opaque pixels it is a plain copy, not a blend.
        image.reinterpretAsFormat(QImage::Format_RGB32);
        kept = image;
        kept_size = size;
        kept_ratio = ratio;
    }
    return kept;
}

} // namespace

void paint_about_background(QPainter &painter, const QSizeF &size)
{
    const double ratio = copy_ratio(painter, size);
    if (ratio <= 0) {
        render_about_background(painter, size);
        return;
    }
    const QImage picture = kept_backdrop(size.toSize(), ratio);
    painter.save();
    // One source pixel to one device pixel: no filtering either way.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPointF(0, 0), picture);
    painter.restore();
}

void render_about_background(QPainter &painter, const QSizeF &size)
{
    painter.save();
    // The waves run past both sides; what lies beyond the rectangle is not
    // the backdrop's to paint.
    painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    paint_layers(painter, size);
    painter.restore();
}

} // namespace kestrune::ui
