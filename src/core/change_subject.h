#pragma once

// How a change names its item: the item with the places that hold it. The
// history rows, the notices and the cards read the same wording.

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrune::core {

// The item's name with the virtual folders (and, beside them, the
// workspaces) that hold it. An item on workspaces alone is named bare.
QString format_change_subject(const QString &name, const std::optional<QStringList> &virtual_folders,
                              const std::optional<QStringList> &workspaces = std::nullopt);

} // namespace kestrune::core
