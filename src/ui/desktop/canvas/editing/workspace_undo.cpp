// The per-workspace undo stacks of removals, moves and renames.

#include "ui/desktop/canvas/editing/workspace_undo.h"

#include "ui/desktop/canvas/shared/editing_canvas.h"

#include "core/engine/engine.h"
#include "core/text/i18n.h"
#include "base/textnum.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "core/storage/item_schemes.h"

#include <QSet>

#include <algorithm>

using namespace kestrune;

namespace {

constexpr int kUndoDepth = 30;
constexpr int kUndoneToastMs = 2500;

QString folder_target(qint64 folder_id)
{
    return core::VIRTUAL_PREFIX + QString::number(folder_id);
}

// Targets in order of first appearance, with how many of the items carry
// each.
QList<std::pair<QString, qint64>> count_folder_targets(const QList<core::DesktopItem> &items)
{
    QList<std::pair<QString, qint64>> counted;
    for (const core::DesktopItem &item : items) {
        const QString target = ui::desktop::virtual_folder_target(item.target_path);
        if (target.isEmpty())
            continue;
        const auto found = std::find_if(counted.begin(), counted.end(),
                                        [&](const auto &pair) { return pair.first == target; });
        if (found == counted.end())
            counted.append({target, 1});
        else
            ++found->second;
    }
    return counted;
}

// A folder that lies inside another captured folder comes back with that
// folder's subtree: capturing it again would re-create it twice (the second
// time as a clash with its own sibling name).
void drop_nested_folders(ui::desktop::UndoEntry::FolderSnapshots &snapshots)
{
    QSet<qint64> nested;
    for (const auto &[target, subtree] : snapshots) {
        for (qsizetype index = 1; index < subtree.folders.size(); ++index)
            nested.insert(subtree.folders.at(index).id);
    }
    snapshots.removeIf([&](const auto &pair) {
        return !pair.second.folders.isEmpty() && nested.contains(pair.second.folders.constFirst().id);
    });
}

// The subtree without the shortcuts that the entry's own items bring back:
// a sub-folder's shortcut removed by the user (before its parent folder's
// deletion could take it) would otherwise come back twice.
core::VirtualFolderSubtree without_removed_items(core::VirtualFolderSubtree subtree,
                                                 const QList<core::DesktopItem> &items)
{
    QSet<qint64> removed_ids;
    for (const core::DesktopItem &item : items) {
        if (item.id)
            removed_ids.insert(*item.id);
    }
    subtree.shortcuts.removeIf(
        [&](const core::DesktopItem &shortcut) { return shortcut.id && removed_ids.contains(*shortcut.id); });
    return subtree;
}

} // namespace

namespace kestrune::ui::desktop {

QString virtual_folder_target(const QString &target_path)
{
    const QString target = textnum::strip(target_path);
    return target.startsWith(core::VIRTUAL_PREFIX) ? target : QString();
}

std::optional<qint64> virtual_folder_id_of(QStringView target)
{
    const qsizetype separator = target.indexOf(u"://");
    if (separator < 0)
        return std::nullopt;
    return parse_item_id(target.mid(separator + 3));
}

} // namespace kestrune::ui::desktop

ui::desktop::UndoEntry::FolderSnapshots
ui::desktop::WorkspaceUndo::_capture_orphaning_vf_snapshots(const QList<core::DesktopItem> &items) const
{
    UndoEntry::FolderSnapshots snapshots;
    for (const auto &[target, count] : count_folder_targets(items)) {
        // Counted before anything is removed: a folder shown by any item
        // outside the list keeps its shortcut and is not deleted.
        if (m_canvas.engine()->count_desktop_items_for_target(target) > count)
            continue;
        const std::optional<qint64> folder_id = ui::desktop::virtual_folder_id_of(target);
        if (!folder_id)
            continue;
        if (std::optional<core::VirtualFolderSubtree> subtree = m_canvas.engine()->capture_virtual_folder_subtree(*folder_id))
            snapshots.append({target, std::move(*subtree)});
    }
    drop_nested_folders(snapshots);
    return snapshots;
}

