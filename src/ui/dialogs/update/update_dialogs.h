#pragma once

// The update windows the dock, the tray and the settings window open: the
// Store's window on a Store-managed build, the direct one otherwise. Both
// are small modal windows; the caller runs them (through run_modal) and
// deletes them.

#include "core/update/update_checks.h"
#include "ui/dialogs/update/store_update_dialog.h"
#include "ui/dialogs/update/update_kestrune_dialog.h"

#include <QDialog>

#include <optional>

namespace kestrune::ui::dialogs {

// The Store result a QVariant holds, or nothing.
std::optional<core::StoreUpdateCheckResult> store_result_of(const QVariant &value);

// A new window for the running build: the Store's, handed the preloaded
// result, when updates are Store-managed; else the direct one, which never
// sees a Store result.
QDialog *create_update_dialog(QWidget *parent, const std::optional<core::StoreUpdateCheckResult> &preloaded_store_result);

} // namespace kestrune::ui::dialogs
