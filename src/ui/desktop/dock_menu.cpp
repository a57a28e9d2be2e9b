// The dock's context menu with its behaviour switches, and the dock's own
// Ctrl+Alt+D.

#include "ui/desktop/dock.h"

#include "core/entry_guard.h"
#include "ui/desktop/dock_log.h"

#include <QMenu>

namespace kestrune::ui {

QMenu *KestruneDock::_build_dock_context_menu()
{
    return new QMenu(this);
}

void KestruneDock::_show_dock_context_menu(const QPoint &pos)
{
    Q_UNUSED(pos);
}

void KestruneDock::_exec_menu_below_dock(QMenu *menu, int global_x)
{
    Q_UNUSED(menu);
    Q_UNUSED(global_x);
}

void KestruneDock::_toggle_dock_hotkey()
{
    if (m_is_auto_hide_enabled) {
        if (m_is_collapsed)
            expand_dock();
        else
            collapse_dock();
        return;
    }
    _on_toggle_native();
}

} // namespace kestrune::ui
