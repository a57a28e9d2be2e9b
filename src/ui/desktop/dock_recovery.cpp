// The dock comes back when the system minimises or hides it behind the
// program's back; a hide the program wants (the tray, the close, a change of
// window flags) stays.

#include "ui/desktop/dock.h"

#include "core/entry_guard.h"
#include "ui/desktop/dock_log.h"

#include <QHideEvent>
#include <QShowEvent>
#include <QTimer>

namespace kestrune::ui {

void KestruneDock::_restore_dock_from_minimize()
{
    if (m_is_minimized_to_tray || m_is_closing)
        return;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    // Coming back must not take the focus from the window the user is in;
    // the attribute gets its earlier value back also when the show fails.
    const bool without_activating = testAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    struct Restore
    {
        KestruneDock *dock;
        bool value;
        ~Restore() { dock->setAttribute(Qt::WA_ShowWithoutActivating, value); }
    } restore{this, without_activating};
    show();
    if (m_is_always_on_top)
        raise();
    reposition_in_parent();
}

void KestruneDock::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}

void KestruneDock::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, core::guard_entry(lcDock(), "dock level after show", [this] { _sync_win32_zorder(); }));
}

void KestruneDock::hideEvent(QHideEvent *event)
{
    if (!m_is_minimized_to_tray && !m_is_closing && !m_suppress_hide_restore) {
        for (const int delay : HIDE_RESTORE_DELAYS_MS)
            QTimer::singleShot(delay, this, core::guard_entry(lcDock(), "dock hide restore",
                                                              [this] { _restore_dock_from_minimize(); }));
    }
    QWidget::hideEvent(event);
}

bool KestruneDock::nativeEvent(const QByteArray &event_type, void *message, qintptr *result)
{
    return QWidget::nativeEvent(event_type, message, result);
}

} // namespace kestrune::ui
