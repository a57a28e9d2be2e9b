// The links between virtual folders and indexed entries: adding an existing
// entry, removing a link, storing a new manual order, and reading a folder's
// entries or an entry's folders. Indexed entries themselves are written by
// the linking of targets (engine_link_targets.cpp).

#include "core/engine/engine.h"
#include "core/engine/engine_ids.h"
#include "core/engine/entry_notes.h"
#include "core/storage/file_record_reader.h"

#include "core/storage/database.h"
#include "core/storage/sqlite.h"
#include "base/textnum.h"
#include "core/storage/row_values.h"

#include <QMetaType>
#include <QSet>

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace kestrune::core {

namespace {

// The columns carry the alias f, so a query using them has to name indexed_files as f, as
// get_files_in_virtual_folder does.
const QString kFileColumns = file_record_columns(u"f");

// Prefixed with vf for the join in get_virtual_folders_for_file; both tables there are aliased,
// and the result goes to _row_to_virtual_folder.
const QString kLinkedFolderColumns = QStringLiteral(
    "vf.id, vf.workspace_id, vf.parent_id, vf.name, vf.folder_type, vf.icon, vf.color, vf.display_order, "
    "vf.is_expanded, vf.fence_width, vf.fence_height, vf.created_at");

// Optional sign and ASCII decimal digits with white space around: what a
// file id written as text may look like. Digits of other scripts are
// refused so an id means exactly what it shows.


bool isConstraintError(const DatabaseError &error)
{
    // SQLite's extended codes keep the primary code in the low byte. A foreign key failure is 787,
    // and 787 & 0xff is 19, which is SQLITE_CONSTRAINT; comparing the whole code would miss it.
    return (error.code() & 0xff) == SQLITE_CONSTRAINT;
}

} // namespace

// Returns true only when a new link row was written. An id below 1, an existing link and a broken
// constraint all give false; other database errors reach the caller. The new link goes last: an
// empty folder gives it manual_order 0 + 1 = 1, and a folder holding 0, 1, 2 gives it 3.
bool VirtualEngine::add_file_to_virtual_folder(qint64 virtual_folder_id, qint64 file_id) const
{
    if (virtual_folder_id < 1 || file_id < 1)
        return false;
    try {
        QString linked;
        const bool added = m_db->transaction([&](Connection &conn) {
            // Read in the same transaction as the insert, so the path noted later belongs to the
            // entry that was linked.
            linked = entry_notes::entry_path(conn, file_id);
            // OR IGNORE covers the existing pair only; a missing folder or
            // entry still fails its foreign key and lands below.
            return conn.execute(QStringLiteral("INSERT OR IGNORE INTO virtual_folder_items "
                                               "(virtual_folder_id, file_id, manual_order) VALUES (?, ?, "
                                               "(SELECT COALESCE(MAX(manual_order), 0) + 1 FROM virtual_folder_items "
                                               "WHERE virtual_folder_id = ?))"),
                                {virtual_folder_id, file_id, virtual_folder_id}) > 0;
        });
        // Reached after the transaction has returned, so a link that was ignored or failed is not
        // noted.
        if (added)
            m_db->target_notes().note(linked);
        return added;
    } catch (const DatabaseError &error) {
        if (isConstraintError(error))
            return false;
        throw;
    }
}

// Deletes the link row alone; the indexed entry and its status stay as they are. Ids are not
// checked first, because a pair that is not linked deletes no row and gives false.
bool VirtualEngine::remove_file_from_virtual_folder(qint64 virtual_folder_id, qint64 file_id) const
{
    QString unlinked;
    const bool removed = m_db->transaction([&](Connection &conn) {
        unlinked = entry_notes::entry_path(conn, file_id);
        return conn.execute(
                   QStringLiteral("DELETE FROM virtual_folder_items WHERE virtual_folder_id = ? AND file_id = ?"),
                   {virtual_folder_id, file_id}) > 0;
    });
    if (removed)
        m_db->target_notes().note(unlinked);
    return removed;
}

// Moves one link inside a single transaction, so a failure between the two writes cannot leave the
// entry in both folders or in neither. With leave_source_when_present true, an entry the target
// already holds is still taken out of the source; with false, that case returns false. A
// constraint error is thrown here, not turned into false as in add_file_to_virtual_folder.
bool VirtualEngine::move_file_between_virtual_folders(qint64 source_folder_id, qint64 target_folder_id,
                                                      qint64 file_id, bool leave_source_when_present) const
{
    if (source_folder_id < 1 || target_folder_id < 1 || file_id < 1 || source_folder_id == target_folder_id)
        return false;
    return m_db->transaction([&](Connection &conn) {
        // Without this check, an entry that is not in the source would simply be added to the
        // target.
        if (!conn.query_one(QStringLiteral("SELECT 1 AS linked FROM virtual_folder_items "
                                           "WHERE virtual_folder_id = ? AND file_id = ?"),
                            {source_folder_id, file_id}))
            return false;
        // Gives 0 when the target already holds the entry, whose place there then stays unchanged;
        // a new link goes to the end.
        const int added = conn.execute(
            QStringLiteral("INSERT OR IGNORE INTO virtual_folder_items (virtual_folder_id, file_id, manual_order) "
                           "VALUES (?, ?, (SELECT COALESCE(MAX(manual_order), 0) + 1 FROM virtual_folder_items "
                           "WHERE virtual_folder_id = ?))"),
            {target_folder_id, file_id, target_folder_id});
        // Already there: neither folder changes, unless the caller merges.
        if (added == 0 && !leave_source_when_present)
            return false;
        // By now the target holds the entry, through this insert or an earlier one, so dropping
        // the source link does not lose it.
        conn.execute(QStringLiteral("DELETE FROM virtual_folder_items WHERE virtual_folder_id = ? AND file_id = ?"),
                     {source_folder_id, file_id});
        return true;
    });
}

// Accepts a partial or outdated list. With 5, 7, 9 linked and 9, 4, 9 asked for, the unlinked 4
// and the second 9 are dropped, then 5 and 7 follow, so 9, 5, 7 get positions 0, 1, 2. Returns
// false only for a folder without links.
bool VirtualEngine::reorder_virtual_folder_items(qint64 virtual_folder_id,
                                                 const QVariantList &ordered_file_ids) const
{
    return m_db->transaction([&](Connection &conn) {
        // Ordering by file_id as well settles equal manual_order values, so entries the caller
        // left out follow in a repeatable order.
        const QList<Row> rows = conn.query_all(QStringLiteral("SELECT file_id FROM virtual_folder_items "
                                                              "WHERE virtual_folder_id = ? "
                                                              "ORDER BY manual_order ASC, file_id ASC"),
                                               {virtual_folder_id});
        if (rows.isEmpty())
            return false;

        QList<qint64> current;
        current.reserve(rows.size());
        for (const Row &row : rows)
            current.append(row.value(u"file_id").toLongLong());
        const QSet<qint64> linked(current.cbegin(), current.cend());

        QList<qint64> order;
        order.reserve(current.size());
        QSet<qint64> kept;
        for (const QVariant &entry : ordered_file_ids) {
            const auto id = reorder_entry_as_id(entry);
            // Keeps an id that could be read, is linked to this folder and has not come up before;
            // the first mention decides its place.
            if (id && linked.contains(*id) && !kept.contains(*id)) {
                order.append(*id);
                kept.insert(*id);
            }
        }
        // Entries not mentioned are numbered too. Left alone, their old numbers could equal the
        // new ones given from 0 upwards.
        for (const qint64 id : current) {
            if (!kept.contains(id))
                order.append(id);
        }

        QList<QVariantList> params;
        params.reserve(order.size());
        // Each set of values follows the order of the placeholders below: position, folder, entry.
        for (qsizetype position = 0; position < order.size(); ++position)
            params.append({qint64(position), virtual_folder_id, order[position]});
        conn.execute_many(QStringLiteral("UPDATE virtual_folder_items SET manual_order = ? "
                                         "WHERE virtual_folder_id = ? AND file_id = ?"),
                          params);
        return true;
    });
}

// Wraps the ids as variants so both overloads share the same filtering and numbering.
bool VirtualEngine::reorder_virtual_folder_items(qint64 virtual_folder_id,
                                                 const QList<qint64> &ordered_file_ids) const
{
    QVariantList entries;
    entries.reserve(ordered_file_ids.size());
    for (const qint64 id : ordered_file_ids)
        entries.append(id);
    return reorder_virtual_folder_items(virtual_folder_id, entries);
}

// Leaves out linked entries whose status is not ACTIVE, such as those marked MISSING. Equal
// manual_order values fall back to the file name.
QList<FileRecord> VirtualEngine::get_files_in_virtual_folder(qint64 virtual_folder_id) const
{
    static const QString sql = QStringLiteral("SELECT ") + kFileColumns +
                               QStringLiteral(" FROM indexed_files f"
                                              " JOIN virtual_folder_items vfi ON vfi.file_id = f.id"
                                              " WHERE vfi.virtual_folder_id = ? AND f.status = 'ACTIVE'"
                                              " ORDER BY vfi.manual_order ASC, f.filename ASC");
    QList<FileRecord> records;
    m_db->connection([&](Connection &conn) {
        conn.query_each(sql, {virtual_folder_id}, [&records](const RowReader &row) {
            records.append(readFileRecord(row));
        });
    });
    return records;
}

// Looks at links alone, so folders are returned whatever the entry's status is, and from all
// workspaces.
QList<VirtualFolder> VirtualEngine::get_virtual_folders_for_file(qint64 file_id) const
{
    const QList<Row> rows = m_db->connection([&](Connection &conn) {
        return conn.query_all(QStringLiteral("SELECT ") + kLinkedFolderColumns +
                                  QStringLiteral(" FROM virtual_folders vf"
                                                 " JOIN virtual_folder_items vfi ON vfi.virtual_folder_id = vf.id"
                                                 " WHERE vfi.file_id = ?"
                                                 " ORDER BY vf.name ASC"),
                              {file_id});
    });
    QList<VirtualFolder> folders;
    folders.reserve(rows.size());
    for (const Row &row : rows)
        folders.append(_row_to_virtual_folder(row));
    return folders;
}

} // namespace kestrune::core
