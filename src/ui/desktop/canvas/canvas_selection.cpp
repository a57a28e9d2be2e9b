// The canvas's mouse handlers: a left press on the empty canvas starts the
// icon layer's rubber band (icon_layer.h), and the same handlers reveal an
// auto-hiding dock at the top edge and put it away on a press elsewhere.

#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/canvas/items/icon_pool.h"

#include "base/entry_guard.h"
#include "ui/desktop/dock/dock.h"

#include <QMouseEvent>
#include <QRubberBand>

using namespace kestrune;

namespace {

// A pointer this close to the top of the canvas brings back a collapsed dock.
constexpr int kDockRevealEdge = 16;

} // namespace

QList<KestruneCanvas::DraggableDesktopIcon *> KestruneCanvas::get_selected_icons() const
{
    return m_icon_layer.selected_icons();
}

QList<KestruneCanvas::DesktopItem> KestruneCanvas::get_selected_items() const
{
    return m_icon_layer.selected_items();
}

KestruneCanvas::DraggableDesktopIcon *KestruneCanvas::single_selected_icon()
{
    if (m_icons.selected_count() != 1)
        return nullptr;
    if (const QList<qint64> ids = m_icons.selected_ids(); !ids.isEmpty())
        return m_icons.take_for(ids.constFirst());
    // A widget of no listed item answers for itself.
    return get_selected_icons().value(0);
}

void KestruneCanvas::_cancel_rubber_band()
{
    m_icon_layer.cancel_band();
}

void KestruneCanvas::mousePressEvent(QMouseEvent *event)
{
    core::guarded(lcCanvas(), "KestruneCanvas::mousePressEvent", [&] {
        // The dock may have lost its level above the canvas to the click
        // that raised the canvas.
        if (m_dock && !m_dock->is_always_on_top())
            m_states->link_dock_owner(true);
        setFocus(Qt::MouseFocusReason);
        const QPoint p = event->position().toPoint();

        // A press that an icon, a fence or the toast passed on to us (a
        // right press on an icon) is theirs: it ends a band but neither
        // clears the selection nor puts the dock away.
        QWidget *child = childAt(p);
        if (child && child != m_icon_layer.band()) {
            _cancel_rubber_band();
            return;
        }

        // The dock's rectangle is in screen pixels; the canvas need not
        // start at the screen's corner.
        if (m_dock && m_dock->is_auto_hide_enabled() && !m_dock->is_collapsed()
            && !m_dock->geometry().contains(mapToGlobal(p)))
            m_dock->collapse_dock();

        if (event->button() == Qt::LeftButton)
            m_icon_layer.press_band(p, event->modifiers());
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

        if (event->buttons() & Qt::LeftButton)
            m_icon_layer.drag_band(p, event->modifiers());
    });
    QWidget::mouseMoveEvent(event);
}

void KestruneCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    // The selection the band built stays.
    core::guarded(lcCanvas(), "KestruneCanvas::mouseReleaseEvent", [&] { _cancel_rubber_band(); });
    QWidget::mouseReleaseEvent(event);
}
