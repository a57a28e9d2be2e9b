/*
 * Sees the events of the whole application between arm and disarm, and ends the dock's drag when a
 * release goes elsewhere or the dock is hidden. start_drag arms it; end_drag disarms it through
 * stop_drag_watch, also when the filter itself called end_drag.
 */
#include "ui/desktop/dock/dock_drag_watch.h"

#include "base/entry_guard.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/shared/dock_log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

namespace kestrune::ui {

DragReleaseWatch::DragReleaseWatch(KestruneDock *dock)
    : QObject(dock)
    , m_dock(dock)
{
}

void DragReleaseWatch::arm()
{
    if (m_armed || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_armed = true;
}

void DragReleaseWatch::disarm()
{
    if (!m_armed)
        return;
    m_armed = false;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool DragReleaseWatch::belongs_to_dock(QObject *watched) const
{
    // The native window receives mouse events before Qt hands them to a widget; without this test
    // an ordinary release would count as lost.
    if (watched == m_dock->windowHandle())
        return true;
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    return widget == m_dock || m_dock->isAncestorOf(widget);
}

bool DragReleaseWatch::eventFilter(QObject *watched, QEvent *event)
{
    // The dock's own release ends the drag the ordinary way.
    const bool lost = (event->type() == QEvent::MouseButtonRelease && !belongs_to_dock(watched))
                      || (event->type() == QEvent::Hide && watched == m_dock);
    if (lost && m_dock->_is_dragging())
        core::guarded(lcDock(), "DragReleaseWatch::eventFilter", [this] { m_dock->end_drag(); });
    // Nothing is swallowed: each event still reaches its receiver.
    return false;
}

} // namespace kestrune::ui
