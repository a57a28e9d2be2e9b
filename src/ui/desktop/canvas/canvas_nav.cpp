// The virtual folder window, opened over the canvas, and the canvas run on
// without its dock. Switching between workspaces is the navigator's
// (workspace_navigator.h).

#include "ui/desktop/canvas/canvas.h"

#include "base/entry_guard.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/dialogs/folder_window/folder_window.h"

#include <QPointer>

using namespace kestrune;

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
