#pragma once

// Whether the rows a walk of a root did not deliver still name something
// on disk, asked the way the walk goes: folder by folder inside the root
// with O_NOFOLLOW (see FolderChain). A link that took a folder's place
// below the root ends the path there, so a row below it is gone from the
// root rather than answered from wherever the link leads, and no path is
// too long to be asked about.

#include <QList>
#include <QString>

#include <utility>

namespace kestrune::core {

// The ids of the `rows` (path, id) gone from disk: nothing at the path, not
// even a link, or a folder on the way that is missing, a link or no folder.
// Any other failure (a folder that cannot be searched) proves nothing. Each
// path is the root's own or lies below it; the root is opened through any
// links in its own path.
QList<qint64> gone_from_root(const QString &root, QList<std::pair<QString, qint64>> rows);

} // namespace kestrune::core
