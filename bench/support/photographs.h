#pragma once

// Photograph-sized pictures for the benchmarks of the wallpaper grids:
// real JPEGs of a chosen size, each of its own colours, of some 100 kB at
// 1920 x 1080, so that decoding them costs what a photograph costs.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace kestrune::bench {

// A gradient under a few discs, its colours taken from `seed`.
inline QByteArray photograph(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, width, height);
    sky.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 170, 230));
    sky.setColorAt(1, QColor::fromHsv((seed * 47 + 140) % 360, 200, 90));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 6; ++i) {
        painter.setBrush(QColor::fromHsv((seed * 47 + 60 * i) % 360, 120, 250, 160));
        painter.setPen(Qt::NoPen);
        const int r = height / (4 + i);
        painter.drawEllipse(QPoint(width * (i + 1) / 7, height / 2 + (i % 2 ? r : -r)), r, r);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

} // namespace kestrune::bench
