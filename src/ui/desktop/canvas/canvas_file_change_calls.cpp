// What the canvas's file changes ask of the canvas: its toast, a reload, a
// switch, a removal, an add, and bringing the canvas back from the tray.

#include "ui/desktop/canvas/canvas_file_change_calls.h"

#include "ui/desktop/canvas/shared/canvas_lifecycle.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/canvas/shared/editing_canvas.h"
#include "ui/desktop/canvas/editing/item_removal.h"
#include "ui/desktop/canvas/adding/outside_items.h"
#include "ui/desktop/canvas/editing/workspace_navigator.h"
#include "ui/desktop/canvas/shared/canvas_file_changes.h"

#include <QWidget>

namespace kestrune::ui::desktop {

CanvasFileChangeCalls canvas_file_change_calls(FileChangeCallParts parts)
{
    EditingCanvas *c = &parts.canvas;
    const std::unique_ptr<DesktopStates> *states = &parts.states;
    CanvasFileChangeCalls calls;
    calls.virtual_desktop_active = [states] { return (*states)->virtual_desktop_active(); };
    calls.minimized_to_tray = [states] { return (*states)->minimized_to_tray(); };
    // The lifecycle part is made after this one, so it is asked when needed.
    calls.services_stopped = [lifecycle = &parts.lifecycle] { return (*lifecycle)->services_stopped(); };
    calls.show_toast = [c](const QString &title, const QString &message, const ShowToastOptions &options) {
        c->show_toast(title, message, options);
    };
    calls.load_workspace_icons = [c](bool sync_watcher) { c->load_workspace_icons(sync_watcher); };
    calls.switch_to_workspace = [navigator = &parts.navigator](qint64 workspace_id) {
        navigator->_switch_to_workspace(workspace_id);
    };
    calls.remove_item = [removal = &parts.removal](qint64 item_id) { removal->_on_item_deleted(item_id); };
    calls.add_external_item = [outside = &parts.outside_items](qint64 workspace_id, const QString &target_path,
                                                               bool skip_dna_check) {
        return outside->add_external_item_to_workspace(workspace_id, target_path, skip_dna_check);
    };
    calls.bring_back = [states, window = &parts.window] {
        (*states)->switch_to_virtual_desktop();
        window->show();
        window->raise();
        window->activateWindow();
    };
    return calls;
}

} // namespace kestrune::ui::desktop
