#pragma once

// The glass body image as it lands on the device: stretched over the
// glass rectangle with smooth filtering and cut to the rounded outline,
// kept for the last few bodies shown. A shown menu or dock paints the same
// body at the same place on every frame, and the smooth stretch is then
// the largest part of the frame; drawing the kept result one to one paints
// the same pixels.

#include <QPointF>

class QImage;
class QPainter;
class QRectF;

namespace kestrune::ui {

// Draws `body` stretched over `rect` and clipped to the rounded outline of
// radius `radius`, ignoring any clip of the painter, exactly as
// drawImage(rect, body) through that outline as clip would. Uses a kept
// device-size copy when the painter's device transform is a scale with a
// translation; otherwise draws directly. Leaves the painter as it found it.
void _draw_glass_body(QPainter &painter, const QRectF &rect, double radius, const QImage &body);

// How many prepared bodies are kept, for tests.
int _kept_glass_bodies();

} // namespace kestrune::ui
