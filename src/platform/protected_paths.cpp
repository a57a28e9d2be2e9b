// System folders a file-index scan leaves out.

#include "platform/protected_paths.h"

#include "base/profile.h"
#include "platform/native/xdg_folders.h"

#include <QDir>

namespace kestrune::platform {

QSet<QString> PROTECTED_SYSTEM_PATHS()
{
    const QString home = QDir::homePath();
    QSet<QString> paths{QStringLiteral("/System"),
                        QStringLiteral("/Library"),
                        QStringLiteral("/usr"),
                        QStringLiteral("/bin"),
                        QStringLiteral("/sbin"),
                        QStringLiteral("/Volumes/Recovery"),
                        home + QStringLiteral("/Library"),
                        home + QStringLiteral("/.Trash")};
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
