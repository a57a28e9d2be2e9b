#pragma once

// The rounded background and border of a widget, drawn as
// QPainter::drawRoundedRect draws them, with the border's sides from a
// picture kept for the look and size. Qt's raster engine hands a thin
// outline of more than about a hundred spans (a panel's sides give one a
// line) to its thread pool and waits for the pool, so the GUI thread sleeps
// through the first paint of a window while other threads of the machine
// run; a window's panels are the same at every opening, and a picture put
// down at a whole-pixel position is copied on the GUI thread instead.
//
// The picture holds exactly the colour-times-coverage the engine blends
// where the outline covers a pixel once, so the window's pixels come out
// as they were; the corners are stroked as before (see the source).

#include <QColor>
#include <QSize>

#include <optional>

class QPainter;

namespace kestrune::ui {

struct RoundedLook
{
    // The painted size in device-independent pixels; the shape is
    // QRectF(0, 0, size) inset on every side by `inset`.
    QSize size;
    double inset = 0.0;
    double radius = 0.0;
    std::optional<QColor> fill;
    std::optional<QColor> border;
    double border_width = 0.0;
};

// Paints `look` at the painter's origin with anti-aliasing. A border gets
// its picture at its first paint, or at its second at one size when it was
// kept at another (a window being resized paints each size once), and only
// where the picture lands on whole device pixels unchanged; elsewhere it is
// stroked as a path.
void paint_rounded_look(QPainter &painter, const RoundedLook &look);

// Drops the kept pictures (tests start from none).
void _clear_rounded_look_layers();
// How many borders are kept as pictures.
int _rounded_look_layers_kept();

} // namespace kestrune::ui
