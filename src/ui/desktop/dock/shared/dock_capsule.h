#pragma once

// The looks of the dock's capsule: a pill over the whole rectangle (both
// radii half its height) in the colours of one dock theme, or the liquid
// glass under the glass theme. The dock's capsule frame and the settings
// window's theme swatches paint through it.

class QPainter;
class QRectF;
class QString;

namespace kestrune::ui {

class Backdrop;

// Leaves the look's antialiasing, brush and pen set on `painter` (the glass
// painter restores the state it found). A key that names no theme paints
// as "ultra_glass". `backdrop` is used by the glass look only.
void paint_dock_capsule(QPainter &painter, const QRectF &rect, const QString &theme_key,
                        const Backdrop *backdrop = nullptr);

} // namespace kestrune::ui
