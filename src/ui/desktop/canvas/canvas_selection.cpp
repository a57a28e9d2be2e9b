// Selection of desktop icons: select-all, clearing, and the rubber band that
// a left press on the empty canvas starts. The same mouse handlers reveal an
// auto-hiding dock at the top edge and put it away on a press elsewhere.
//
// The selection lives in the icons (their selected flag); the canvas only
// drives it. The band has three states: idle, pressed (a press on the empty
// canvas that has not moved far enough yet) and banding (the band shows and
// decides the selection on every move).

#include "ui/desktop/canvas/canvas.h"

#include "base/entry_guard.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/dock/dock.h"

#include <QMouseEvent>
#include <QRubberBand>

#include <algorithm>

using namespace kestrune;

namespace {

// Manhattan length the pointer must travel from the press before a band
// shows; shorter moves are a plain click.
constexpr int kRubberThreshold = 4;
// Repainted around the band's last place when it goes, so no trace of its
// rim is left behind.
constexpr int kBandRepaintMargin = 4;
// A pointer this close to the top of the canvas brings back a collapsed dock.
constexpr int kDockRevealEdge = 16;

// The band between the press point and the pointer, both corners inside
// whichever way it was drawn. (QRect::normalized() would not do: for a
// rectangle drawn up or to the left it moves both edges one pixel inwards,
// so a band drawn backwards would miss icons the same band drawn forwards
// touches.)
QRect band_between(const QPoint &a, const QPoint &b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

bool additive(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ControlModifier | Qt::ShiftModifier);
}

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
    // Icons not selected are left alone: no restyle for them.
    for (DraggableDesktopIcon *icon : m_icon_widgets) {
        if (icon != except_icon && icon->_is_selected())
            icon->set_selected(false);
    }
}

void KestruneCanvas::select_all_icons()
{
    // Hidden icons too: the selection is that of the workspace's list.
    for (DraggableDesktopIcon *icon : m_icon_widgets)
        icon->set_selected(true);
}

void KestruneCanvas::raise_toast_if_visible()
{
    if (m_toast && m_toast->isVisible())
        m_toast->raise();
}

void KestruneCanvas::_cancel_rubber_band()
{
    m_rubber_press_active = false;
    m_is_rubber_banding = false;
    m_rubber_drag_started = false;
    // Shown, even while the canvas itself is hidden: the band must not come
    // back with the canvas.
    if (m_rubber_band->isHidden())
        return;
    const QRect last = m_rubber_band->geometry().adjusted(-kBandRepaintMargin, -kBandRepaintMargin,
                                                           kBandRepaintMargin, kBandRepaintMargin);
    m_rubber_band->hide();
    m_rubber_band->setGeometry(QRect(0, 0, 0, 0));
    // Only the band's former area: a full repaint of the wallpaper would
    // cost a frame for nothing.
    update(last);
}

void KestruneCanvas::mousePressEvent(QMouseEvent *event)
{
    core::guarded(lcCanvas(), "KestruneCanvas::mousePressEvent", [&] {
        // The dock may have lost its level above the canvas to the click
        // that raised the canvas.
        if (m_dock && !m_dock->is_always_on_top())
            _link_dock_owner(true);
        setFocus(Qt::MouseFocusReason);
        const QPoint p = event->position().toPoint();

        // A press that an icon, a fence or the toast passed on to us (a
        // right press on an icon) is theirs: it ends a band but neither
        // clears the selection nor puts the dock away.
        QWidget *child = childAt(p);
        if (child && child != m_rubber_band) {
            _cancel_rubber_band();
            return;
        }

        // The dock's rectangle is in screen pixels; the canvas need not
        // start at the screen's corner.
        if (m_dock && m_dock->is_auto_hide_enabled() && !m_dock->is_collapsed()
            && !m_dock->geometry().contains(mapToGlobal(p)))
            m_dock->collapse_dock();

        if (event->button() != Qt::LeftButton)
            return;
        if (!additive(event->modifiers()))
            deselect_all_icons();
        m_rubber_origin = p;
        m_rubber_press_active = true;
        m_rubber_drag_started = false;
        m_is_rubber_banding = false;
    });
    QWidget::mousePressEvent(event);
}

void KestruneCanvas::mouseMoveEvent(QMouseEvent *event)
{
    core::guarded(lcCanvas(), "KestruneCanvas::mouseMoveEvent", [&] {
        const QPoint p = event->position().toPoint();

        // Mouse tracking is on, so this runs with no button held as well;
        // expanding a dock that is not collapsed does nothing.
        if (m_dock && m_dock->is_auto_hide_enabled() && p.y() <= kDockRevealEdge)
            m_dock->expand_dock();

        if (!(event->buttons() & Qt::LeftButton) || !m_rubber_press_active)
            return;
        if (!m_rubber_drag_started && (p - m_rubber_origin).manhattanLength() >= kRubberThreshold) {
            m_rubber_drag_started = true;
            m_is_rubber_banding = true;
            m_rubber_band->setGeometry(QRect(m_rubber_origin, QSize(0, 0)));
            m_rubber_band->show();
        }
        if (!m_is_rubber_banding)
            return;
        const QRect band = band_between(m_rubber_origin, p);
        m_rubber_band->setGeometry(band);
        // Read on every move, so Control pressed during the drag changes
        // the rule from the next move on.
        const bool keep_others = additive(event->modifiers());
        for (DraggableDesktopIcon *icon : std::as_const(m_icon_widgets)) {
            if (band.intersects(icon->geometry()))
                icon->set_selected(true);
            else if (!keep_others)
                icon->set_selected(false);
        }
    });
    QWidget::mouseMoveEvent(event);
}

void KestruneCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    // The selection the band built stays.
    core::guarded(lcCanvas(), "KestruneCanvas::mouseReleaseEvent", [&] { _cancel_rubber_band(); });
    QWidget::mouseReleaseEvent(event);
}
