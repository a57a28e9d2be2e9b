// Auto-hide: the dock tucks itself into a 22 px tab at the top edge when the
// pointer leaves it, on a press elsewhere in the program or when the program
// loses activation, and comes back at the top edge or on the tab.

#include "ui/desktop/dock/dock.h"

#include "core/storage/database.h"
#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/shared/dock_collapsed_tab.h"
#include "ui/desktop/dock/shared/dock_geometry.h"
#include "ui/desktop/dock/shared/dock_log.h"
#include "ui/widgets/hover_release.h"
#include "ui/prompts.h"
#include "ui/widgets/smooth_button.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace kestrune::ui {

namespace {

constexpr int kCollapseDelayMs = 1200;
constexpr int kEdgePollMs = 100;
// A pointer this far below the top of the usable area, or less, brings the
// dock back.
constexpr int kEdgeBand = 6;

// A press reaches the filter first at the native window and only then at
// the widget under it; the window stands for its top-level widget.
QObject *widget_for(QObject *watched)
{
    if (!watched->isWindowType())
        return watched;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == watched)
            return top;
    }
    return watched;
}

template<class Kind>
bool is_or_inside(QObject *object)
{
    if (qobject_cast<Kind *>(object))
        return true;
    return object->isWidgetType() && qobject_cast<Kind *>(static_cast<QWidget *>(object)->window());
}

// Whether an activation change leaves the user inside one of our dialogs
// or menus, where the dock must stay as it is.
bool activation_covered(QWidget *active)
{
    if (!active)
        return false;
    if (qobject_cast<QDialog *>(active) || qobject_cast<QMenu *>(active))
        return true;
    return active->findChild<QDialog *>() != nullptr;
}

} // namespace

void KestruneDock::_setup_auto_hide_timers()
{
    m_collapse_timer = new QTimer(this);
    m_collapse_timer->setSingleShot(true);
    connect(m_collapse_timer, &QTimer::timeout, this,
            core::guard_entry(lcDock(), "dock collapse", [this] { collapse_dock(); }));
    m_edge_timer = new QTimer(this);
    m_edge_timer->setInterval(kEdgePollMs);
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
    // Removing first keeps the dock on the list once however often this runs.
    qApp->removeEventFilter(this);
    if (m_is_auto_hide_enabled)
        qApp->installEventFilter(this);
}

