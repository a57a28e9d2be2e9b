// What the canvas's file changes ask of the canvas: its toast, a reload, a
// switch, a removal, an add, and bringing the canvas back from the tray.

#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/desktop_states.h"
#include "ui/desktop/canvas/canvas_lifecycle.h"

namespace kestrune::ui::desktop {

CanvasFileChangeCalls canvas_file_change_calls(KestruneCanvas &canvas)
{
    KestruneCanvas *c = &canvas;
    CanvasFileChangeCalls calls;
    calls.virtual_desktop_active = [c] { return c->desktop_states().virtual_desktop_active(); };
    calls.minimized_to_tray = [c] { return c->desktop_states().minimized_to_tray(); };
    // The lifecycle part is made after this one, so it is asked when needed.
    calls.services_stopped = [c] { return c->lifecycle().services_stopped(); };
    calls.show_toast = [c](const QString &title, const QString &message, const ShowToastOptions &options) {
        c->show_toast(title, message, options);
    };
    calls.load_workspace_icons = [c](bool sync_watcher) { c->load_workspace_icons(sync_watcher); };
    calls.switch_to_workspace = [c](qint64 workspace_id) { c->navigator()._switch_to_workspace(workspace_id); };
    calls.remove_item = [c](qint64 item_id) { c->removal()._on_item_deleted(item_id); };
    calls.add_external_item = [c](qint64 workspace_id, const QString &target_path, bool skip_dna_check) {
        return c->outside_items().add_external_item_to_workspace(workspace_id, target_path, skip_dna_check);
    };
    calls.bring_back = [c] {
        c->switch_to_virtual_desktop();
        c->show();
        c->raise();
        c->activateWindow();
    };
    return calls;
}

} // namespace kestrune::ui::desktop
