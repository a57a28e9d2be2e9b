// Widgets the bar lets go of while a menu or drag of the dock runs its own
// event loop.

#include "ui/desktop/dock/dock.h"

namespace kestrune::ui {

DockNestedLoop::DockNestedLoop(KestruneDock *dock)
    : m_dock(dock)
{
    if (m_dock)
        m_dock->_enter_nested_loop();
}

DockNestedLoop::~DockNestedLoop()
{
    if (m_dock)
        m_dock->_leave_nested_loop();
}

void KestruneDock::_retire_bar_widget(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    if (m_nested_loops > 0) {
        m_retired_widgets.emplace_back(widget);
        return;
    }
    widget->deleteLater();
}

void KestruneDock::_leave_nested_loop()
{
    if (m_nested_loops > 0)
        --m_nested_loops;
    if (m_nested_loops > 0)
        return;
    // Back in the loop that started the menu or drag: a deferred delete now
    // waits until the handler that opened it has returned.
    auto retired = std::move(m_retired_widgets);
    m_retired_widgets.clear();
    for (const QPointer<QWidget> &widget : retired) {
        if (widget)
            widget->deleteLater();
    }
}

} // namespace kestrune::ui
