// Removing desktop items and virtual folders, with the question before the
// last shortcut of a virtual folder goes.

#include "ui/desktop/canvas/editing/item_removal.h"

#include "ui/desktop/canvas/shared/editing_canvas.h"
#include "ui/desktop/canvas/editing/workspace_undo.h"

#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/dialogs/folder_window/folder_window.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>

using namespace kestrune;

namespace {

// The delete question with `names` in it. Names are the user's text and go
// in as plain text: a folder called "<b>x</b>" must read as exactly that.
bool ask_delete_virtual_folder(QWidget *parent, const QString &names)
{
    const QString question = core::t(QStringLiteral("canvas.delete_vf_msg"),
                                     QStringLiteral("Delete virtual folder '{name}' and remove it from your desktop?"
                                                    "\n\nYour original files on disk will NOT be modified or deleted."),
                                     {{QStringLiteral("name"), names}});
    const auto answer = ui::prompts().question(
        parent, core::t(QStringLiteral("canvas.delete_vf_title"), QStringLiteral("Delete Virtual Folder")),
        ui::plain_prompt_text(question), QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

} // namespace

void ui::desktop::ItemRemoval::delete_selected_icons()
{
    // Copies of the records, taken now: the question below runs a nested
    // event loop in which a reload may retire every icon. The selection is
    // the items', widgets or not.
    QList<core::DesktopItem> chosen = m_canvas.get_selected_items();
    if (chosen.isEmpty()) {
        for (const ui::desktop::DraggableDesktopIcon *icon : m_canvas._icon_widgets()) {
            if (icon->hasFocus()) {
                chosen << icon->item();
                break;
            }
        }
    }
    QList<core::DesktopItem> candidates;
    for (const core::DesktopItem &item : std::as_const(chosen)) {
        if (item.id && *item.id != 0)
            candidates << item;
    }
    if (candidates.isEmpty())
        return;
    if (!_confirm_removing_last_virtual_folders(candidates))
        return;
    const ui::desktop::UndoEntry::FolderSnapshots snapshots = m_undo._capture_orphaning_vf_snapshots(candidates);

    QList<core::DesktopItem> removed;
    for (const core::DesktopItem &item : std::as_const(candidates)) {
        if (m_canvas.engine()->delete_desktop_item(*item.id))
            removed << item;
        // Also when the row was already gone: its history and its folder
        // still need tidying.
        if (!item.target_path.isEmpty())
            _tidy_after_removal(item.target_path);
    }
    if (!removed.isEmpty())
        m_undo._push_undo_entry(m_canvas.active_workspace().id, ui::desktop::UndoEntry::delete_items(removed, snapshots));
    after_removal();
}

void ui::desktop::ItemRemoval::_tidy_after_removal(const QString &target)
{
    m_canvas.engine()->resolve_file_change_events_for_path(target);
    _cleanup_orphaned_virtual_folder_if_unused(target);
    if (ui::desktop::FileChangeNotifier *notifier = m_canvas.file_notifier())
        notifier->dismiss_event_toast(0, target, QStringLiteral("desktop_delete"));
}

bool ui::desktop::ItemRemoval::_cleanup_orphaned_virtual_folder_if_unused(const QString &target_path)
{
    const QString target = ui::desktop::virtual_folder_target(target_path);
    if (target.isEmpty())
        return false;
    const std::optional<qint64> folder_id = ui::desktop::virtual_folder_id_of(target);
    if (!folder_id)
        return false;
    if (m_canvas.engine()->count_desktop_items_for_target(target) != 0)
        return false;
    m_canvas.engine()->delete_virtual_folder(*folder_id);
    _close_folder_windows(*folder_id);
    return true;
}

void ui::desktop::ItemRemoval::_close_folder_windows(qint64 folder_id)
{
    // Collected first: closing one window may destroy it and change the
    // list of top-level widgets.
    QList<QPointer<ui::dialogs::VirtualFolderWindow>> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<ui::dialogs::VirtualFolderWindow *>(widget);
        if (window && window->folder_id() == folder_id)
            windows << window;
    }
    for (const QPointer<ui::dialogs::VirtualFolderWindow> &window : std::as_const(windows)) {
        if (!window)
            continue;
        // A window that fails to close must not keep the others open.
        core::guarded(lcCanvas(), "closing a deleted folder's window", [&] { window->close(); });
    }
}

bool ui::desktop::ItemRemoval::delete_virtual_folder_with_confirm(qint64 folder_id, const QString &folder_name)
{
    QString name = folder_name;
    if (name.isEmpty()) {
        const std::optional<core::VirtualFolder> folder = m_canvas.engine()->get_virtual_folder(folder_id);
        name = folder ? folder->name : QStringLiteral("Virtual Folder #%1").arg(folder_id);
    }
    const QPointer<QWidget> self(&m_window);
    const bool yes = ask_delete_virtual_folder(&m_window, name);
    if (!self || !yes)
        return false;
    m_canvas.engine()->delete_virtual_folder(folder_id);
    _close_folder_windows(folder_id);
    m_canvas.load_workspace_icons();
    m_canvas._sync_target_watcher();
    return true;
}

bool ui::desktop::ItemRemoval::_confirm_removing_last_virtual_folders(const QList<core::DesktopItem> &items_to_remove)
{
    // Per target, in order of first appearance: how many of the items carry
    // it, and the name of the first one (its target when the name is empty).
    struct Counted
    {
        QString target;
        QString name;
        qint64 count = 0;
    };
    QList<Counted> counted;
    for (const core::DesktopItem &item : items_to_remove) {
        const QString target = ui::desktop::virtual_folder_target(item.target_path);
        if (target.isEmpty())
            continue;
        const auto found = std::find_if(counted.begin(), counted.end(),
                                        [&](const Counted &entry) { return entry.target == target; });
        if (found != counted.end())
            ++found->count;
        else
            counted.append({target, item.name.isEmpty() ? target : item.name, 1});
    }

    QStringList last_names;
    for (const Counted &entry : std::as_const(counted)) {
        const qint64 references = m_canvas.engine()->count_desktop_items_for_target(entry.target);
        if (references > 0 && references <= entry.count)
            last_names << entry.name;
    }
    if (last_names.isEmpty())
        return true;
    const QPointer<QWidget> self(&m_window);
    const bool yes = ask_delete_virtual_folder(&m_window, last_names.join(QStringLiteral(", ")));
    return self && yes;
}

void ui::desktop::ItemRemoval::_on_item_deleted(qint64 item_id)
{
    const std::optional<core::DesktopItem> item = m_canvas.engine()->get_desktop_item_by_id(item_id);
    if (item && !_confirm_removing_last_virtual_folders({*item}))
        return;
    const ui::desktop::UndoEntry::FolderSnapshots snapshots =
        item ? m_undo._capture_orphaning_vf_snapshots({*item}) : ui::desktop::UndoEntry::FolderSnapshots{};
    const QString target = item ? item->target_path : QString();

    if (m_canvas.engine()->delete_desktop_item(item_id) && item)
        m_undo._push_undo_entry(item->workspace_id, ui::desktop::UndoEntry::delete_items({*item}, snapshots));
    if (!target.isEmpty())
        _tidy_after_removal(target);
    after_removal();
}

void ui::desktop::ItemRemoval::after_removal()
{
    m_canvas.load_workspace_icons();
    if (ui::desktop::FileChangeNotifier *notifier = m_canvas.file_notifier())
        notifier->emit_badge_count();
}
