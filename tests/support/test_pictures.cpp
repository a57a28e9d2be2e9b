/*
 * Builds test pictures in memory and measures how far two pictures or colours lie apart. Noisy
 * pixels pass through Qt's image writer into a byte array, and the PNG helpers then pad that array
 * or overwrite header fields in place. The noise has a fixed seed, so a given size has the same
 * pixels in each run.
 */
#include "support/test_pictures.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kestrune::test {
namespace {

QImage noisy_image(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // The shift drops the low eight bits, which repeat soonest in a generator of this
            // kind, and leaves 24 for red, green and blue.
            image.setPixel(x, y, 0xff000000u | (state >> 8));
        }
    }
    return image;
}

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBigEndian(QByteArray &bytes, int offset, quint32 value)
{
    // Highest byte first, as PNG stores numbers: 258 becomes 0, 0, 1, 2.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (24 - 8 * i)) & 0xff);
}

} // namespace

QByteArray png_bytes(int width, int height, qint64 exact_size)
{
    QByteArray bytes = encode(noisy_image(width, height), "PNG");
    if (exact_size > 0) {
        if (bytes.size() > exact_size)
            std::abort();
        bytes.append(QByteArray(exact_size - bytes.size(), '\0'));
    }
    return bytes;
}

QByteArray jpeg_bytes(int width, int height)
{
    return encode(noisy_image(width, height), "JPG");
}

QByteArray png_declaring(quint32 width, quint32 height)
{
    QByteArray bytes = png_bytes(7, 7);
    // Signature (8), chunk length (4), "IHDR" (4), then width and height;
    // the chunk's checksum follows its 13 data bytes.
    putBigEndian(bytes, 16, width);
    putBigEndian(bytes, 20, height);
    // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12. It must
    // come after both size writes, or a decoder that checks it would reject the header before
    // acting on the claimed size.
    putBigEndian(bytes, 29, crc32(bytes.mid(12, 17)));
    return bytes;
}

QByteArray solid_favicon_png(int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    image.setText(QStringLiteral("Comment"), QString(200, u'x'));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage filled(int w, int h, const QColor &colour, QImage::Format format)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

int largest_channel_difference(const QImage &a, const QImage &b)
{
    // A real channel difference ends at 255, so 256 exceeds any tolerance a test can sensibly
    // allow.
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

double wcag_contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &colour) {
        const auto channel = [](double value) {
            value /= 255.0;
            return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The larger luminance goes on top, so argument order does not matter. White on black gives
    // 1.05 / 0.05 = 21, and the added 0.05 keeps the divisor above zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace kestrune::test
