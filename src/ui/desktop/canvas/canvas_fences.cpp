// What the canvas does for its fences beyond the fences themselves (those
// are the fence coordinator's): a folder opened or folded up as a fence, a
// moved item stored, an entry moved out onto the desktop, and where each
// fence's requests go.

#include "ui/desktop/canvas/canvas.h"

#include "core/engine.h"
#include "base/entry_guard.h"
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
        const auto [x, y] = m_grid.find_next_free_slot(m_grid.get_occupied_positions(workspace_id), workspace_id);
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

void KestruneCanvas::_on_item_moved(qint64 item_id, int pos_x, int pos_y)
{
    m_engine->update_desktop_item_pos(item_id, pos_x, pos_y);
    if (!m_fences.widgets().isEmpty())
        m_fences.sync_order_buttons();
    // The reload lays the icons out in sort order again.
    if (m_active_workspace.id && m_sorter.is_workspace_auto_sort_enabled(*m_active_workspace.id))
        load_workspace_icons();
}

void KestruneCanvas::connect_fence(DesktopFenceWidget *fence)
{
    using Fence = DesktopFenceWidget;
    const QLoggingCategory &log = lcCanvas();
    connect(fence, &Fence::collapse_requested, this,
            core::guard_entry(log, "fence collapse", [this](qint64 id) { m_fences.collapse(id); }));
    connect(fence, &Fence::open_window_requested, this,
            core::guard_entry(log, "fence folder window",
                              [this](qint64 id, const QString &name) { _open_virtual_folder_window(id, name); }));
    connect(fence, &Fence::send_to_right_requested, this,
            core::guard_entry(log, "fence send to right", [this](qint64 id) { m_fences.send_to_right(id); }));
    connect(fence, &Fence::move_order_requested, this,
            core::guard_entry(log, "fence order",
                              [this](qint64 id, int direction) { m_fences.move_order(id, direction); }));
    connect(fence, &Fence::moved, this,
            core::guard_entry(log, "fence moved", [this](qint64 id, int x, int y) { _on_item_moved(id, x, y); }));
    connect(fence, &Fence::resized, this,
            core::guard_entry(log, "fence resized",
                              [this](qint64 id, int w, int h) { m_fences.store_size(id, w, h); }));
    connect(fence, &Fence::deleted, this,
            core::guard_entry(log, "fence deleted", [this](qint64 id) { m_removal._on_item_deleted(id); }));
    connect(fence, &Fence::delete_folder_requested, this,
            core::guard_entry(log, "fence delete folder", [this](qint64 id, const QString &name) {
                delete_virtual_folder_with_confirm(id, name);
            }));
    connect(fence, &Fence::move_out_requested, this,
            core::guard_entry(log, "fence move out",
                              [this](qint64 folder_id, qint64 file_id, const QString &name, const QString &path,
                                     const QString &extension) {
                                  _on_fence_move_out(folder_id, file_id, name, path, extension);
                              }));
    // Target sync hears of the fence's new entries even before the watcher
    // has started; the hand-over never fails to its caller.
    connect(fence, &Fence::items_changed, this,
            core::guard_entry(log, "fence entries changed", [this](qint64) { m_changes._sync_target_watcher(); }));
    connect(fence, &Fence::opacity_changed, this,
            core::guard_entry(log, "fence opacity preview", [this](int pct) { m_fences.apply_opacity(pct); }));
    connect(fence, &Fence::opacity_committed, this,
            core::guard_entry(log, "fence opacity commit", [this](int pct) { m_fences.persist_opacity(pct); }));
}

