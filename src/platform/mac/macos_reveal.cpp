// Showing an item selected in the file manager: Finder through
// "/usr/bin/open -R" on macOS; on the Linux desktop the file manager asked
// over the session bus, and where none answers the item's folder opened.

#include "platform/macos.h"
#include "platform/macos_log.h"

#include "base/plain_text.h"
#include "platform/native/file_manager.h"
#include "base/profile.h"

#include <QFileInfo>
#include <QUrl>

namespace kestrune::platform {

namespace {


bool show_on_linux_desktop(const QString &resolved)
{
    if (native::file_manager_api()->show_items({QUrl::fromLocalFile(resolved).toString(QUrl::FullyEncoded)}))
        return true;
    qCDebug(macos::lcMacos).noquote() << QStringLiteral("No file manager answered; opening the folder of ")
            + core::loggable_url(resolved);
    return MacIntegration::_run_desktop_open(QFileInfo(resolved).absolutePath());
}

} // namespace

bool MacIntegration::reveal_in_explorer(const QString &path)
{
    if (macos::is_network_target(path)) {
        qCWarning(macos::lcMacos).noquote() << QStringLiteral("Blocked revealing network path: ")
                + core::loggable_url(path);
        return false;
    }
    // Special targets, addresses, refused explorer commands and relative
    // texts name no existing absolute path, so they end here.
    const std::optional<QString> resolved = macos::_existing_absolute(macos::translate_windows_target(path));
    if (!resolved) {
        qCCritical(macos::lcMacos).noquote() << QStringLiteral("Cannot reveal non-existent file: ")
                + core::loggable_url(path).left(macos::LOGGED_TARGET_LENGTH);
        return false;
    }
    if (current_profile() == PlatformProfile::mac)
        return _run_open({QStringLiteral("-R"), *resolved});
    return show_on_linux_desktop(*resolved);
}

} // namespace kestrune::platform
