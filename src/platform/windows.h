#pragma once

// Windows-only questions the rest of the program asks on every system: the
// drive test and the Store installation query. Under the mac and linux
// profiles they give the macOS answers; under the windows profile they ask
// the native layer (src/platform/native), which tests replace with stand-ins.
// The file identity and tracking-shortcut operations of the same module live
// in platform/file_identity.h.

#include <QString>

#include <optional>

namespace kestrune::platform::windows {

// Whether the Store application named by a target ("shell:AppsFolder\<aumid>",
// optionally after "explorer.exe ") is installed: true, false, or absent when
// the target names no Store application or the answer cannot be told.
// Always absent outside the windows profile.
std::optional<bool> is_store_app_installed(const QString &target_path);

// True when a path must be left alone because it lies on another machine or
// on a removable or network drive. Absent and blank text give false. Outside
// the windows profile only the network test counts. Never throws.
bool is_removable_or_network_drive(const std::optional<QString> &path_str);

} // namespace kestrune::platform::windows
