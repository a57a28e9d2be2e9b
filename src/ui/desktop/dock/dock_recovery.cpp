// The dock comes back when the system minimises or hides it behind the
// program's back; a hide the program wants (the tray, the close, a change of
// window flags) stays.

#include "ui/desktop/dock/dock.h"

#include "base/entry_guard.h"
#include "platform/linux/x11_user_time.h"
#include "ui/desktop/dock/shared/dock_log.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

namespace kestrune::ui {

namespace {

// Qt hands the attribute to the native window only when it creates it; a
// window made earlier reads this property of its QWindow at each show.
constexpr char kWindowShowsWithoutActivating[] = "_q_showWithoutActivating";

// Sets WA_ShowWithoutActivating for its lifetime and puts the earlier value
// back, also when the show in between throws.
class ShowWithoutActivating
{
public:
    explicit ShowWithoutActivating(QWidget *widget)
        : m_widget(widget)
        , m_window(widget->windowHandle())
        , m_earlier(widget->testAttribute(Qt::WA_ShowWithoutActivating))
    {
        m_widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
        if (m_window) {
            m_earlier_property = m_window->property(kWindowShowsWithoutActivating);
            m_window->setProperty(kWindowShowsWithoutActivating, true);
        }
    }
    ~ShowWithoutActivating()
    {
        m_widget->setAttribute(Qt::WA_ShowWithoutActivating, m_earlier);
        if (m_window)
            m_window->setProperty(kWindowShowsWithoutActivating, m_earlier_property);
    }
    ShowWithoutActivating(const ShowWithoutActivating &) = delete;
    ShowWithoutActivating &operator=(const ShowWithoutActivating &) = delete;

private:
    QWidget *m_widget;
    QPointer<QWindow> m_window;
    bool m_earlier;
    QVariant m_earlier_property;
};

bool on_x11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

template<std::size_t N>
void KestruneDock::schedule_restores(const std::array<int, N> &delays_ms)
{
    // Bound to the dock: a try pending when the dock is destroyed never runs.
    for (const int delay : delays_ms) {
        ++m_restore_tries_pending;
        QTimer::singleShot(delay, this, core::guard_entry(lcDock(), "dock restore try", [this] {
                               --m_restore_tries_pending;
                               _restore_dock_from_minimize();
                           }));
    }
}

void KestruneDock::withdraw_iconified_window()
{
    if (!on_x11() || !isMinimized() || !isVisible())
        return;
    // Our own hide on the way back: it must not start a series of its own.
    const bool suppressed = m_suppress_hide_restore;
    m_suppress_hide_restore = true;
    hide();
    m_suppress_hide_restore = suppressed;
    // Leaving the minimised state maps the window before the show could say
    // that it is not to be focused.
    platform::native::x11::set_user_time_zero(windowHandle());
}

void KestruneDock::_restore_dock_from_minimize()
{
    if (m_is_minimized_to_tray || m_is_closing)
        return;
    // Coming back must not take the focus from the window the user is in.
    ShowWithoutActivating quietly(this);
    withdraw_iconified_window();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    if (m_is_always_on_top)
        raise();
    reposition_in_parent();
}

void KestruneDock::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        core::guarded(lcDock(), "dock window state change", [this] {
            if (!isMinimized() || m_is_minimized_to_tray)
                return;
            _restore_dock_from_minimize();
            schedule_restores(MINIMIZE_RESTORE_DELAYS_MS);
        });
    }
    QWidget::changeEvent(event);
}

void KestruneDock::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The native window may be new or its hints reset by the show: the level
    // goes on again once the window is really there.
    QTimer::singleShot(0, this, core::guard_entry(lcDock(), "dock level after show", [this] { _sync_win32_zorder(); }));
}

void KestruneDock::hideEvent(QHideEvent *event)
{
    core::guarded(lcDock(), "dock hide", [this] {
        if (!m_is_minimized_to_tray && !m_is_closing && !m_suppress_hide_restore)
            schedule_restores(HIDE_RESTORE_DELAYS_MS);
    });
    QWidget::hideEvent(event);
}

bool KestruneDock::nativeEvent(const QByteArray &event_type, void *message, qintptr *result)
{
    return QWidget::nativeEvent(event_type, message, result);
}

} // namespace kestrune::ui
