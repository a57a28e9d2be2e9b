// Opening the recycle bin, or the Trash folder on the other systems.

#include "platform/windows.h"

#include "platform/native/process_launcher.h"
#include "base/profile.h"
#include "platform/windows/windows_resolve.h"

#include <QDir>
#include <QStandardPaths>

namespace kestrune::platform {

namespace {

// The opener of each other system, by absolute path: a bare name looked up
// on the search path could start whatever the environment puts first (on
// Debian "open" may well be openvt).
constexpr auto MAC_OPEN = "/usr/bin/open";

} // namespace

QString trash_folder_path()
{
    if (current_profile() == PlatformProfile::linux)
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files");
    return QDir::homePath() + QStringLiteral("/.Trash");
}

bool WindowsIntegration::open_recycle_bin()
{
    if (is_windows())
        return open_file(QLatin1String(RECYCLE_BIN_TARGET));
    const QString opener =
        current_profile() == PlatformProfile::linux ? QLatin1String(windows::XDG_OPEN) : QLatin1String(MAC_OPEN);
    // Started and not waited for; whether the folder then shows is the
    // opener's business.
    QString error;
    try {
        return native::process_launcher_api()->start_detached(opener, {trash_folder_path()}, &error);
    } catch (...) {
        return false;
    }
}

} // namespace kestrune::platform
