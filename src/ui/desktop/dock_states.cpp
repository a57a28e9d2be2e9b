// The dock as a window: coming back after the system minimised or hid it,
// its place on the screen, and the show-desktop setting it stores.

#include "ui/desktop/dock.h"

#include "core/database.h"
#include "core/entry_guard.h"
#include "ui/desktop/dock_log.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QPointer>
#include <QTimer>

namespace kestrune::ui {

namespace {

const QString kWinDBehaviorKey = QStringLiteral("win_d_behavior");
const QString kPreserveVirtual = QStringLiteral("preserve_virtual");
const QString kSwitchToNative = QStringLiteral("switch_to_native");

} // namespace

void KestruneDock::_restore_dock_from_minimize()
{
    if (m_in_tray || m_is_closing)
        return;
    // Mapping an iconified window again counts as a request to activate it
    // with some window managers (openbox among them); withdrawn first and
    // mapped anew, the window comes back without the focus.
    if (isMinimized() && isVisible())
        hide_on_purpose();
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
    if (m_always_on_top)
        raise();
    reposition_in_parent();
}

void KestruneDock::reposition_in_parent(std::optional<int> target_width)
{
    Q_UNUSED(target_width);
    fit_and_place();
    raise();
}

void KestruneDock::set_win_d_behavior(const QString &mode)
{
    const QString stored = mode == kSwitchToNative ? kSwitchToNative : kPreserveVirtual;
    m_db_manager->set_setting(kWinDBehaviorKey, stored);
}

QString KestruneDock::win_d_behavior() const
{
    return m_db_manager->get_setting(kWinDBehaviorKey, kPreserveVirtual).value_or(kPreserveVirtual);
}

void KestruneDock::hide_on_purpose()
{
    m_suppress_hide_restore = true;
    hide();
    m_suppress_hide_restore = false;
}

void KestruneDock::hideEvent(QHideEvent *event)
{
    core::guarded(lcDock(), "KestruneDock::hideEvent", [this] {
        if (m_in_tray || m_is_closing || m_suppress_hide_restore)
            return;
        // Hidden by the system (a show-desktop gesture, a minimise): back
        // once the system has finished, and once more should it hide the
        // dock again right after.
        for (const int delay : HIDE_RESTORE_DELAYS_MS)
            QTimer::singleShot(delay, this, core::guard_entry(lcDock(), "dock hide restore", [this] {
                                   if (isMinimized() || !isVisible())
                                       _restore_dock_from_minimize();
                               }));
    });
    QWidget::hideEvent(event);
}

void KestruneDock::closeEvent(QCloseEvent *event)
{
    // Marked first: the close hides the dock, and that hide must stay.
    m_is_closing = true;
    QWidget::closeEvent(event);
}

} // namespace kestrune::ui
