// Selection of desktop icons: clicks, select-all and the rubber band.

#include "ui/desktop/canvas.h"

#include "ui/desktop/desktop_icon.h"

#include <QMouseEvent>
#include <QRubberBand>

#include <algorithm>

using namespace kestrune;

namespace {

// Keeps the selected state in the icons themselves, so finding the selection means scanning the
// icon list. A left press on bare canvas arms the rubber band, a long enough move shows it and
// selects what it touches, and the release disarms it. Three flags and the press point carry the
// gesture between these events.
constexpr int kRubberThreshold = 4; // Manhattan length before a press becomes a band

} // namespace

QList<KestruneCanvas::DraggableDesktopIcon *> KestruneCanvas::get_selected_icons() const
{
    QList<DraggableDesktopIcon *> selected;
    for (DraggableDesktopIcon *icon : m_icon_widgets) {
        if (icon->_is_selected())
            selected << icon;
    }
    return selected;
}

void KestruneCanvas::deselect_all_icons(DraggableDesktopIcon *except_icon)
{
    for (DraggableDesktopIcon *icon : m_icon_widgets) {
        if (icon != except_icon)
            icon->set_selected(false);
    }
}

void KestruneCanvas::select_all_icons()
{
    for (DraggableDesktopIcon *icon : m_icon_widgets)
        icon->set_selected(true);
}

void KestruneCanvas::_cancel_rubber_band()
{
    m_is_rubber_banding = false;
    m_rubber_drag_started = false;
    m_rubber_press_active = false;
    m_rubber_band->hide();
}

void KestruneCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !childAt(event->position().toPoint())) {
        // With Ctrl or Shift held, the press leaves the existing selection alone.
        if (!(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
            deselect_all_icons();
        m_rubber_origin = event->position().toPoint();
        m_rubber_press_active = true;
        m_rubber_drag_started = false;
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void KestruneCanvas::mouseMoveEvent(QMouseEvent *event)
{
    // Expanding an auto-hidden dock near the top edge arrives with the
    // dock's auto-hide.
    if (m_rubber_press_active && (event->buttons() & Qt::LeftButton)) {
        const QPoint pos = event->position().toPoint();
        // Moving 2 across and 1 down gives 3 and is still a click; 2 and 2 gives 4 and starts the
        // band. The flag then keeps it going even if the pointer returns to the origin.
        if (!m_rubber_drag_started && (pos - m_rubber_origin).manhattanLength() >= kRubberThreshold) {
            m_rubber_drag_started = true;
            m_is_rubber_banding = true;
            m_rubber_band->show();
        }
        if (m_is_rubber_banding) {
            // Dragging up or left gives a negative size, which a widget's geometry cannot take, so
            // the corners are put in order.
            const QRect band = QRect(m_rubber_origin, pos).normalized();
            m_rubber_band->setGeometry(band);
            // Each move decides every icon afresh, so an icon the band has drawn back from is
            // deselected again.
            for (DraggableDesktopIcon *icon : std::as_const(m_icon_widgets))
                icon->set_selected(band.intersects(icon->geometry()));
        }
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void KestruneCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_rubber_press_active && event->button() == Qt::LeftButton) {
        _cancel_rubber_band();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
