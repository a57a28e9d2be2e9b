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

} // namespace kestrune::core
