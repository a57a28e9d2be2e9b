#pragma once

// Real, decodable pictures of a chosen size for tests of downloads and
// caches.

#include <QByteArray>
#include <QImage>

class QColor;

namespace kestrune::test {

// A PNG of `width` x `height` noisy pixels (noise keeps it from compressing
// to almost nothing). With `exact_size` > 0 the file is padded after its
// end marker to exactly that many bytes; decoders ignore the padding. The
// picture must then fit: the function aborts the test run if it does not.
QByteArray png_bytes(int width, int height, qint64 exact_size = 0);

// A JPEG of the given size.
QByteArray jpeg_bytes(int width, int height);

// A real 7 x 7 PNG whose header claims `width` x `height`: a decoder that
// trusted it would try to allocate the claimed size.
QByteArray png_declaring(quint32 width, quint32 height);

// A PNG of `width` x `height` pixels all of one colour, as a cached
// favicon: a picture without noise compresses to almost nothing, so a text
// chunk pads the file past the favicon cache's 100-byte threshold.
QByteArray solid_favicon_png(int width, int height, const QColor &colour);

// A picture of `w` x `h` pixels all of one colour.
QImage filled(int w, int h, const QColor &colour, QImage::Format format = QImage::Format_RGB32);

// The largest difference in any channel (alpha included) of any pixel of
// two pictures; 256 when their sizes differ.
int largest_channel_difference(const QImage &a, const QImage &b);

// The contrast ratio of two colours as WCAG measures it (1 to 21), from
// their relative luminance; alpha is not looked at.
double wcag_contrast(const QColor &a, const QColor &b);

} // namespace kestrune::test
