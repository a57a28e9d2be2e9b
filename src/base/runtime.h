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

// The folder that holds the resources of a packaged build: the installed
// data folder when the program was installed (bin/kestrune finds
// share/kestrune), else the folder of the running executable, symbolic links
// resolved either way. Nothing in a development run.
std::optional<QString> get_bundle_dir();

// Where an installed program keeps its resources, relative to the folder of
// its executable ("../share/kestrune" for the usual bin and share folders).
QString installed_data_dir();

// The resource folder of a packaged program whose executable lies in
// `executable_dir` (links resolved): installed_data_dir() below it when that
// is a folder, else `executable_dir` itself, as a program run from its build
// folder keeps its resources beside it.
QString bundle_dir_for(const QString &executable_dir);

// The source tree of a development run (resources are looked up there when
// get_bundle_dir() gives nothing). Nothing in a packaged build, which is
// built without the name of any folder of the machine that built it.
std::optional<QString> get_source_root();

// The folder resources are looked up below: the bundle folder of a packaged
// build, else the source tree (empty when there is neither).
QString resource_root();

} // namespace kestrune::runtime
