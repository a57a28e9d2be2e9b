#pragma once

// Turning an item target into the local path that launching, reveal and the
// shell's context menu act on, and the tool that opens paths on desktops
// that are neither Windows nor macOS.

#include <QString>

namespace kestrune::platform::windows {

// Debian's xdg-utils opener, by absolute path: never looked up through a
// shell or a search path that the environment could change.
inline constexpr auto XDG_OPEN = "/usr/bin/xdg-open";

// `target` made absolute against the program's current directory, with
// symbolic links followed as far as they lead; a path that does not exist
// comes back absolute and cleaned.
QString resolve_local_path(const QString &target);

} // namespace kestrune::platform::windows
