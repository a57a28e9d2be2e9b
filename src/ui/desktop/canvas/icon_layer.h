#pragma once

// The icons' layer of the canvas: which of its icon widgets are selected,
// and the rubber band that a left press on the empty canvas starts. The
// selection lives in the icons (their selected flag); the layer only
// drives it. The band has three states: idle, pressed (a press on the
// empty canvas that has not moved far enough yet) and banding (the band
// shows and decides the selection on every move). The canvas keeps the
// mouse handlers, which also reveal and put away the dock, and hands the
// band its part of each event.

#include <QList>
#include <QPoint>

class QRubberBand;
class QWidget;

namespace kestrune::ui::desktop {

class DraggableDesktopIcon;

class CanvasIconLayer
{
public:
    // `icons` is the canvas's list of icon widgets, read where it is; both
    // must outlive the layer. The band is made as a hidden child of `canvas`.
    CanvasIconLayer(QWidget &canvas, const QList<DraggableDesktopIcon *> &icons);
    CanvasIconLayer(const CanvasIconLayer &) = delete;
    CanvasIconLayer &operator=(const CanvasIconLayer &) = delete;

    QList<DraggableDesktopIcon *> selected_icons() const;
    void deselect_all(DraggableDesktopIcon *except_icon);
    void select_all();

    QRubberBand *band() const { return m_band; }
    // A left press on the empty canvas: a plain one clears the selection
    // first, one with Control or Shift adds to it.
    void press_band(const QPoint &at, Qt::KeyboardModifiers modifiers);
    // A move with the left button held.
    void drag_band(const QPoint &to, Qt::KeyboardModifiers modifiers);
    void cancel_band();

private:
    QWidget &m_canvas;
    const QList<DraggableDesktopIcon *> &m_icons;
    QRubberBand *m_band;
    bool m_banding = false;
    bool m_drag_started = false;
    bool m_press_active = false;
    QPoint m_origin;
};

} // namespace kestrune::ui::desktop
