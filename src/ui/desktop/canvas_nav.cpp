// Navigation between workspaces and the virtual folder window.

#include "ui/desktop/canvas.h"

#include "core/engine.h"
#include "ui/desktop/dock.h"

using namespace kestrune;

// The index counts from 0 in the engine's list order. One past the end, a negative one or a
// workspace without an id is ignored. With a dock the change goes through its selection; the
// canvas switches directly only when there is none.
void KestruneCanvas::_switch_to_workspace_by_index(int index)
{
    const QList<core::Workspace> workspaces = m_engine->list_workspaces();
    if (index < 0 || index >= workspaces.size() || !workspaces[index].id)
        return;
    const qint64 id = *workspaces[index].id;
    if (m_dock)
        m_dock->select_workspace_by_id(id);
    else
        switch_workspace(id);
}

namespace {

// The id `step` places from the active workspace in the list, wrapping.
std::optional<qint64> cycled_id(const QList<core::Workspace> &workspaces, const std::optional<qint64> &active, int step)
{
    // An empty list would otherwise mean a remainder by zero below.
    if (workspaces.isEmpty())
        return std::nullopt;
    qsizetype current = -1;
    for (qsizetype index = 0; index < workspaces.size(); ++index) {
        if (workspaces[index].id == active)
            current = index;
    }
    const qsizetype count = workspaces.size();
    // C++ remainders keep the sign, hence the added count: from index 0 of 3 with step -1, (-1 +
    // 3) % 3 gives 2, the last one. If the active workspace is not listed, either direction lands
    // on the first.
    const qsizetype next = current < 0 ? 0 : ((current + step) % count + count) % count;
    return workspaces[next].id;
}

} // namespace

void KestruneCanvas::_cycle_workspace_prev()
{
    // No id, as with an empty list, means no switch.
    if (const auto id = cycled_id(m_engine->list_workspaces(), m_active_workspace.id, -1)) {
        if (m_dock)
            m_dock->select_workspace_by_id(*id);
        else
            switch_workspace(*id);
    }
}

void KestruneCanvas::_cycle_workspace_next()
{
    if (const auto id = cycled_id(m_engine->list_workspaces(), m_active_workspace.id, +1)) {
        if (m_dock)
            m_dock->select_workspace_by_id(*id);
        else
            switch_workspace(*id);
    }
}

void KestruneCanvas::_open_virtual_folder_window(qint64, const QString &)
{
    // The virtual folder window arrives with the folder window feature.
}
