/*
 * Turns an id, a place in the list or a step into a workspace switch, with every route ending in
 * select_workspace. The list is read from the engine on each call that needs it, so places follow
 * its current order.
 */
#include "ui/desktop/canvas/editing/workspace_navigator.h"

#include "core/engine/engine.h"
#include "base/textnum.h"
#include "ui/desktop/canvas/shared/editing_canvas.h"
#include "ui/desktop/dock/dock.h"

using namespace kestrune;

void ui::desktop::WorkspaceNavigator::select_workspace(qint64 workspace_id)
{
    if (ui::KestruneDock *dock = m_canvas.dock())
        dock->select_workspace_by_id(workspace_id);
    else
        m_canvas.switch_workspace(workspace_id);
}

void ui::desktop::WorkspaceNavigator::_switch_to_workspace(qint64 ws_id)
{
    select_workspace(ws_id);
}

void ui::desktop::WorkspaceNavigator::_switch_to_workspace_by_index(int index)
{
    const QList<core::Workspace> workspaces = m_canvas.engine()->list_workspaces();
    // With four workspaces, Ctrl+9 arrives as index 8 and does nothing.
    if (index < 0 || index >= workspaces.size() || !workspaces[index].id)
        return;
    select_workspace(*workspaces[index].id);
}

void ui::desktop::WorkspaceNavigator::cycle_workspace(int step)
{
    const QList<core::Workspace> workspaces = m_canvas.engine()->list_workspaces();
    // Also keeps the modulo below from dividing by zero.
    if (workspaces.isEmpty())
        return;
    // A workspace deleted meanwhile counts as standing at the first place.
    qsizetype current = 0;
    for (qsizetype index = 0; index < workspaces.size(); ++index) {
        if (workspaces[index].id == m_canvas.active_workspace().id) {
            current = index;
            break;
        }
    }
    // A plain % would keep the minus sign: with four workspaces, stepping back from place 0 gives
    // -1, which floor_mod turns into 3.
    const qsizetype target = qsizetype(textnum::floor_mod(current + step, qsizetype(workspaces.size())));
    if (const std::optional<qint64> id = workspaces[target].id)
        select_workspace(*id);
}

void ui::desktop::WorkspaceNavigator::_cycle_workspace_prev()
{
    cycle_workspace(-1);
}

void ui::desktop::WorkspaceNavigator::_cycle_workspace_next()
{
    cycle_workspace(+1);
}
