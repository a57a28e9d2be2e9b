#pragma once

// The system folders a scan of the file index leaves out unless asked to
// go there: the system's own trees and the trash. The macOS list holds on
// every profile; under linux the kernel's pseudo file systems (/proc,
// /sys), the device and runtime trees (/dev, /run) and the XDG trash join
// it, since a walk into them never ends or finds nothing the user keeps.

#include <QSet>
#include <QString>

namespace kestrune::platform {

// Full paths: the macOS list as config::protected_system_paths() keeps it
// (from the home folder of its first use), with the linux additions made
// afresh from the data folder and the profile of the call.
QSet<QString> PROTECTED_SYSTEM_PATHS();

} // namespace kestrune::platform
