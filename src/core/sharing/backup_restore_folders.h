#pragma once

// Which local folder each folder of a full backup lands in. A top-level
// folder takes the local top-level folders of its name in turn. A nested
// folder takes the local folder at its own path from the workspace (the
// same-named child of the local folder its parent landed in), so folders
// made or listed in another order than here still land in their own
// place; only where none sits there does it take a local nested folder
// of its name from anywhere in the workspace, which the restore then moves
// under its parent.

#include <nlohmann/json.hpp>

#include <QtGlobal>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kestrune::core {

class Connection;

// The local workspace of an entry, or nothing to skip it.
using RestoreWorkspaceOf = std::function<std::optional<qint64>(const nlohmann::ordered_json &entry)>;

// For each entry of `folders`, in order: the existing local folder it
// updates, or nothing when it is inserted (or skipped). Reads only; an
// entry whose values cannot be used is left to the restore's own step,
// which fails on it in file order.
std::vector<std::optional<qint64>> match_restored_folders(Connection &conn, const nlohmann::ordered_json &folders,
                                                          const RestoreWorkspaceOf &workspace_of);

// A folder and the parent a restore gives it; nothing is the top level.
struct FolderParent
{
    qint64 folder = 0;
    std::optional<qint64> parent;

    bool operator==(const FolderParent &) const = default;
};

// The parent writes that put each folder of `wanted` under the parent the
// file gives it, except where that would close a loop of parents (a file
// can name any folder as any folder's parent): such a folder keeps its
// parent in `current`, or goes to the top level when that would close a
// loop too. Of a folder named more than once, the last entry counts; the
// folders are taken in the order of those entries. `current` holds the
// parent of every local folder. No chain of parents is walked, so a deep
// tree costs what a flat one of as many folders does.
std::vector<FolderParent> parents_without_loops(const std::unordered_map<qint64, std::optional<qint64>> &current,
                                                const std::vector<FolderParent> &wanted);

} // namespace kestrune::core
