// Bringing the canvas back when the system minimises or hides it while the
// virtual desktop shows, per the setting win_d_behavior; and the report of
// every show and hide as the canvas's visibility.

#include "ui/desktop/canvas/shared/desktop_states.h"

#include "base/blackbox.h"
#include "core/storage/database.h"
#include "base/entry_guard.h"
#include "platform/linux/x11_window_layer.h"
#include "ui/desktop/dock/dock.h"

#include <QHideEvent>
#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>

Q_DECLARE_LOGGING_CATEGORY(lcCanvas)

namespace kestrune::ui::desktop {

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

QString DesktopStates::win_d_behavior() const
{
    return m_db->get_setting(kWinDBehaviorKey, kPreserveVirtual).value_or(kPreserveVirtual);
}

void DesktopStates::on_window_state_change()
{
    core::guarded(lcCanvas(), "canvas window state change", [this] {
        const QString mode = win_d_behavior();
        if (m_window.isMinimized() && m_virtual_desktop_active && !m_is_minimized_to_tray) {
            if (mode == kSwitchToNative) {
                switch_to_native_desktop();
                return;
            }
            preserve_virtual_desktop_after_wind();
            for (const int delay : kPreserveRetryMs)
                m_hooks.run_later("preserve virtual desktop", delay, [this] { preserve_virtual_desktop_after_wind(); });
        } else if (!m_window.isMinimized() && m_window.isVisible() &&
                   (m_virtual_desktop_active || mode == kPreserveVirtual)) {
            // Back from a minimise by other means: the virtual desktop
            // shows again, so the dock follows it.
            m_virtual_desktop_active = true;
            if (m_dock) {
                if (m_window.internalWinId())
                    m_dock->set_canvas_hwnd(static_cast<qint64>(m_window.winId()));
                link_dock_owner(true);
                m_dock->set_virtual_desktop_visibility(true);
                m_dock->raise();
            }
        }
    });
}

void DesktopStates::on_hide(const QHideEvent &event)
{
    if (!event.spontaneous() && m_window.internalWinId())
        ++m_own_unmaps_pending;
    core::guarded(lcCanvas(), "canvas hide", [this] {
        const QString mode = win_d_behavior();
        core::bb_log(core::BB_CANVAS, QStringLiteral("hideEvent (virtual_active=%1, mode=%2)")
                                          .arg(python_bool(m_virtual_desktop_active), mode));
        // A closed canvas has stopped its services; bringing it back would
        // leave a window without them.
        const bool unexpected = m_virtual_desktop_active && !m_is_minimized_to_tray && !m_hooks.leaving();
        if (!unexpected) {
            m_hooks.visibility_changed(false);
            return;
        }
        if (mode == kSwitchToNative) {
            QTimer::singleShot(0, &m_window, core::guard_entry(lcCanvas(), "switch to native desktop",
                                                               [this] { switch_to_native_desktop(); }));
            return;
        }
        core::bb_log(core::BB_CANVAS, QStringLiteral("Restoring canvas from unexpected shell hideEvent"));
        QTimer::singleShot(0, &m_window, core::guard_entry(lcCanvas(), "preserve virtual desktop",
                                                           [this] { preserve_virtual_desktop_after_wind(); }));
    });
}

void DesktopStates::on_show()
{
    core::guarded(lcCanvas(), "canvas show", [this] {
        core::bb_log(core::BB_CANVAS, QStringLiteral("showEvent"));
        m_hooks.visibility_changed(true);
    });
}

void DesktopStates::after_show()
{
    core::guarded(lcCanvas(), "canvas show", [this] {
        for (const int delay : kPinAfterShowMs)
            m_hooks.run_later("canvas pin", delay, [this] { pin_canvas_and_dock(); });
    });
}

void DesktopStates::on_wind_hotkey_detected()
{
    if (!m_virtual_desktop_active || m_is_minimized_to_tray)
        return;
    const QString mode = win_d_behavior();
    core::bb_log(core::BB_WIND, QStringLiteral("_on_wind_hotkey_detected (mode=%1)").arg(mode));
    if (mode == kSwitchToNative)
        switch_to_native_desktop();
    else
        preserve_virtual_desktop_after_wind();
}

void DesktopStates::preserve_virtual_desktop_after_wind()
{
    if (!m_virtual_desktop_active || m_is_minimized_to_tray)
        return;
    const bool canvas_needs_restore = m_window.isMinimized() || !m_window.isVisible();
    if (canvas_needs_restore) {
        core::bb_log(core::BB_WIND, QStringLiteral("Preserving virtual desktop after Win+D (restoring canvas)"));
        m_window.setWindowState(m_window.windowState() & ~Qt::WindowMinimized);
        {
            ShowWithoutActivating quietly(&m_window);
            m_window.showNormal();
        }
        pin_to_desktop_layer();
    }
    if (!m_dock)
        return;
    const bool dock_needs_restore = m_dock->isMinimized() || !m_dock->isVisible();
    if (dock_needs_restore)
        m_dock->_restore_dock_from_minimize();
    if (canvas_needs_restore || dock_needs_restore)
        link_dock_owner(true);
}

void DesktopStates::restore_canvas_from_minimize()
{
    if (!m_virtual_desktop_active || m_is_minimized_to_tray)
        return;
    m_window.setWindowState(m_window.windowState() & ~Qt::WindowMinimized);
    {
        ShowWithoutActivating quietly(&m_window);
        m_window.showNormal();
        m_window.show();
    }
    if (m_dock) {
        if (m_window.internalWinId())
            m_dock->set_canvas_hwnd(static_cast<qint64>(m_window.winId()));
        link_dock_owner(true);
        m_dock->_restore_dock_from_minimize();
    }
}

void DesktopStates::on_native_event(const QByteArray &event_type, void *message)
{
    // Another client (a task bar, a pager) may unmap the canvas behind Qt's
    // back: Qt still takes it for shown and no hide event comes. Hiding it
    // on the next turn lets the hide handler treat it as the system's hide.
    // The notice of our own hide is counted and passed over: it can come
    // only after the canvas is shown again (a hide and a show in one turn),
    // and the map notice, which always follows it, ends the count.
    core::guarded(lcCanvas(), "canvas native event", [&] {
        namespace x11 = platform::native::x11;
        if (x11::is_map_notice(event_type, message, m_window.windowHandle())) {
            m_own_unmaps_pending = 0;
            return;
        }
        if (!x11::is_unmap_notice(event_type, message, m_window.windowHandle()))
            return;
        if (m_own_unmaps_pending > 0) {
            --m_own_unmaps_pending;
            return;
        }
        if (!m_window.isVisible())
            return;
        QTimer::singleShot(0, &m_window, core::guard_entry(lcCanvas(), "canvas unmapped from outside", [this] {
                               // A minimise is the window-state handler's.
                               if (m_window.isVisible() && !m_window.isMinimized())
                                   m_window.hide();
                           }));
    });
}

} // namespace kestrune::ui::desktop