void ui::desktop::WorkspaceUndo::_push_undo_entry(std::optional<qint64> workspace_id, const UndoEntry &entry)
{
    if (!workspace_id)
        return;
    QList<UndoEntry> &stack = m_undo_stacks[*workspace_id];
    stack.append(entry);
    if (stack.size() > kUndoDepth)
        stack.remove(0, stack.size() - kUndoDepth);
}

void ui::desktop::WorkspaceUndo::_record_move_undo(const QList<std::tuple<qint64, int, int>> &moved_entries)
{
    if (!m_canvas.active_workspace().id || moved_entries.isEmpty())
        return;
    QList<UndoEntry::Move> moves;
    moves.reserve(moved_entries.size());
    for (const auto &[item_id, x, y] : moved_entries)
        moves.append({item_id, x, y});
    _push_undo_entry(m_canvas.active_workspace().id, UndoEntry::move_items(std::move(moves)));
}

void ui::desktop::WorkspaceUndo::_record_rename_undo(std::optional<qint64> item_id, const QString &old_name,
                                        const QString &new_name, std::optional<qint64> vf_id)
{
    if (!m_canvas.active_workspace().id || old_name == new_name)
        return;
    _push_undo_entry(m_canvas.active_workspace().id, UndoEntry::rename_item(item_id, vf_id, old_name, new_name));
}

bool ui::desktop::WorkspaceUndo::can_undo_workspace_action(std::optional<qint64> workspace_id) const
{
    const std::optional<qint64> ws = workspace_id ? workspace_id : m_canvas.active_workspace().id;
    if (!ws)
        return false;
    const auto found = m_undo_stacks.find(*ws);
    return found != m_undo_stacks.end() && !found->second.isEmpty();
}

QString ui::desktop::WorkspaceUndo::get_undo_action_label(std::optional<qint64> workspace_id) const
{
    const QString plain = core::t(QStringLiteral("canvas.undo_action"), QStringLiteral("Undo"));
    const std::optional<qint64> ws = workspace_id ? workspace_id : m_canvas.active_workspace().id;
    if (!ws || !can_undo_workspace_action(ws))
        return plain;
    const UndoEntry &entry = m_undo_stacks.at(*ws).constLast();
    if (entry.kind == UndoEntry::DELETE_ITEMS) {
        if (entry.items.size() == 1)
            return core::t(QStringLiteral("canvas.undo_delete_one"), QStringLiteral("Undo Remove '{name}'"),
                           {{QStringLiteral("name"), entry.items.constFirst().name}});
        return core::t(QStringLiteral("canvas.undo_delete_many"), QStringLiteral("Undo Remove {count} Items"),
                       {{QStringLiteral("count"), QString::number(entry.items.size())}});
    }
    if (entry.kind == UndoEntry::MOVE_ITEMS)
        return core::t(QStringLiteral("canvas.undo_move"), QStringLiteral("Undo Move"));
    if (entry.kind == UndoEntry::RENAME_ITEM)
        return core::t(QStringLiteral("canvas.undo_rename"), QStringLiteral("Undo Rename '{name}'"),
                       {{QStringLiteral("name"), entry.new_name}});
    return plain;
}

bool ui::desktop::WorkspaceUndo::undo_last_workspace_action()
{
    if (!m_canvas.active_workspace().id || !can_undo_workspace_action())
        return false;
    // Taken off for good: an entry that undoes nothing (or fails halfway)
    // must not block the older ones behind it.
    const UndoEntry entry = m_undo_stacks[*m_canvas.active_workspace().id].takeLast();
    QString message;
    if (entry.kind == UndoEntry::DELETE_ITEMS)
        message = _undo_delete_items(entry);
    else if (entry.kind == UndoEntry::MOVE_ITEMS)
        message = _undo_move_items(entry);
    else if (entry.kind == UndoEntry::RENAME_ITEM)
        message = _undo_rename_item(entry);
    if (message.isEmpty())
        return false;
    ui::desktop::ShowToastOptions options;
    options.timeout_ms = kUndoneToastMs;
    m_canvas.show_toast(core::t(QStringLiteral("canvas.undone_title"), QStringLiteral("Undone")), message, options);
    return true;
}

