// The canvas's paint: its background is the wallpaper painter's
// (wallpaper_painter.h); the icons and fences are child widgets.

#include "ui/desktop/canvas/canvas.h"

#include "base/entry_guard.h"

#include <QPainter>

using namespace kestrune;

void KestruneCanvas::paintEvent(QPaintEvent *)
{
    ++m_paint_count;
    QPainter painter(this);
    // A failure (a file removed between its tests, a database write while
    // resolving a catalog picture) ends this paint where it happened; the
    // next paint starts afresh.
    core::guarded(lcCanvas(), "wallpaper paint", [&] { m_painter.paint(painter); });
}
