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
void paint_about_background(QPainter &painter, const QSizeF &size);

} // namespace kestrune::ui
