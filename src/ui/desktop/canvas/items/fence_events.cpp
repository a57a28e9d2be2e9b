// What the canvas does for its fences and icons beyond the fences
// themselves: a folder opened or folded up as a fence, an entry moved out
// onto the desktop and a moved item stored.

#include "ui/desktop/canvas/items/fence_events.h"

#include "base/textnum.h"
#include "core/engine/engine.h"
#include "ui/desktop/canvas/shared/editing_canvas.h"
#include "ui/desktop/canvas/items/fence_coordinator.h"
#include "ui/desktop/canvas/items/icon_grid.h"
#include "ui/desktop/canvas/editing/workspace_sorter.h"
#include "ui/desktop/fence/fence_move_out.h"

namespace kestrune::ui::desktop {

void FenceEvents::_on_toggle_virtual_folder_fence(qint64 folder_id)
{
    // Nothing for a folder that is gone; otherwise the reload shows the
    // folder as a fence or as an icon, whichever it now is.
    if (m_canvas.engine()->toggle_virtual_folder_fence(folder_id).has_value())
        m_canvas.load_workspace_icons();
}

void FenceEvents::_on_fence_move_out(qint64 folder_id, qint64 file_id, const QString &name,
                                     const QString &original_path, const QString &extension)
{
    if (!m_canvas.active_workspace().id)
        return;
    const qint64 workspace_id = *m_canvas.active_workspace().id;
    const QString target = textnum::strip(original_path);
    const bool web = is_web_entry(target, extension);

    // The remote test comes before anything that may touch the target: a
    // path on another machine is neither classified on disk nor resolved.
    const std::optional<qsizetype> match = find_item_with_target(m_canvas.engine()->get_desktop_items(workspace_id),
                                                                 target, web, move_out_path_resolver());
    std::optional<core::DesktopItemSpec> item;
    if (!match) {
        const QString item_type = moved_out_item_type(target, web);
        const auto [x, y] = m_grid.find_next_free_slot(m_grid.get_occupied_positions(workspace_id), workspace_id);
        item = core::DesktopItemSpec{workspace_id, item_type, name, target, x, y};
    }
    // One write block: a failure leaves the entry in its fence and adds no
    // icon, and the user hears that nothing moved.
    bool moved = false;
    try {
        moved = m_canvas.engine()->move_file_out_to_desktop(folder_id, file_id, item);
    } catch (const std::exception &error) {
        qCWarning(lcCanvas).noquote() << "Moving a fence entry failed and was undone:"
                                      << QString::fromUtf8(error.what());
        m_canvas.show_toast(QStringLiteral("Could Not Move Item"),
                            QLatin1Char('\'') + name +
                                QStringLiteral("' could not be moved. Everything is as it was."));
        return;
    }
    if (!moved)
        qCDebug(lcCanvas) << "The moved-out entry had left its fence already";
    m_canvas.load_workspace_icons();

    // Fixed English, as the other move toasts. The toast shows names as
    // plain text, so a name that looks like markup stays as written.
    const QString message =
        match ? QLatin1Char('\'') + name + QStringLiteral("' is already on this desktop \u2014 removed from Fence.")
              : QStringLiteral("Placed '") + name + QStringLiteral("' back on the desktop.");
    m_canvas.show_toast(QStringLiteral("Moved to Desktop"), message);
}

void FenceEvents::_on_item_moved(qint64 item_id, int pos_x, int pos_y)
{
    m_canvas.engine()->update_desktop_item_pos(item_id, pos_x, pos_y);
    if (!m_fences.widgets().isEmpty())
        m_fences.sync_order_buttons();
    // The reload lays the icons out in sort order again.
    if (m_canvas.active_workspace().id && m_sorter.is_workspace_auto_sort_enabled(*m_canvas.active_workspace().id))
        m_canvas.load_workspace_icons();
}

} // namespace kestrune::ui::desktop
