#pragma once

// What a canvas paints, read back in tests: its whole picture over a
// colour no wallpaper uses, and the wallpaper threads it waits for.

#include "ui/desktop/canvas/canvas.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>

namespace kestrune::test {

// The canvas painted onto an image filled with magenta first, so a pixel
// it leaves unpainted shows.
inline QImage rendered(KestruneCanvas &canvas)
{
    QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    canvas.render(&image);
    return image;
}

// The colour the canvas paints at (5, 5), near its top-left corner.
inline QColor painted_corner(KestruneCanvas &canvas)
{
    return QColor(rendered(canvas).pixel(5, 5));
}

// Lets every wallpaper thread of the canvas end and delivers what they sent.
inline void settle_wallpaper(KestruneCanvas &canvas)
{
    ASSERT_TRUE(canvas.painter().wallpaper().wait_for_threads(20000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace kestrune::test
