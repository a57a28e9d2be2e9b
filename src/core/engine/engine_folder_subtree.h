#pragma once

// A virtual folder together with everything that deleting it takes along:
// its sub-folders (each with its links) and the desktop shortcuts of those
// sub-folders in any workspace. Deleting a folder removes the whole subtree
// in one write block, so an undo that only knew the folder itself would
// bring back an empty shell while the sub-folders stayed lost.

#include "core/engine/engine_undo_types.h"
#include "base/models.h"

#include <QList>

namespace kestrune::core {

struct VirtualFolderSubtree
{
    // The folder first, then every folder after its parent (breadth first,
    // siblings by id), so they can be re-created in this order.
    QList<VirtualFolderSnapshot> folders{};
    // Desktop items of every workspace whose target is "virtual://<id>" of
    // one of the sub-folders (not of the folder itself), by id.
    QList<DesktopItem> shortcuts{};

    bool operator==(const VirtualFolderSubtree &) const = default;
};

} // namespace kestrune::core
