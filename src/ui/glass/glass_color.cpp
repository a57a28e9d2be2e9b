/*
 * Shrinks, measures and recolours images for the glass backdrops. A backdrop shrinks its pixels
 * with _scaled, recolours them through _recolor with a per-pixel function, then enlarges the
 * result with _scaled again. For a body, _luminance of the shrunk image decides between the light
 * and the dark tone.
 */
#include "ui/glass/glass_color.h"

#include <algorithm>

namespace kestrune::ui {

double _luminance(const QImage &img)
{
    if (img.isNull())
        return 0.0;
    // Qt's smooth shrink averages the area, so the one pixel left holds the
    // mean colour of the whole image.
    const QRgb mean = img.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixel(0, 0);
    return (0.299 * qRed(mean) + 0.587 * qGreen(mean) + 0.114 * qBlue(mean)) / 255.0;
}

QImage _scaled(const QImage &img, int w, int h)
{
    if (img.isNull())
        return {};
    // QImage::scaled gives a null image for a zero side, so sides are raised to 1.
    return img.scaled(std::max(1, w), std::max(1, h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage _recolor(const QImage &small, const GlassColorFn &fn)
{
    QImage out = small.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            float h = 0;
            float s = 0;
            float v = 0;
            QColor::fromRgb(out.pixel(x, y)).getHsvF(&h, &s, &v);
            // Grey, black and white report hue -1, which fromHsvF refuses.
            out.setPixelColor(x, y, fn(std::max(double(h), 0.0), s, v));
        }
    }
    return out;
}

QColor _light_pixel(double hh, double s, double v)
{
    // The cap keeps saturation in fromHsvF's range: 0.9 * 1.25 would be 1.125.
    const QColor c = QColor::fromHsvF(float(hh), float(std::min(1.0, s * 1.25)), float(v));
    // Truncated, never rounded up: 254 stays 254.
    const auto whiten = [](int x) { return int(x + (255 - x) * 0.38); };
    return QColor(whiten(c.red()), whiten(c.green()), whiten(c.blue()));
}

double _dark_value(double v, double shade)
{
    const double x = v * shade;
    if (x <= _DARK_KNEE)
        return x;
    // Continuous at the knee, so gradients show no step; v = 1 at shade 0.94 gives 0.4 + 0.54 *
    // 0.22, about 0.52.
    return _DARK_KNEE + (x - _DARK_KNEE) * _DARK_ABOVE_KNEE;
}

QColor _dark_pixel(double hh, double s, double v)
{
    return QColor::fromHsvF(float(hh), float(std::min(1.0, s * 1.35)), float(_dark_value(v)));
}

QColor _shadow_pixel(double h, double s, double v)
{
    // The factor grows with saturation up to 0.25, then stays: s = 0.125 gives 0.35.
    const double k = 0.18 + 0.34 * std::min(1.0, s / 0.25);
    return QColor::fromHsvF(float(h), float(std::min(1.0, s * 1.7)), float(v * k));
}

} // namespace kestrune::ui
