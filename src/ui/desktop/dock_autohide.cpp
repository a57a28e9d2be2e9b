// auto-hide: the dock put away to a thin tab at the top edge of the screen
// and brought back. The canvas collapses it on a press elsewhere and expands
// it when the pointer reaches the top edge. For now there is no timer and no
// animation: the bar and the tab simply swap.

#include "ui/desktop/dock.h"

#include "core/database.h"
#include "core/entry_guard.h"
#include "ui/desktop/canvas_screens.h"
#include "ui/desktop/dock_log.h"

#include <algorithm>

namespace kestrune::ui {

namespace {

const QString kAutoHideKey = QStringLiteral("dock_autohide");
constexpr int kTabWidth = 120;

} // namespace

void KestruneDock::load_auto_hide_setting()
{
    // Only the exact text counts, as for the other dock switches.
    m_auto_hide_enabled = m_db_manager->get_setting(kAutoHideKey) == QStringLiteral("true");
}

void KestruneDock::set_auto_hide_enabled(bool enabled)
{
    m_auto_hide_enabled = enabled;
    core::guarded(lcDock(), "KestruneDock::set_auto_hide_enabled", [&] {
        m_db_manager->set_setting(kAutoHideKey, enabled ? QStringLiteral("true") : QStringLiteral("false"));
    });
    // A bar that may no longer hide must not stay hidden.
    if (!enabled)
        expand_dock();
}

void KestruneDock::expand_dock()
{
    if (!m_collapsed)
        return;
    m_collapsed = false;
    if (m_collapsed_tab)
        m_collapsed_tab->hide();
    show();
    fit_and_place();
    raise();
}

void KestruneDock::collapse_dock()
{
    if (!m_auto_hide_enabled || m_collapsed)
        return;
    m_collapsed = true;
    // The centre of the bar, taken before it goes, places the tab under it.
    const int centre_x = geometry().center().x();
    hide_on_purpose();
    if (!m_collapsed_tab) {
        // A window of its own: the bar's hide must not take it along.
        m_collapsed_tab = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        m_collapsed_tab->setObjectName(QStringLiteral("KestruneDockTab"));
        m_collapsed_tab->setAttribute(Qt::WA_ShowWithoutActivating);
        m_collapsed_tab->setAttribute(Qt::WA_StyledBackground);
        m_collapsed_tab->setStyleSheet(QStringLiteral(
            "#KestruneDockTab { background-color: rgba(17, 24, 39, 235); border-bottom-left-radius: 8px;"
            " border-bottom-right-radius: 8px; }"));
        m_collapsed_tab->setFixedSize(kTabWidth, COLLAPSED_TAB_HEIGHT);
    }
    const std::shared_ptr<desktop::CanvasScreens> screens = desktop::canvas_screens();
    const QObject *screen = screens->primary();
    const QRect area = screen ? screens->geometry(screen) : QRect(0, 0, 1920, 1080);
    const int x = std::clamp(centre_x - kTabWidth / 2, area.left(), std::max(area.left(), area.right() - kTabWidth));
    m_collapsed_tab->move(x, area.top());
    m_collapsed_tab->show();
    m_collapsed_tab->raise();
}

} // namespace kestrune::ui
