// A virtual folder with its whole subtree, captured before a removal and
// re-created by an undo. The single-folder snapshot and restore do the work
// for each folder; this file adds the walk over the sub-folders, the id
// mapping between them and their desktop shortcuts.

#include "core/engine/engine.h"

#include "core/storage/database.h"
#include "core/storage/sqlite.h"

#include <QSet>

#include <algorithm>

namespace kestrune::core {

namespace {

QString shortcutTarget(qint64 folderId)
{
    return QStringLiteral("virtual://") + QString::number(folderId);
}

// The folder's id and the ids of every folder below it, parents first.
// The visited set keeps a damaged parent chain (a cycle) from looping.
QList<qint64> subtreeIds(Connection &conn, qint64 rootId)
{
    QList<qint64> ids{rootId};
    QSet<qint64> seen{rootId};
    for (qsizetype next = 0; next < ids.size(); ++next) {
        const QList<Row> children = conn.query_all(
            QStringLiteral("SELECT id FROM virtual_folders WHERE parent_id = ? ORDER BY id"), {ids.at(next)});
        for (const Row &child : children) {
            const qint64 id = child.value(u"id").toLongLong();
            if (!seen.contains(id)) {
                seen.insert(id);
                ids.append(id);
            }
        }
    }
    return ids;
}

} // namespace

std::optional<VirtualFolderSubtree> VirtualEngine::capture_virtual_folder_subtree(qint64 virtual_folder_id) const
{
    std::optional<VirtualFolderSnapshot> root = capture_virtual_folder_snapshot(virtual_folder_id);
    if (!root)
        return std::nullopt;

    const QList<qint64> ids = m_db->connection([&](Connection &conn) { return subtreeIds(conn, virtual_folder_id); });
    VirtualFolderSubtree subtree;
    subtree.folders.append(*root);
    for (qsizetype index = 1; index < ids.size(); ++index) {
        // A sub-folder removed between the two reads has nothing to restore.
        if (std::optional<VirtualFolderSnapshot> folder = capture_virtual_folder_snapshot(ids.at(index)))
            subtree.folders.append(*folder);
    }

    m_db->connection([&](Connection &conn) {
        for (qsizetype index = 1; index < subtree.folders.size(); ++index) {
            const QList<Row> rows =
                conn.query_all(QStringLiteral("SELECT * FROM workspace_desktop_items WHERE target_path = ?"),
                               {shortcutTarget(subtree.folders.at(index).id)});
            for (const Row &row : rows)
                subtree.shortcuts.append(_row_to_desktop_item(row));
        }
    });
    std::sort(subtree.shortcuts.begin(), subtree.shortcuts.end(),
              [](const DesktopItem &a, const DesktopItem &b) { return a.id.value_or(0) < b.id.value_or(0); });
    return subtree;
}

QHash<qint64, qint64> VirtualEngine::restore_virtual_folder_subtree(const VirtualFolderSubtree &subtree) const
{
    QHash<qint64, qint64> restored;
    for (VirtualFolderSnapshot folder : subtree.folders) {
        // A parent that came back under another id takes its children
        // along; one that did not come back leaves the child at the top
        // level, as the single-folder restore does for a missing parent.
        if (folder.parent_id) {
            const auto parent = restored.constFind(*folder.parent_id);
            if (parent != restored.constEnd())
                folder.parent_id = *parent;
        }
        if (const std::optional<qint64> id = restore_virtual_folder_snapshot(folder); id && *id != 0)
            restored.insert(folder.id, *id);
    }

    for (const DesktopItem &shortcut : subtree.shortcuts) {
        const auto folder = std::find_if(restored.constKeyValueBegin(), restored.constKeyValueEnd(),
                                         [&](const auto &pair) { return shortcutTarget(pair.first) == shortcut.target_path; });
        // A shortcut to a folder that did not come back would show nothing,
        // and one of a workspace deleted meanwhile has nowhere to go.
        if (folder == restored.constKeyValueEnd() || !get_workspace(shortcut.workspace_id))
            continue;
        DesktopItem copy = shortcut;
        copy.id.reset();
        copy.target_path = shortcutTarget((*folder).second);
        restore_desktop_item(copy);
    }
    return restored;
}

} // namespace kestrune::core
