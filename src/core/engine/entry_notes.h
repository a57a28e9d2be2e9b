#pragma once

// The stored paths a change of links touches, read inside its write block
// so they can be noted for target sync once the block has committed
// (DatabaseManager::target_notes).

#include <QString>
#include <QStringList>

namespace kestrune::core {

class Connection;

namespace entry_notes {

// The original path of an indexed entry; empty when there is none.
QString entry_path(Connection &conn, qint64 file_id);

// The original paths of the entries a virtual folder links.
QStringList linked_paths(Connection &conn, qint64 virtual_folder_id);

} // namespace entry_notes

} // namespace kestrune::core
