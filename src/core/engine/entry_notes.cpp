/*
 * Reads original_path values from indexed_files through the caller's connection, for one file id
 * or for all files joined to a virtual folder.
 */
#include "core/engine/entry_notes.h"

#include "core/storage/row_values.h"
#include "core/storage/sqlite.h"

namespace kestrune::core::entry_notes {

QString entry_path(Connection &conn, qint64 file_id)
{
    const auto row = conn.query_one(QStringLiteral("SELECT original_path FROM indexed_files WHERE id = ?"), {file_id});
    // An id with no row gives an empty string, not an error.
    return row ? rowvalues::textOrEmpty(row->value(u"original_path")) : QString();
}

QStringList linked_paths(Connection &conn, qint64 virtual_folder_id)
{
    QStringList paths;
    // The join yields one path per link row, in no guaranteed order as the query has no ORDER BY;
    // a folder without links gives an empty list.
    for (const Row &row : conn.query_all(QStringLiteral("SELECT f.original_path FROM indexed_files f "
                                                        "JOIN virtual_folder_items vfi ON vfi.file_id = f.id "
                                                        "WHERE vfi.virtual_folder_id = ?"),
                                         {virtual_folder_id}))
        paths.append(rowvalues::textOrEmpty(row.value(u"original_path")));
    return paths;
}

} // namespace kestrune::core::entry_notes
