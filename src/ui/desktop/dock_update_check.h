#pragma once

// The check behind the dock's silent update timer. This build carries no
// update service, so by default nothing is checked and no thread is started;
// a service (or a test) installs the check, and every dock runs it on a
// worker thread from then on.

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace kestrune::ui {

// What one check found. `store_result` is a map with "update_available"
// (bool) and "latest_version" (text) from a Store-managed build; `version`
// is a newer program version otherwise. Neither set: nothing new.
struct SilentUpdateFinding
{
    std::optional<QString> version;
    std::optional<QVariant> store_result;
};

// Runs on a worker thread and must not touch a widget; it may block (the
// network) and may throw (the run then ends silently).
using SilentUpdateCheck = std::function<SilentUpdateFinding()>;

// The check the docks run from now on; an empty one means none.
void set_silent_update_check(SilentUpdateCheck check);
SilentUpdateCheck silent_update_check();

} // namespace kestrune::ui
