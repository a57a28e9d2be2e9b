// Navigation between workspaces from the canvas, and the virtual folder
// window.
//
// Every switch goes through the dock like a click on its button: the dock
// stores the active workspace and announces it, and the canvas follows that
// announcement. Only a canvas without a dock switches by itself, and then
// the stored active workspace stays as it was.

#include "ui/desktop/canvas/canvas.h"

#include "core/engine.h"
#include "base/entry_guard.h"
#include "base/textnum.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/dialogs/folder_window.h"

#include <QPointer>

using namespace kestrune;

void KestruneCanvas::select_workspace(qint64 workspace_id)
{
    if (m_dock)
        m_dock->select_workspace_by_id(workspace_id);
    else
        switch_workspace(workspace_id);
}

void KestruneCanvas::_switch_to_workspace(qint64 ws_id)
{
    select_workspace(ws_id);
}

void KestruneCanvas::_switch_to_workspace_by_index(int index)
{
    const QList<core::Workspace> workspaces = m_engine->list_workspaces();
    if (index < 0 || index >= workspaces.size() || !workspaces[index].id)
        return;
    select_workspace(*workspaces[index].id);
}

void KestruneCanvas::cycle_workspace(int step)
{
    const QList<core::Workspace> workspaces = m_engine->list_workspaces();
    if (workspaces.isEmpty())
        return;
    // A workspace deleted meanwhile counts as standing at the first place.
    qsizetype current = 0;
    for (qsizetype index = 0; index < workspaces.size(); ++index) {
        if (workspaces[index].id == m_active_workspace.id) {
            current = index;
            break;
        }
    }
    const qsizetype target = qsizetype(textnum::floor_mod(current + step, qsizetype(workspaces.size())));
    if (const std::optional<qint64> id = workspaces[target].id)
        select_workspace(*id);
}

void KestruneCanvas::_cycle_workspace_prev()
{
    cycle_workspace(-1);
}

void KestruneCanvas::_cycle_workspace_next()
{
    cycle_workspace(+1);
}

void KestruneCanvas::_drop_dock()
{
    m_dock.reset();
}

void KestruneCanvas::_open_virtual_folder_window(qint64 folder_id, const QString &folder_name)
{
    using ui::dialogs::VirtualFolderWindow;
    const QPointer<VirtualFolderWindow> window = new VirtualFolderWindow(m_db, folder_id, folder_name, this);
    // The window's nested loop keeps the canvas live: each change rebuilds
    // the icons and fences under the open window, so the desktop is up to
    // date when it closes.
    connect(window, &VirtualFolderWindow::folder_updated, this,
            core::guard_entry(lcCanvas(), "folder window update", [this, folder_id] {
                m_fences.refresh_if_open(folder_id);
                load_workspace_icons();
                m_changes._sync_target_watcher();
                if (ui::desktop::FileChangeNotifier *notifier = m_changes.file_notifier())
                    notifier->emit_badge_count();
            }));
    connect(window, &VirtualFolderWindow::fence_toggled, this,
            core::guard_entry(lcCanvas(), "folder window fence", [this](qint64, bool) { load_workspace_icons(); }));
    const QPointer<KestruneCanvas> self(this);
    window->exec();
    // Nothing of the window is on the stack once its loop has returned.
    if (self)
        delete window.data();
}
