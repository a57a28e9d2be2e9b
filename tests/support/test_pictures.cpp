#include "support/test_pictures.h"

#include <QBuffer>
#include <QImage>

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

} // namespace kestrune::test
