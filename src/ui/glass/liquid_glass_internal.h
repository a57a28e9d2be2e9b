#pragma once

// The building blocks of the glass painters and of window glass, kept out of
// the module header because only the glass itself and its tests use them.

#include <utility>

class QImage;
class QObject;
class QPainter;
class QPainterPath;
class QRectF;

namespace kestrune::ui {

// The rounded outline every glass painter fills, strokes or clips with: one
// radius for both axes; Qt caps each axis at half the side on its own.
QPainterPath _rounded(const QRectF &rect, double radius);

// The part of a closed outline that lies in or near `box`, as open pieces
// that follow the outline exactly there: whole curves that come within
// half a pixel of the box, lines cut at its sides. Stroked and clipped to
// well inside `box`, it paints what stroking the whole outline paints.
// Any other path, and an outline wholly kept, comes back unchanged.
QPainterPath _outline_within(const QPainterPath &outline, const QRectF &box);

// The depth of a glass pane: light along the top, darker bands along the
// bottom edge and a thin light rim inside the lower edge, clipped to the
// outline (and, `within_clip`, to the painter's own clip as well). Leaves
// pen, brush, clip and hints as it found them.
void _depth(QPainter &painter, const QRectF &rect, double radius, bool within_clip = false);

// The device pixel ratio the shadow is made at: the painter's device ratio,
// never below 1.0, and 1.0 when there is no device or it cannot be read.
double _shadow_ratio(const QPainter &painter);

// The shrink factors of the shadow's two blur steps (first applied twice,
// second once) at device pixel ratio `ratio`.
std::pair<int, int> _shadow_blur_steps(double ratio);

// Whether window glass is wanted: exactly while the active theme is the
// liquid glass.
bool _glass_wanted();

// The one event filter that serves every window hooked for window glass;
// null until the first window is hooked.
QObject *_window_glass_hook();

} // namespace kestrune::ui
