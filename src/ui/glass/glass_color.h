#pragma once

// The colour work of the glass: how bright a small image is, resizing it,
// and recolouring it pixel by pixel into light glass, dark glass or the
// deep tone its shadow is painted from. All of it runs through QImage and
// QColor so the 8-bit results follow Qt's own HSV and RGB conversions.
// Pure functions, no state; they are meant for images a few dozen pixels
// on a side.

#include <QColor>
#include <QImage>

#include <functional>

namespace kestrune::ui {

// Knee of the dark value curve, and its slope above the knee.
inline constexpr double _DARK_KNEE = 0.4;
inline constexpr double _DARK_ABOVE_KNEE = 0.22;

// Takes (hue, saturation, value), each 0..1 as QColor's HSV floats give
// them (hue never negative here), and gives the colour for that pixel.
using GlassColorFn = std::function<QColor(double hh, double s, double v)>;

// The BT.601 luma (0..1) of the image's mean colour; 0.0 for a null image,
// which has no colour to measure.
double _luminance(const QImage &img);

// `img` stretched smoothly to exactly max(1, w) by max(1, h) pixels; a null
// image stays null.
QImage _scaled(const QImage &img, int w, int h);

// A Format_RGB32 copy of `small` in which every pixel is replaced by
// fn(h, s, v) of its own colour; an achromatic pixel is handed hue 0. A null
// image gives a null image.
QImage _recolor(const QImage &small, const GlassColorFn &fn);

// Light glass: saturation raised by a quarter, then every channel moved 38 %
// of the way to white (truncated).
QColor _light_pixel(double hh, double s, double v);

// The value curve of dark glass: v * shade, squeezed to 0.22 of its height
// above the knee.
double _dark_value(double v, double shade = 0.94);

// Dark glass: saturation raised by 35 %, value through the dark curve.
QColor _dark_pixel(double hh, double s, double v);

// The deep, saturated tone shadows are painted from: greys keep 18 % of
// their value, colours up to 52 %.
QColor _shadow_pixel(double h, double s, double v);

} // namespace kestrune::ui
