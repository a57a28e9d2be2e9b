// Showing an item selected in the file manager: the shell's own selection
// first, then the file manager started with a select switch. Off Windows
// the item's folder is opened.

#include "platform/windows.h"

#include "base/netpath.h"
#include "base/plain_text.h"
#include "base/textnum.h"
#include "platform/native/process_launcher.h"
#include "platform/native/shell/shell_execute.h"
#include "platform/windows/windows_com.h"
#include "platform/windows/windows_command_line.h"
#include "platform/windows/windows_log.h"
#include "platform/windows/windows_resolve.h"

#include <QFileInfo>

#include <exception>

namespace kestrune::platform {

using windows::log_value;

namespace {

// Asks the shell to open the item's folder with the item selected. True
// when the shell reports success; false sends the caller to the fallback.
// Errors propagate after the list is freed and COM is balanced.
bool select_through_shell(const QString &resolved)
{
    const windows::ComApartment apartment(windows::_get_com());
    const std::shared_ptr<native::ShellExecuteApi> shell = native::shell_execute_api();
    const native::ItemIdList list = shell->il_create_from_path(resolved);
    if (list == 0)
        return false;
    struct ListOwner
    {
        native::ShellExecuteApi &shell;
        native::ItemIdList list;
        ~ListOwner() { shell.il_free(list); }
    } owner{*shell, list};
    // With no children the list names the item itself: its folder opens
    // with it selected, not in rename mode.
    return shell->sh_open_folder_and_select_items(list, 0, 0) == native::kS_OK;
}

} // namespace

bool WindowsIntegration::reveal_in_explorer(const QString &path)
{
    const QString target = textnum::strip(path);
    if (target.isEmpty() || target.contains(QChar(u'\0')))
        return false;
    if (core::is_network_path(target)) {
        qCWarning(lcPlatformWindows).noquote()
            << QStringLiteral("Blocked revealing UNC/network path: %1").arg(core::loggable_url(target));
        return false;
    }

    QString resolved;
    try {
        resolved = windows::resolve_local_path(target);
        if (!QFileInfo::exists(resolved)) {
            qCCritical(lcPlatformWindows).noquote()
                << QStringLiteral("Cannot reveal non-existent file: %1").arg(core::loggable_url(resolved));
            return false;
        }
    } catch (const std::exception &error) {
        qCWarning(lcPlatformWindows).noquote() << QStringLiteral("Invalid path in reveal_in_explorer %1: %2")
                                                      .arg(windows::quoted_literal(core::strip_url_secrets(target)),
                                                           log_value(QString::fromUtf8(error.what())));
        return false;
    }

    const auto failed = [&resolved](const QString &error) {
        qCCritical(lcPlatformWindows).noquote()
            << QStringLiteral("Failed to reveal file in explorer %1: %2").arg(core::loggable_url(resolved), log_value(error));
        return false;
    };
    try {
        if (!is_windows()) {
            QString error;
            const QString folder = QFileInfo(resolved).absolutePath();
            if (native::process_launcher_api()->start_detached(QLatin1String(windows::XDG_OPEN), {folder}, &error))
                return true;
            return failed(error);
        }
        try {
            if (select_through_shell(resolved))
                return true;
        } catch (const std::exception &error) {
            qCDebug(lcPlatformWindows).noquote()
                << QStringLiteral("SHOpenFolderAndSelectItems fallback for %1: %2")
                       .arg(core::loggable_url(resolved), log_value(QString::fromUtf8(error.what())));
        }
        // Written out exactly, so a path with spaces reaches the file
        // manager whole.
        const QString explorer = windows::join_windows_path(windows::system_root(), QStringLiteral("explorer.exe"));
        const QString command_line = QStringLiteral("\"%1\" /select,\"%2\"").arg(explorer, resolved);
        QString error;
        if (native::shell_execute_api()->create_process(command_line, &error))
            return true;
        return failed(error);
    } catch (const std::exception &error) {
        return failed(QString::fromUtf8(error.what()));
    }
}

} // namespace kestrune::platform
