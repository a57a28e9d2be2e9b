// Bringing the canvas back when the system minimises or hides it while the
// virtual desktop shows, per the setting win_d_behavior; and the report of
// every show and hide through desktop_visibility_changed.

#include "ui/desktop/canvas/canvas.h"

#include "base/blackbox.h"
#include "core/database.h"
#include "base/entry_guard.h"
#include "platform/native/x11_window_layer.h"
#include "ui/desktop/dock/dock.h"

#include <QEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QTimer>

using namespace kestrune;

namespace {

const QString kWinDBehaviorKey = QStringLiteral("win_d_behavior");
const QString kPreserveVirtual = QStringLiteral("preserve_virtual");
const QString kSwitchToNative = QStringLiteral("switch_to_native");

// The system may minimise again right after a restore; look twice more.
constexpr int kPreserveRetryMs[] = {40, 120};
// Window managers may move a new window after mapping it; pin again once
// they have settled.
constexpr int kPinAfterShowMs[] = {0, 1500, 4000};

QString python_bool(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Sets WA_ShowWithoutActivating for its lifetime and puts the earlier
// value back, also when the show in between throws.
class ShowWithoutActivating
{
public:
    explicit ShowWithoutActivating(QWidget *widget)
        : m_widget(widget)
        , m_earlier(widget->testAttribute(Qt::WA_ShowWithoutActivating))
    {
        m_widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
    }
    ~ShowWithoutActivating() { m_widget->setAttribute(Qt::WA_ShowWithoutActivating, m_earlier); }
    ShowWithoutActivating(const ShowWithoutActivating &) = delete;
    ShowWithoutActivating &operator=(const ShowWithoutActivating &) = delete;

private:
    QWidget *m_widget;
    bool m_earlier;
};

} // namespace

void KestruneCanvas::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        core::guarded(lcCanvas(), "canvas window state change", [this] {
            const QString mode = m_db->get_setting(kWinDBehaviorKey, kPreserveVirtual).value_or(kPreserveVirtual);
            if (isMinimized() && m_virtual_desktop_active && !m_is_minimized_to_tray) {
                if (mode == kSwitchToNative) {
                    switch_to_native_desktop();
                    return;
                }
                _preserve_virtual_desktop_after_wind();
                for (const int delay : kPreserveRetryMs)
                    run_later("preserve virtual desktop", delay, [this] { _preserve_virtual_desktop_after_wind(); });
            } else if (!isMinimized() && isVisible() && (m_virtual_desktop_active || mode == kPreserveVirtual)) {
                // Back from a minimise by other means: the virtual desktop
                // shows again, so the dock follows it.
                m_virtual_desktop_active = true;
                if (m_dock) {
                    if (internalWinId())
                        m_dock->set_canvas_hwnd(static_cast<qint64>(winId()));
                    _link_dock_owner(true);
                    m_dock->set_virtual_desktop_visibility(true);
                    m_dock->raise();
                }
            }
        });
    }
    QWidget::changeEvent(event);
}

void KestruneCanvas::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous() && internalWinId())
        ++m_own_unmaps_pending;
    core::guarded(lcCanvas(), "canvas hide", [this] {
        const QString mode = m_db->get_setting(kWinDBehaviorKey, kPreserveVirtual).value_or(kPreserveVirtual);
        core::bb_log(core::BB_CANVAS, QStringLiteral("hideEvent (virtual_active=%1, mode=%2)")
                                          .arg(python_bool(m_virtual_desktop_active), mode));
        // A closed canvas has stopped its services; bringing it back would
        // leave a window without them.
        const bool unexpected =
            m_virtual_desktop_active && !m_is_minimized_to_tray && !m_restarting && !m_services_stopped;
        if (!unexpected) {
            Q_EMIT desktop_visibility_changed(false);
            return;
        }
        if (mode == kSwitchToNative) {
            QTimer::singleShot(0, this, core::guard_entry(lcCanvas(), "switch to native desktop",
                                                          [this] { switch_to_native_desktop(); }));
            return;
        }
        core::bb_log(core::BB_CANVAS, QStringLiteral("Restoring canvas from unexpected shell hideEvent"));
        QTimer::singleShot(0, this, core::guard_entry(lcCanvas(), "preserve virtual desktop",
                                                      [this] { _preserve_virtual_desktop_after_wind(); }));
    });
    QWidget::hideEvent(event);
}

void KestruneCanvas::showEvent(QShowEvent *event)
{
    core::guarded(lcCanvas(), "canvas show", [this] {
        core::bb_log(core::BB_CANVAS, QStringLiteral("showEvent"));
        Q_EMIT desktop_visibility_changed(true);
    });
    QWidget::showEvent(event);
    core::guarded(lcCanvas(), "canvas show", [this] {
        for (const int delay : kPinAfterShowMs)
            run_later("canvas pin", delay, [this] { _pin_canvas_and_dock(); });
    });
}

void KestruneCanvas::_preserve_virtual_desktop_after_wind()
{
    if (!m_virtual_desktop_active || m_is_minimized_to_tray)
        return;
    const bool canvas_needs_restore = isMinimized() || !isVisible();
    if (canvas_needs_restore) {
        core::bb_log(core::BB_WIND, QStringLiteral("Preserving virtual desktop after Win+D (restoring canvas)"));
        setWindowState(windowState() & ~Qt::WindowMinimized);
        {
            ShowWithoutActivating quietly(this);
            showNormal();
        }
        _pin_to_desktop_layer();
    }
    if (!m_dock)
        return;
    const bool dock_needs_restore = m_dock->isMinimized() || !m_dock->isVisible();
    if (dock_needs_restore)
        m_dock->_restore_dock_from_minimize();
    if (canvas_needs_restore || dock_needs_restore)
        _link_dock_owner(true);
}

void KestruneCanvas::_restore_canvas_from_minimize()
{
    if (!m_virtual_desktop_active || m_is_minimized_to_tray)
        return;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    {
        ShowWithoutActivating quietly(this);
        showNormal();
        show();
    }
    if (m_dock) {
        if (internalWinId())
            m_dock->set_canvas_hwnd(static_cast<qint64>(winId()));
        _link_dock_owner(true);
        m_dock->_restore_dock_from_minimize();
    }
}

bool KestruneCanvas::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    // Another client (a task bar, a pager) may unmap the canvas behind Qt's
    // back: Qt still takes it for shown and no hide event comes. Hiding it
    // on the next turn lets the hide handler treat it as the system's hide.
    // The notice of our own hide is counted and passed over: it can come
    // only after the canvas is shown again (a hide and a show in one turn),
    // and the map notice, which always follows it, ends the count.
    core::guarded(lcCanvas(), "canvas native event", [&] {
        namespace x11 = platform::native::x11;
        if (x11::is_map_notice(eventType, message, windowHandle())) {
            m_own_unmaps_pending = 0;
            return;
        }
        if (!x11::is_unmap_notice(eventType, message, windowHandle()))
            return;
        if (m_own_unmaps_pending > 0) {
            --m_own_unmaps_pending;
            return;
        }
        if (!isVisible())
            return;
        QTimer::singleShot(0, this, core::guard_entry(lcCanvas(), "canvas unmapped from outside", [this] {
                               // A minimise is the window-state handler's.
                               if (isVisible() && !isMinimized())
                                   hide();
                           }));
    });
    return QWidget::nativeEvent(eventType, message, result);
}
