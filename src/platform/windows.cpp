#include "platform/windows.h"

#include "base/netpath.h"
#include "base/textnum.h"
#include "platform/native/store/store_apps.h"
#include "platform/native/win32/win32_files.h"
#include "platform/paths.h"
#include "base/profile.h"

namespace kestrune::platform::windows {

namespace {

// "C:\x", "c:/x", "C:" give the root "C:\"; anything without a leading drive
// letter gives nothing.
std::optional<QString> driveRootOf(const QString &path)
{
    if (path.size() < 2 || path[1] != u':')
        return std::nullopt;
    const QChar letter = path[0].toUpper();
    if (letter < u'A' || letter > u'Z')
        return std::nullopt;
    return QString(letter) + QStringLiteral(":\\");
}

} // namespace

std::optional<bool> is_store_app_installed(const QString &target_path)
{
    const std::optional<QString> aumid = paths::extract_store_app_aumid(target_path);
    if (!aumid || takes_mac_branch())
        return std::nullopt;
    try {
        return native::store_apps_api()->is_installed(*aumid);
    } catch (...) {
        // Both questions answer and never log: a failed query cannot tell.
        return std::nullopt;
    }
}

bool is_removable_or_network_drive(const std::optional<QString> &path_str)
{
    const QString trimmed = textnum::strip(path_str.value_or(QString()));
    if (trimmed.isEmpty())
        return false;
    if (core::is_network_path(trimmed))
        return true;
    if (takes_mac_branch())
        return false;
    const std::optional<QString> root = driveRootOf(trimmed);
    if (!root)
        return false;
    try {
        const unsigned type = native::win32_file_api()->get_drive_type(*root);
        return type == native::drive_type::removable || type == native::drive_type::remote;
    } catch (...) {
        return false;
    }
}

} // namespace kestrune::platform::windows
