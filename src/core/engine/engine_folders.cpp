// Virtual folders of VirtualEngine: create, read, list, rename and delete,
// with the desktop shortcuts "virtual://<id>" kept in step, and the fence
// state stored in each folder's row.

#include "core/engine/engine.h"
#include "core/engine/entry_notes.h"

#include "core/storage/database.h"
#include "core/storage/sqlite.h"
#include "base/textnum.h"
#include "core/storage/row_values.h"

#include <QMetaType>

#include <algorithm>

namespace kestrune::core {

using rowvalues::optionalInteger;
using rowvalues::textAsStored;
using rowvalues::textParam;

namespace {

const QString kFolderColumns = QStringLiteral(
    "id, workspace_id, parent_id, name, folder_type, icon, color, display_order, "
    "is_expanded, fence_width, fence_height, created_at");

// The fence widget's own limits; a stored size outside them could not be
// shown as stored anyway.
constexpr qint64 kMinFenceWidth = 240;
constexpr qint64 kMaxFenceWidth = 1200;
constexpr qint64 kMinFenceHeight = 170;
constexpr qint64 kMaxFenceHeight = 900;
// Both defaults lie inside the limits above, so writing a default size back through the setter
// leaves it unchanged.
constexpr qint64 kDefaultFenceWidth = 360;
constexpr qint64 kDefaultFenceHeight = 270;

QString folderShortcutTarget(qint64 folderId)
{
    return QStringLiteral("virtual://") + QString::number(folderId);
}

// A stored size of 0 (or none) is a row written before fences had sizes.
qint64 sizeOrDefault(const Row &row, QStringView column, qint64 fallback)
{
    // NULL and 0 both end up as 0 here and take the fallback. Any other stored number is returned
    // as it is, since the clamping happens on writing.
    const qint64 size = optionalInteger(rowvalues::laterColumn(row, column)).value_or(0);
    return size == 0 ? fallback : size;
}

} // namespace

VirtualFolder VirtualEngine::create_virtual_folder(qint64 workspace_id, const QString &name,
                                                   std::optional<qint64> parent_id, FolderType folder_type,
                                                   const QString &icon, const QString &color) const
{
    const QString cleanName = textnum::strip(name);
    // The new order is one above the highest in the whole workspace, not among the siblings:
    // orders 1, 2 and 5 give 6, and a workspace without folders gives 1. This is why workspace_id
    // is bound twice. A missing parent_id is bound as NULL.
    const qint64 newId = m_db->transaction([&](Connection &conn) {
        // The order is taken inside the insert so two creates never share it.
        conn.execute(QStringLiteral("INSERT INTO virtual_folders (workspace_id, parent_id, name, folder_type, icon, "
                                    "color, display_order) VALUES (?, ?, ?, ?, ?, ?, "
                                    "(SELECT COALESCE(MAX(display_order), 0) + 1 FROM virtual_folders "
                                    "WHERE workspace_id = ?))"),
                     {workspace_id, parent_id ? QVariant(*parent_id) : QVariant(), textParam(cleanName),
                      to_text(folder_type), textParam(icon), textParam(color), workspace_id});
        // SQLite keeps the last row id per connection, so it is read here, before another insert
        // on this connection can replace it.
        return conn.last_insert_rowid();
    });
    // Built from the arguments without reading the row back, so display_order, the fence fields
    // and created_at hold the struct's own defaults. Use get_virtual_folder to see the stored
    // values.
    return VirtualFolder{.id = newId,
                         .workspace_id = workspace_id,
                         .name = cleanName,
                         .parent_id = parent_id,
                         .folder_type = folder_type,
                         .icon = icon,
                         .color = color};
}

// Values are looked up by column name, so the order in kFolderColumns is free, but a column read
// here has to be listed there as well.
VirtualFolder VirtualEngine::_row_to_virtual_folder(const Row &row)
{
    VirtualFolder folder;
    folder.id = optionalInteger(row.value(u"id"));
    folder.workspace_id = row.value(u"workspace_id").toLongLong();
    folder.parent_id = optionalInteger(row.value(u"parent_id"));
    folder.name = textAsStored(row.value(u"name"));
    folder.folder_type = require_from_text<FolderType>(textAsStored(row.value(u"folder_type")));
    folder.icon = textAsStored(row.value(u"icon"));
    folder.color = textAsStored(row.value(u"color"));
    folder.display_order = row.value(u"display_order").toLongLong();
    folder.is_expanded = rowvalues::flagIsSet(rowvalues::laterColumn(row, u"is_expanded"));
    folder.fence_width = sizeOrDefault(row, u"fence_width", kDefaultFenceWidth);
    folder.fence_height = sizeOrDefault(row, u"fence_height", kDefaultFenceHeight);
    folder.created_at = timestamp_from_value(row.value(u"created_at"));
    return folder;
}

std::optional<VirtualFolder> VirtualEngine::get_virtual_folder(qint64 virtual_folder_id) const
{
    const auto row = m_db->connection([&](Connection &conn) {
        return conn.query_one(QStringLiteral("SELECT ") + kFolderColumns +
                                  QStringLiteral(" FROM virtual_folders WHERE id = ?"),
                              {virtual_folder_id});
    });
    if (!row)
        return std::nullopt;
    return _row_to_virtual_folder(*row);
}

// The list is flat and holds sub-folders of every depth; parent_id tells where each belongs. The
// name only decides between folders with equal display_order.
QList<VirtualFolder> VirtualEngine::get_virtual_folders(qint64 workspace_id) const
{
    const QList<Row> rows = m_db->connection([&](Connection &conn) {
        return conn.query_all(QStringLiteral("SELECT ") + kFolderColumns +
                                  QStringLiteral(" FROM virtual_folders WHERE workspace_id = ? "
                                                 "ORDER BY display_order ASC, name ASC"),
                              {workspace_id});
    });
    QList<VirtualFolder> folders;
    folders.reserve(rows.size());
    for (const Row &row : rows)
        folders.append(_row_to_virtual_folder(row));
    return folders;
}

bool VirtualEngine::delete_virtual_folder(qint64 virtual_folder_id) const
{
    QStringList unlinked;
    m_db->transaction([&](Connection &conn) {
        // UNION, not UNION ALL: a folder met again is not walked again, so a
        // damaged parent chain (a loop) ends the walk instead of feeding it.
        const QList<Row> subtree = conn.query_all(
            QStringLiteral("WITH RECURSIVE subtree(id) AS ("
                           " SELECT id FROM virtual_folders WHERE id = ?"
                           " UNION"
                           " SELECT vf.id FROM virtual_folders vf JOIN subtree s ON vf.parent_id = s.id)"
                           " SELECT id FROM subtree"),
            {virtual_folder_id});
        // Each inner list is the parameter set for one run of the DELETE below.
        QList<QVariantList> targets;
        targets.reserve(subtree.size());
        for (const Row &row : subtree) {
            targets.append({folderShortcutTarget(row.value(u"id").toLongLong())});
            unlinked += entry_notes::linked_paths(conn, row.value(u"id").toLongLong());
        }
        // An unknown id gives an empty subtree, so there is nothing to run the batch with.
        if (!targets.isEmpty())
            conn.execute_many(QStringLiteral("DELETE FROM workspace_desktop_items WHERE target_path = ?"), targets);
        // The schema's cascades take the sub-folders, their links and rules.
        conn.execute(QStringLiteral("DELETE FROM virtual_folders WHERE id = ?"), {virtual_folder_id});
    });
    // Noted after the transaction has returned, so an exception out of it leaves no note for links
    // that still exist.
    m_db->target_notes().note(unlinked);
    return true;
}

// Counts across all workspaces. A blank target gives 0 without a query.
qint64 VirtualEngine::count_desktop_items_for_target(const QString &target_path) const
{
    const QString target = textnum::strip(target_path);
    if (target.isEmpty())
        return 0;
    const auto row = m_db->connection([&](Connection &conn) {
        return conn.query_one(
            QStringLiteral("SELECT COUNT(*) AS n FROM workspace_desktop_items WHERE target_path = ?"), {target});
    });
    return row ? row->value(u"n").toLongLong() : 0;
}

bool VirtualEngine::rename_virtual_folder(qint64 virtual_folder_id, const QString &new_name) const
{
    const QString cleanName = textnum::strip(new_name);
    if (cleanName.isEmpty())
        return false;
    // The shortcuts take the new name in the same transaction, in every workspace. The result
    // depends on the folder row alone, so a folder without shortcuts still gives true.
    return m_db->transaction([&](Connection &conn) {
        const int changed = conn.execute(QStringLiteral("UPDATE virtual_folders SET name = ? WHERE id = ?"),
                                         {cleanName, virtual_folder_id});
        conn.execute(QStringLiteral("UPDATE workspace_desktop_items SET name = ? WHERE target_path = ?"),
                     {cleanName, folderShortcutTarget(virtual_folder_id)});
        return changed > 0;
    });
}

bool VirtualEngine::set_virtual_folder_fence_state(qint64 virtual_folder_id, std::optional<bool> is_expanded,
                                                   std::optional<qint64> fence_width,
                                                   std::optional<qint64> fence_height) const
{
    // Each assignment is added together with its parameter, because the placeholders are filled by
    // position. Absent arguments add nothing and leave their columns as they are.
    QStringList assignments;
    QVariantList params;
    if (is_expanded) {
        assignments.append(QStringLiteral("is_expanded = ?"));
        params.append(*is_expanded ? 1 : 0);
    }
    if (fence_width) {
        assignments.append(QStringLiteral("fence_width = ?"));
        // Out-of-range sizes are pulled to the nearest limit instead of being refused: a width of
        // 2000 is stored as 1200, a height of 100 as 170.
        params.append(std::clamp(*fence_width, kMinFenceWidth, kMaxFenceWidth));
    }
    if (fence_height) {
        assignments.append(QStringLiteral("fence_height = ?"));
        params.append(std::clamp(*fence_height, kMinFenceHeight, kMaxFenceHeight));
    }
    // Without this return the UPDATE would have an empty SET list, which is not valid SQL.
    if (assignments.isEmpty())
        return false;
    // The id goes last because the WHERE placeholder follows all the assignments.
    params.append(virtual_folder_id);
    const QString sql = QStringLiteral("UPDATE virtual_folders SET ") + assignments.join(QStringLiteral(", ")) +
                        QStringLiteral(" WHERE id = ?");
    return m_db->transaction([&](Connection &conn) { return conn.execute(sql, params) > 0; });
}

std::optional<bool> VirtualEngine::toggle_virtual_folder_fence(qint64 virtual_folder_id) const
{
    const auto folder = get_virtual_folder(virtual_folder_id);
    if (!folder)
        return std::nullopt;
    const bool expanded = !folder->is_expanded;
    // Only the expanded flag is passed, so the stored sizes stay. False here means no row was
    // updated, and the caller gets the same empty result as for an unknown folder.
    if (!set_virtual_folder_fence_state(virtual_folder_id, expanded))
        return std::nullopt;
    return expanded;
}

} // namespace kestrune::core
