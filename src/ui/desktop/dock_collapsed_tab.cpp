/*
 * Asks for a repaint when the pointer enters or leaves and hands a press to the m_on_press
 * callback.
 */
#include "ui/desktop/dock_collapsed_tab.h"

#include "core/entry_guard.h"
#include "ui/desktop/dock_log.h"

#include <QMouseEvent>

namespace kestrune::ui {

void DockCollapsedTab::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
}

void DockCollapsedTab::enterEvent(QEnterEvent *event)
{
    update();
    QFrame::enterEvent(event);
}

void DockCollapsedTab::leaveEvent(QEvent *event)
{
    update();
    QFrame::leaveEvent(event);
}

void DockCollapsedTab::mousePressEvent(QMouseEvent *event)
{
    // Accepted with or without a callback, so the press does not travel on to the parent widget.
    event->accept();
    if (m_on_press)
        core::guarded(lcDock(), "DockCollapsedTab press", m_on_press);
}

} // namespace kestrune::ui
