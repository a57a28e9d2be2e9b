#pragma once

// macOS side of the platform layer. Targets are stored as text and travel
// between systems (backups, shared workspace files, starter items), so a
// target written for Windows must still mean something here; the free
// functions below give its macOS counterpart. They keep no state.

#include <QStringList>

#include <array>
#include <optional>

class QString;

namespace kestrune::platform::macos {

// The special targets for the computer, the Trash and the network browser.
inline constexpr auto MAC_COMPUTER = "mac:computer";
inline constexpr auto MAC_TRASH = "mac:trash";
inline constexpr auto MAC_NETWORK = "mac:network";

// URL prefixes (lower case) that mark a location on another machine.
inline constexpr std::array<const char *, 10> NETWORK_SCHEMES{
    "smb://", "afp://", "nfs://", "cifs://", "ftp://", "ftps://", "sftp://", "vnc://", "webdav://", "davs://"};

// The macOS counterpart of a Windows-style target: "explorer.exe" commands
// with shell-location arguments, the computer / recycle bin / network shell
// folders and class ids, settings pages and the control panel, and a few
// system tools. An "explorer.exe" command with any other argument is refused:
// a warning is logged and the trimmed target comes back, so the caller
// refuses it too. When no rule applies the target comes back trimmed and
// otherwise unchanged; absent gives the empty text. Never fails.
QString translate_windows_target(const std::optional<QString> &target);

// Whether a target lies on another machine: the shared network-path test,
// file:// addresses with a host, and the NETWORK_SCHEMES addresses.
bool is_network_target(const std::optional<QString> &target);

// The first existing settings application (newest name first), else the
// path of "System Settings" all the same.
QString system_settings_app();

// "/System/Applications/<name>.app" or "/Applications/<name>.app", whichever
// exists first; the former when neither does. `name` may hold a sub-folder
// ("Utilities/Terminal").
QString system_app(const QString &name);

// The first candidate that is not empty and exists (links followed), as
// given; nothing when none exists.
std::optional<QString> _first_existing(const QStringList &paths);

} // namespace kestrune::platform::macos
