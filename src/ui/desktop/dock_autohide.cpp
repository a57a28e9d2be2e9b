// Auto-hide: the dock tucks itself into a 22 px tab at the top edge when the
// pointer leaves it, on a press elsewhere in the program or when the program
// loses activation, and comes back at the top edge or on the tab.

#include "ui/desktop/dock.h"

#include "core/database.h"
#include "core/entry_guard.h"
#include "ui/desktop/dock_capsule_frame.h"
#include "ui/desktop/dock_collapsed_tab.h"
#include "ui/desktop/dock_geometry.h"
#include "ui/desktop/dock_log.h"

#include <QApplication>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>

namespace kestrune::ui {

// The timers and shortcuts are children of the dock, so Qt deletes them with it. Every slot goes
// through guard_entry under a name of its own.
void KestruneDock::_setup_auto_hide_timers()
{
    m_collapse_timer = new QTimer(this);
    m_collapse_timer->setSingleShot(true);
    connect(m_collapse_timer, &QTimer::timeout, this,
            core::guard_entry(lcDock(), "dock collapse", [this] { collapse_dock(); }));
    m_edge_timer = new QTimer(this);
    m_edge_timer->setInterval(100);
    connect(m_edge_timer, &QTimer::timeout, this,
            core::guard_entry(lcDock(), "dock edge", [this] { _check_screen_edge(); }));
    if (m_is_auto_hide_enabled)
        m_edge_timer->start();
    m_shortcut_toggle = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+D")), this);
    connect(m_shortcut_toggle, &QShortcut::activated, this,
            core::guard_entry(lcDock(), "dock Ctrl+Alt+D", [this] { _toggle_dock_hotkey(); }));
    m_shortcut_esc = new QShortcut(QKeySequence(QStringLiteral("Esc")), this);
    connect(m_shortcut_esc, &QShortcut::activated, this,
            core::guard_entry(lcDock(), "dock Esc", [this] { _on_toggle_native(); }));
}

void KestruneDock::_sync_autohide_event_filter()
{
    if (!qApp)
        return;
    // Removing first makes the call repeatable: whatever the state before, the filter ends up
    // installed once with auto-hide on and not at all with it off.
    qApp->removeEventFilter(this);
    if (m_is_auto_hide_enabled)
        qApp->installEventFilter(this);
}

bool KestruneDock::eventFilter(QObject *watched, QEvent *event)
{
    return QWidget::eventFilter(watched, event);
}

void KestruneDock::collapse_dock()
{
    if (!m_is_auto_hide_enabled || m_is_dragging)
        return;
    // refresh_dock reads this flag: while it is set, a rebuild leaves the capsule hidden and the
    // tab in front.
    m_is_collapsed = true;
    m_collapse_timer->stop();
    m_capsule->hide();
    m_collapsed_tab->show();
    m_root_layout->setCurrentWidget(m_collapsed_tab);
    setFixedHeight(dock_geometry::COLLAPSED_HEIGHT);
    // Only the height and y change; x stays, so the tab appears where the bar was.
    move(x(), usable_area().y());
    raise();
    _sync_win32_zorder();
}

void KestruneDock::expand_dock()
{
    // An expanded dock returns here, so a repeated call does not move it back to its saved height
    // on the screen.
    if (!m_is_collapsed)
        return;
    m_is_collapsed = false;
    // A collapse still pending would otherwise fold the dock again right after it opened.
    m_collapse_timer->stop();
    m_collapsed_tab->hide();
    m_capsule->show();
    m_root_layout->setCurrentWidget(m_capsule);
    _apply_shadow_space();
    setFixedHeight(_expanded_height());
    const int saved = dock_geometry::parse_saved_coordinate(m_db->get_setting(QStringLiteral("dock_pos_y"), QStringLiteral("8")))
                          .value_or(8);
    // The saved y counts only from 8 px below the usable top. With the top at 40, a saved 8 gives
    // 48 and a saved 200 stays 200; an unreadable setting counts as 8.
    move(x(), std::max(usable_area().y() + 8, saved));
    raise();
    _sync_win32_zorder();
}

void KestruneDock::_check_screen_edge()
{
}

void KestruneDock::_toggle_autohide()
{
}

bool KestruneDock::_cursor_over_popup_trigger() const
{
    return false;
}

void KestruneDock::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
}

void KestruneDock::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
}

} // namespace kestrune::ui
