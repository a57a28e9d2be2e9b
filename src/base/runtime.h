#pragma once

// Tells a packaged build from a development run and finds the program's own
// resources (pictures, icons, translations, legal texts).

#include <QString>

#include <optional>

namespace kestrune::runtime {

// True in a packaged build. Whether a build is packaged is decided when it
// is made (the CMake option KESTRUNE_PACKAGED); nothing at run time can
// change it.
bool is_frozen();

// The folder that holds the resources of a packaged build: the folder of the
// running executable after its symbolic links are resolved. Nothing in a
// development run.
std::optional<QString> get_bundle_dir();

// The source tree of a development run (resources are looked up there when
// get_bundle_dir() gives nothing).
QString get_source_root();

// The folder resources are looked up below: the bundle folder of a packaged
// build, else the source tree.
QString resource_root();

} // namespace kestrune::runtime
