// Importing the entries of the system's desktop folders into the active
// workspace. The scan (core/native_desktop_import) decides what is new; this
// file places each entry on the next free slot, stores it, rebuilds the
// icons once and reports the count. Nothing on disk is moved or changed.

#include "ui/desktop/canvas/adding/outside_items.h"

#include "ui/desktop/canvas/shared/editing_canvas.h"
#include "ui/desktop/canvas/items/icon_grid.h"

#include "core/engine/engine.h"
#include "core/workspace/native_desktop_import.h"
#include "platform/windows.h"
#include "ui/prompts.h"

#include <QWidget>

using namespace kestrune;

namespace kestrune::ui::desktop {

void OutsideItems::import_native_desktop_icons()
{
    if (!m_wiring.canvas.active_workspace().id) {
        qCWarning(lcCanvas) << "Native desktop import: no active workspace";
        return;
    }
    const qint64 workspace_id = *m_wiring.canvas.active_workspace().id;
    platform::WindowsIntegration *win = m_wiring.canvas.win();
    core::NativeDesktopScanner scanner(m_wiring.canvas.engine()->get_desktop_items(workspace_id),
                                       [win](const QString &path) { return win->resolve_shortcut(path); });
    Positions occupied = m_wiring.grid.get_occupied_positions(workspace_id);
    int count = 0;

    for (const QString &folder : core::native_desktop_folders()) {
        // A folder that cannot be read ends at its error; what it gave
        // before is imported and the next folder is still read.
        const core::NativeDesktopScanner::FolderScan scan = scanner.scan_folder(folder);
        for (const core::NativeDesktopEntry &entry : scan.entries) {
            const auto slot = m_wiring.grid.find_next_free_slot(occupied);
            occupied.insert(slot);
            // One write per item, so its file identity is captured now; a
            // failing store ends the whole import here.
            m_wiring.canvas.engine()->add_desktop_item(workspace_id, entry.item_type, entry.name, entry.target, slot.first,
                                                slot.second);
            ++count;
        }
    }

    m_wiring.canvas.load_workspace_icons();

    const QString text = QStringLiteral("Successfully imported %1 native desktop icons into '%2'.\n\n"
                                        "All physical files and shortcuts remain safely in their original locations.")
                             .arg(count)
                             .arg(m_wiring.canvas.active_workspace().name);
    // The workspace name is the user's own text: shown as written.
    ui::prompts().information(&m_wiring.window, QStringLiteral("Native Desktop Import"), ui::plain_prompt_text(text));
}

} // namespace kestrune::ui::desktop
