#pragma once

// The About window's painted backdrop: a deep navy gradient, a cyan and a
// violet bloom, and two translucent wave bands with a crest line. Fixed
// colours that do not follow the theme; every layer scales with the size
// except the 20 px by which the waves run past both sides.

class QPainter;
class QSizeF;

namespace kestrune::ui {

// Paints the backdrop over the rectangle (0, 0, size). The base layer is
// opaque, so nothing behind it shows. The painter's state is as before.
//
// Blending the layers costs a few milliseconds a frame, most of it in the
// gradients, so the picture is rendered once for a size and pixel ratio
// and kept (one picture for the program, replaced when either changes);
// a paint then copies it pixel for pixel. A painter that would not copy
// pixel for pixel (a fractional size or ratio, a shift by part of a pixel,
// rotation, opacity, another composition mode) gets the layers painted
// anew, so the picture never depends on which way it was made.
void paint_about_background(QPainter &painter, const QSizeF &size);

// Paints every layer anew, keeping nothing: what the kept picture is made
// of.
void render_about_background(QPainter &painter, const QSizeF &size);

} // namespace kestrune::ui
