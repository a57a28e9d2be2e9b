// Bringing the canvas back when the system minimises or hides it, and the
// pinning after every show.

#include "ui/desktop/canvas.h"

#include "core/blackbox.h"
#include "core/database.h"
#include "core/engine.h"
#include "core/entry_guard.h"
#include "core/target_sync.h"
#include "core/watcher.h"
#include "platform/mac_window.h"
#include "platform/native/process_launcher.h"
#include "platform/native/x11_window_layer.h"
#include "platform/profile.h"
#include "platform/windows.h"
#include "ui/desktop/canvas_toast.h"
#include "ui/desktop/desktop_icon.h"
#include "ui/desktop/dock.h"
#include "ui/desktop/fence.h"
#include "ui/desktop/file_change_ui.h"
#include "ui/desktop/restart_watchdog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

using namespace kestrune;

void KestruneCanvas::_preserve_virtual_desktop_after_wind()
{
    if (!m_virtual_desktop_active || m_is_minimized_to_tray)
        return;
    if (!(isMinimized() || !isVisible()))
        return;
    core::bb_log(core::BB_WIND, QStringLiteral("Preserving virtual desktop after Win+D (restoring canvas)"));
    setWindowState(windowState() & ~Qt::WindowMinimized);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    showNormal();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    _pin_to_desktop_layer();
    if (m_dock && (m_dock->isMinimized() || !m_dock->isVisible())) {
        m_dock->setWindowState(m_dock->windowState() & ~Qt::WindowMinimized);
        m_dock->show();
    }
    _link_dock_owner(true);
    if (m_dock)
        m_dock->raise();
}

void KestruneCanvas::changeEvent(QEvent *event)
{
    // Bringing the canvas back after the system minimised it arrives with
    // the desktop layer (_restore_canvas_from_minimize).
    QWidget::changeEvent(event);
}

void KestruneCanvas::_restore_canvas_from_minimize()
{
    if (!isMinimized())
        return;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    showNormal();
    _pin_canvas_and_dock();
}

bool KestruneCanvas::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    // The Windows show-desktop and stacking messages arrive with the
    // desktop layer; nothing else is taken here.
    return QWidget::nativeEvent(eventType, message, result);
}

void KestruneCanvas::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
}

void KestruneCanvas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Q_EMIT desktop_visibility_changed(true);
    // Window managers may move a new window after mapping it; pin again once
    // they have settled.
    for (int delay : {0, 1500, 4000})
        QTimer::singleShot(delay, this, core::guard_entry(lcCanvas(), "canvas pin", [this] { _pin_canvas_and_dock(); }));
}
