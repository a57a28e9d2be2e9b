// The canvas window's own events, each handed to the part that answers it
// (desktop_states.h, window_fit.h, canvas_lifecycle.h, canvas_drops.h), and
// the dock's calls about the desktop's state.

#include "ui/desktop/canvas/canvas.h"

#include "base/entry_guard.h"
#include "ui/desktop/canvas/shared/canvas_lifecycle.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/dock/dock.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHideEvent>
#include <QResizeEvent>
#include <QShowEvent>

using namespace kestrune;

void KestruneCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    core::guarded(lcCanvas(), "canvas resize", [this] {
        // The painted wallpaper was scaled to the old size; the next paint
        // scales it again.
        m_painter.forget_picture();
        // A resize during construction comes before the dock and the toast.
        if (m_dock)
            m_dock->reposition_in_parent();
        if (ui::desktop::KestruneToast *toast = m_toasts.widget(); toast && toast->isVisible())
            toast->reposition();
        m_reload.refit_icons_to_area();
    });
}

void KestruneCanvas::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange)
        m_states->on_window_state_change();
    QWidget::changeEvent(event);
}

void KestruneCanvas::hideEvent(QHideEvent *event)
{
    m_states->on_hide(*event);
    QWidget::hideEvent(event);
}

void KestruneCanvas::showEvent(QShowEvent *event)
{
    m_states->on_show();
    QWidget::showEvent(event);
    m_states->after_show();
}

bool KestruneCanvas::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    m_states->on_native_event(eventType, message);
    return QWidget::nativeEvent(eventType, message, result);
}

bool KestruneCanvas::close()
{
    // The close event runs the sequence a second time; that one finds
    // everything stopped already.
    m_lifecycle->stop_background_services();
    return QWidget::close();
}

void KestruneCanvas::closeEvent(QCloseEvent *event)
{
    m_lifecycle->stop_background_services();
    QWidget::closeEvent(event);
    event->accept();
}

// The canvas's own drag and drop events come here.
void KestruneCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    m_drops.drag_enter(event);
}

void KestruneCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    m_drops.drag_move(event);
}

void KestruneCanvas::dropEvent(QDropEvent *event)
{
    m_drops.drop(event);
}

void KestruneCanvas::switch_to_virtual_desktop(std::optional<qint64> target_workspace_id)
{
    m_states->switch_to_virtual_desktop(target_workspace_id);
}

void KestruneCanvas::switch_to_native_desktop()
{
    m_states->switch_to_native_desktop();
}

void KestruneCanvas::_on_wind_hotkey_detected()
{
    m_states->on_wind_hotkey_detected();
}

void KestruneCanvas::restart_application()
{
    m_lifecycle->restart_application();
}

int KestruneCanvas::_icon_area_height() const
{
    return m_window_fit->icon_area_height();
}
