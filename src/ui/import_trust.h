#pragma once

// The check before launching a target that came in with a shared workspace
// file. Such targets are listed in the setting `imported_untrusted_targets`
// (a JSON list of target texts) until the user agrees to run one; a target
// in the list is launched only after a warning box answered Yes.

#include "core/sharing/import_risk.h"

#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace kestrune::core {
class DatabaseManager;
} // namespace kestrune::core

namespace kestrune::ui {

using core::IMPORTED_UNTRUSTED_TARGETS_KEY;
// "network", "program" or "" (see core/sharing/import_risk.h).
using core::classify_import_target_risk;

// Whether `target` may be launched. Without a database nothing is asked and
// only targets of a risk class are refused. With one, a target in the
// untrusted list is asked about (parent `parent`); Yes takes it off the list.
// A list that cannot be read refuses every launch: a broken consent record
// must not open the door.
bool confirm_imported_target_launch(QWidget *parent, const std::shared_ptr<core::DatabaseManager> &db,
                                    const QString &target);

// After the items of `old_path` were relinked to `new_path`, the untrusted
// marks follow them: the mark of the old path and those of paths under it
// (when it was a folder) now name the same places under the new path.
// Returns how many marks moved; a list that cannot be read is left alone.
int move_untrusted_marks(core::DatabaseManager &db, const QString &old_path, const QString &new_path);

} // namespace kestrune::ui