bool KestruneDock::eventFilter(QObject *watched, QEvent *event)
{
    // Every event of the program passes here while auto-hide is on: the
    // flags and the type decide for nearly all of them before any cast.
    if (!m_is_auto_hide_enabled || m_is_collapsed || m_is_dragging)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
        core::guarded(lcDock(), "dock auto-hide press", [&] { _autohide_on_press(watched, event); });
        break;
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
        core::guarded(lcDock(), "dock auto-hide activation", [&] { _autohide_on_activation_change(); });
        break;
    default:
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

void KestruneDock::_autohide_on_press(QObject *watched, QEvent *event)
{
    if (!event->isSinglePointEvent())
        return;
    const QPoint at = static_cast<QSinglePointEvent *>(event)->globalPosition().toPoint();
    // The whole window counts, a transparent shadow margin included.
    if (QRect(mapToGlobal(QPoint(0, 0)), size()).contains(at))
        return;
    QObject *target = widget_for(watched);
    if (is_or_inside<QDialog>(target) || is_or_inside<QMenu>(target))
        return;
    collapse_dock();
}

void KestruneDock::_autohide_on_activation_change()
{
    QWidget *active = QApplication::activeWindow();
    if (!activation_covered(active) && active != window())
        collapse_dock();
}

void KestruneDock::collapse_dock()
{
    if (!m_is_auto_hide_enabled || m_is_dragging)
        return;
    m_is_collapsed = true;
    m_collapse_timer->stop();
    m_capsule->hide();
    m_collapsed_tab->show();
    m_root_layout->setCurrentWidget(m_collapsed_tab);
    setFixedHeight(dock_geometry::COLLAPSED_HEIGHT);
    reshape_window(this);
    move(x(), usable_area().y());
    raise();
    _sync_win32_zorder();
}

void KestruneDock::expand_dock()
{
    if (!m_is_collapsed)
        return;
    m_is_collapsed = false;
    m_collapse_timer->stop();
    m_collapsed_tab->hide();
    m_capsule->show();
    m_root_layout->setCurrentWidget(m_capsule);
    _apply_shadow_space();
    setFixedHeight(_expanded_height());
    reshape_window(this);
    move(x(), _expanded_top());
    raise();
    _sync_win32_zorder();
}

int KestruneDock::_expanded_top() const
{
    // The saved top is used whether or not the centre lock is on, but never
    // closer to the menu bar than the default top. A value that is no
    // whole number (a restored backup can hold one) counts as none.
    std::optional<int> saved;
    try {
        saved = dock_geometry::parse_saved_coordinate(
            m_db->get_setting(QStringLiteral("dock_pos_y"), QStringLiteral("8")));
    } catch (const std::exception &) {
        saved.reset();
    }
    const int lowest = dock_geometry::default_top(usable_area(), false, _menu_bar_gap());
    return std::max(lowest, saved.value_or(dock_geometry::MIN_TOP_GAP));
}

void KestruneDock::_check_screen_edge()
{
    if (!m_is_auto_hide_enabled || m_is_dragging || !m_is_collapsed)
        return;
    // Only the height counts: the band runs across every x, and whatever
    // lies above it (the menu bar, a screen above this one) counts too.
    if (QCursor::pos().y() <= usable_area().y() + kEdgeBand)
        expand_dock();
}

void KestruneDock::_toggle_autohide()
{
    m_is_auto_hide_enabled = !m_is_auto_hide_enabled;
    m_db->set_setting(QStringLiteral("dock_autohide"),
                      m_is_auto_hide_enabled ? QStringLiteral("true") : QStringLiteral("false"));
    _sync_autohide_event_filter();
    if (m_is_auto_hide_enabled) {
        m_edge_timer->start();
        collapse_dock();
    } else {
        m_edge_timer->stop();
        expand_dock();
    }
    const QString text = m_is_auto_hide_enabled
        ? QStringLiteral("Auto-hide is now ENABLED.\n\nThe dock will collapse to the top-edge tab and expand when "
                         "clicked or approached, and auto-hide whenever you click away from the dock.")
        : QStringLiteral("Auto-hide is now DISABLED.\n\nThe dock remains permanently visible.");
    prompts().information(this, core::t(QStringLiteral("dock.autohide_menu"), QStringLiteral("Auto-Hide Dock")),
                          text, QMessageBox::Ok);
}

bool KestruneDock::_cursor_over_popup_trigger() const
{
    const QPoint at = QCursor::pos();
    // The buttons whose popups the pointer may be on its way to open: the
    // bell's history and the backup button's menu.
    for (const QWidget *button : {static_cast<const QWidget *>(m_bell), static_cast<const QWidget *>(m_btn_backup)}) {
        if (button && button->isVisible() && QRect(button->mapToGlobal(QPoint(0, 0)), button->size()).contains(at))
            return true;
    }
    return false;
}

void KestruneDock::enterEvent(QEnterEvent *event)
{
    m_collapse_timer->stop();
    if (m_is_auto_hide_enabled && m_is_collapsed)
        expand_dock();
    QWidget::enterEvent(event);
}

void KestruneDock::leaveEvent(QEvent *event)
{
    if (m_is_auto_hide_enabled && !m_is_collapsed && !m_is_dragging)
        m_collapse_timer->start(kCollapseDelayMs);
    // A quick exit can hand the Leave to the dock alone; a button left
    // believing itself under the pointer would stay lit.
    release_stale_hover(this);
    QWidget::leaveEvent(event);
}

} // namespace kestrune::ui
