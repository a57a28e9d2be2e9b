// The fences' requests: expand and collapse, size, opacity, moves and
// entries moved out onto the desktop.

#include "ui/desktop/canvas/canvas.h"

#include "core/database.h"
#include "core/engine.h"
#include "base/textnum.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_move_out.h"

using namespace kestrune;

void KestruneCanvas::_on_toggle_virtual_folder_fence(qint64 folder_id)
{
    // Nothing for a folder that is gone; otherwise the reload shows the
    // folder as a fence or as an icon, whichever it now is.
    if (m_engine->toggle_virtual_folder_fence(folder_id).has_value())
        load_workspace_icons();
}

void KestruneCanvas::_on_fence_collapse_requested(qint64 folder_id)
{
    // The stored size stays, so the fence opens again as it was.
    if (m_engine->set_virtual_folder_fence_state(folder_id, false))
        load_workspace_icons();
}

void KestruneCanvas::_on_fence_resized(qint64 folder_id, int width, int height)
{
    // The fence already has its new size; only the store is missing. The
    // engine keeps the size within the fence's limits.
    m_engine->set_virtual_folder_fence_state(folder_id, std::nullopt, width, height);
}

void KestruneCanvas::apply_fence_opacity(int pct)
{
    const int value = ui::desktop::clamp_fence_opacity(pct);
    for (DesktopFenceWidget *fence : m_fence_widgets) {
        if (fence)
            fence->set_opacity_pct(value);
    }
}

void KestruneCanvas::_persist_fence_opacity(int pct)
{
    const int value = ui::desktop::clamp_fence_opacity(pct);
    m_db->set_setting(QStringLiteral("fence_opacity"), QString::number(value));
    apply_fence_opacity(value);
}

void KestruneCanvas::_on_fence_move_out(qint64 folder_id, qint64 file_id, const QString &name,
                                        const QString &original_path, const QString &extension)
{
    if (!m_active_workspace.id)
        return;
    const qint64 workspace_id = *m_active_workspace.id;
    const QString target = textnum::strip(original_path);
    const bool web = ui::desktop::is_web_entry(target, extension);

    // The remote test comes before anything that may touch the target: a
    // path on another machine is neither classified on disk nor resolved.
    const std::optional<qsizetype> match = ui::desktop::find_item_with_target(
        m_engine->get_desktop_items(workspace_id), target, web, ui::desktop::move_out_path_resolver());
    std::optional<core::DesktopItemSpec> item;
    if (!match) {
        const QString item_type = ui::desktop::moved_out_item_type(target, web);
        const auto [x, y] = find_next_free_slot(get_occupied_positions(workspace_id), workspace_id);
        item = core::DesktopItemSpec{workspace_id, item_type, name, target, x, y};
    }
    // One write block: a failure leaves the entry in its fence and adds no
    // icon, and the user hears that nothing moved.
    bool moved = false;
    try {
        moved = m_engine->move_file_out_to_desktop(folder_id, file_id, item);
    } catch (const std::exception &error) {
        qCWarning(lcCanvas).noquote() << "Moving a fence entry failed and was undone:"
                                      << QString::fromUtf8(error.what());
        show_toast(QStringLiteral("Could Not Move Item"),
                   QLatin1Char('\'') + name + QStringLiteral("' could not be moved. Everything is as it was."));
        return;
    }
    if (!moved)
        qCDebug(lcCanvas) << "The moved-out entry had left its fence already";
    load_workspace_icons();

    // Fixed English, as the other move toasts. The toast shows names as
    // plain text, so a name that looks like markup stays as written.
    const QString message = match
        ? QLatin1Char('\'') + name + QStringLiteral("' is already on this desktop \u2014 removed from Fence.")
        : QStringLiteral("Placed '") + name + QStringLiteral("' back on the desktop.");
    show_toast(QStringLiteral("Moved to Desktop"), message);
}

void KestruneCanvas::_refresh_fence_if_open(qint64 folder_id)
{
    for (DesktopFenceWidget *fence : m_fence_widgets) {
        if (fence && fence->folder_id() == folder_id)
            fence->reload_items();
    }
}

void KestruneCanvas::_on_item_moved(qint64 item_id, int pos_x, int pos_y)
{
    m_engine->update_desktop_item_pos(item_id, pos_x, pos_y);
    if (!m_fence_widgets.isEmpty())
        _sync_fence_order_buttons();
    // The reload lays the icons out in sort order again.
    if (m_active_workspace.id && is_workspace_auto_sort_enabled(*m_active_workspace.id))
        load_workspace_icons();
}
