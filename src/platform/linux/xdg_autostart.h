#pragma once

// Start at login on the Linux desktop: an XDG autostart entry in
// config_home()/autostart, written and removed by the program itself.

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrune::platform::xdg {

// The entry's file name: the program's reverse-domain id.
inline constexpr auto AUTOSTART_ENTRY_FILE = "app.kestrune.Kestrune.desktop";

// Where the entry lives, whether or not it exists.
QString autostart_path();

// The Exec= value of a desktop entry for these arguments: each argument
// quoted where the desktop-entry rules ask for it, "%" written as "%%" so
// it never forms a field code, the whole escaped as a desktop-entry
// string. Nothing when an argument holds a control character.
std::optional<QString> desktop_exec_value(const QStringList &arguments);

// An entry is there and neither Hidden=true nor
// X-GNOME-Autostart-enabled=false.
bool is_autostart_enabled();

// Writes the entry that starts `arguments`, or removes it; true when the
// entry is as asked. Failures are logged.
bool set_autostart(bool enabled, const QStringList &arguments);

// Rewrites an existing entry whose Exec= no longer starts `arguments`;
// false when there is no entry or it cannot be read.
bool refresh_autostart(const QStringList &arguments);

} // namespace kestrune::platform::xdg
