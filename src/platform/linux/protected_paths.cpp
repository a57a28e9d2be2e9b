// System folders a file-index scan leaves out.

#include "platform/linux/protected_paths.h"

#include "base/config.h"
#include "base/profile.h"
#include "platform/linux/xdg_folders.h"

namespace kestrune::platform {

// The additions go into a local set, so the configured list does not gain them, and a path that is
// already there is not doubled. Under other profiles the configured list is returned unchanged.
QSet<QString> PROTECTED_SYSTEM_PATHS()
{
    QSet<QString> paths = config::protected_system_paths();
    if (current_profile() == PlatformProfile::linux) {
        paths.insert(QStringLiteral("/proc"));
        paths.insert(QStringLiteral("/sys"));
        paths.insert(QStringLiteral("/dev"));
        paths.insert(QStringLiteral("/run"));
        paths.insert(xdg::data_home() + QStringLiteral("/Trash"));
    }
    return paths;
}

} // namespace kestrune::platform
