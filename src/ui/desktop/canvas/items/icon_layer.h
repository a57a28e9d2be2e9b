#pragma once

// The icons' layer of the canvas: which of its icons are selected, and the
// rubber band that a left press on the empty canvas starts. The selection
// lives with the items of the icon pool's list, by item id, so an item
// without a widget can be selected too; the widgets show it. The layer
// only drives it. The band has three states: idle, pressed (a press on the
// empty canvas that has not moved far enough yet) and banding (the band
// shows and decides the selection on every move, over the items' places).
// The canvas keeps the mouse handlers, which also reveal and put away the
// dock, and hands the band its part of each event.

#include "base/models.h"

#include <QList>
#include <QPoint>

class QRubberBand;
class QWidget;

namespace kestrune::ui::desktop {

class DraggableDesktopIcon;
class IconPool;

class CanvasIconLayer
{
public:
    // `icons` holds the canvas's items and their widgets; both must outlive
    // the layer. The band is made as a hidden child of `canvas`.
    CanvasIconLayer(QWidget &canvas, IconPool &icons);
    CanvasIconLayer(const CanvasIconLayer &) = delete;
    CanvasIconLayer &operator=(const CanvasIconLayer &) = delete;

    // The widgets of the selected items that have one.
    QList<DraggableDesktopIcon *> selected_icons() const;
    // Every selected item, with a widget or without.
    QList<core::DesktopItem> selected_items() const;
    void deselect_all(DraggableDesktopIcon *except_icon);
    void select_all();
    // An icon's own click changed its selection.
    void note_selected(const DraggableDesktopIcon &icon);

    QRubberBand *band() const { return m_band; }
    // A left press on the empty canvas: a plain one clears the selection
    // first, one with Control or Shift adds to it.
    void press_band(const QPoint &at, Qt::KeyboardModifiers modifiers);
    // A move with the left button held.
    void drag_band(const QPoint &to, Qt::KeyboardModifiers modifiers);
    void cancel_band();

private:
    QWidget &m_canvas;
    IconPool &m_icons;
    QRubberBand *m_band;
    bool m_banding = false;
    bool m_drag_started = false;
    bool m_press_active = false;
    QPoint m_origin;
};

} // namespace kestrune::ui::desktop