QString ui::desktop::WorkspaceUndo::_undo_delete_items(const UndoEntry &entry)
{
    // Folders first, parents before children, so the items can point at
    // them; a folder whose old id was taken meanwhile comes back under a
    // new one, and every reference to it follows.
    QHash<QString, QString> retarget;
    for (const auto &[old_target, subtree] : entry.vf_snapshots) {
        const QHash<qint64, qint64> ids =
            m_canvas.engine()->restore_virtual_folder_subtree(without_removed_items(subtree, entry.items));
        for (auto it = ids.constBegin(); it != ids.constEnd(); ++it)
            retarget.insert(folder_target(it.key()), folder_target(it.value()));
        if (!subtree.folders.isEmpty()) {
            const auto root = ids.constFind(subtree.folders.constFirst().id);
            if (root != ids.constEnd())
                retarget.insert(old_target, folder_target(*root));
        }
    }

    int restored = 0;
    QString last_name;
    for (const core::DesktopItem &item : entry.items) {
        core::DesktopItem copy = item;
        copy.id.reset();
        const auto mapped = retarget.constFind(textnum::strip(copy.target_path));
        if (mapped != retarget.constEnd())
            copy.target_path = *mapped;
        if (const std::optional<core::DesktopItem> back = m_canvas.engine()->restore_desktop_item(copy)) {
            ++restored;
            last_name = back->name;
        }
    }
    // Folders restored above stay even when no item came back: they hold
    // the user's links, and nothing else would bring them back.
    if (restored == 0)
        return QString();
    m_canvas.load_workspace_icons();
    m_canvas._sync_target_watcher();
    if (ui::desktop::FileChangeNotifier *notifier = m_canvas.file_notifier())
        notifier->emit_badge_count();
    return restored == 1 ? QStringLiteral("Restored '%1'.").arg(last_name)
                         : QStringLiteral("Restored %1 items.").arg(restored);
}

QString ui::desktop::WorkspaceUndo::_undo_move_items(const UndoEntry &entry)
{
    // Only rows the database really changed count: an item removed since
    // (or restored under a new id) has no row to move back, and claiming
    // its position was restored would be false.
    int changed = 0;
    for (const auto &[item_id, x, y] : entry.moves) {
        if (m_canvas.engine()->update_desktop_item_pos(item_id, x, y))
            ++changed;
    }
    // Nothing written, nothing to show: no reload either, as for any entry
    // that undoes nothing.
    if (changed == 0)
        return QString();
    m_canvas.load_workspace_icons();
    return changed == 1 ? QStringLiteral("Restored icon position.")
                        : QStringLiteral("Restored %1 icon positions.").arg(changed);
}

QString ui::desktop::WorkspaceUndo::_undo_rename_item(const UndoEntry &entry)
{
    const QString name = textnum::strip(entry.old_name);
    if (name.isEmpty())
        return QString();
    bool changed = false;
    bool item_pending = entry.item_id.has_value();
    if (entry.vf_id && *entry.vf_id != 0) {
        try {
            changed = m_canvas.engine()->rename_virtual_folder(*entry.vf_id, name);
            // The folder rename names its shortcuts too; only a folder that
            // is gone leaves the item to be named alone.
            item_pending = item_pending && !changed;
        } catch (const std::exception &error) {
            // The folder store refuses the old name now (a sibling took
            // it): the shortcut alone gets it back.
            qCInfo(lcCanvas).noquote() << "Restoring the folder name failed, restoring the item's:" << error.what();
        }
    }
    if (item_pending)
        changed = m_canvas.engine()->update_desktop_item(*entry.item_id, name) || changed;
    // As for moves: a rename that reached no row restored nothing, so the
    // canvas is left as it is and says nothing.
    if (!changed)
        return QString();
    m_canvas.load_workspace_icons();
    return QStringLiteral("Restored name '%1'.").arg(name);
}
