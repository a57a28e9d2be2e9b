#pragma once

// The system places and tools the system-icons dialog offers on the Linux
// desktop: the counterparts of the macOS catalogue that exist here (the
// first installed file manager, settings, system monitor, terminal and
// calculator among the usual desktop entries; the XDG user folders), with
// the macOS ids, so stored items keep their meaning across systems. What
// the desktop does not have is left out, so no item points at a path that
// cannot exist here.

#include "platform/windows.h"

#include <QList>

namespace kestrune::platform {

QList<SystemIconDescriptor> linux_desktop_catalogue();

} // namespace kestrune::platform
