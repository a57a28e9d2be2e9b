// The shell's own context menu of a file or folder: shown at a screen
// point, the chosen command carried out, and the rename command handed back
// to the caller so the program's own interface renames.

#include "platform/windows.h"

#include "base/netpath.h"
#include "base/textnum.h"
#include "platform/native/shell/shell_menu.h"
#include "platform/windows/windows_log.h"
#include "platform/windows/windows_resolve.h"

#include <QFileInfo>
#include <QPoint>

#include <exception>

namespace kestrune::platform {

using windows::log_value;

namespace {

constexpr unsigned MENU_INDEX = 0;
constexpr unsigned FIRST_COMMAND_ID = 1;
constexpr unsigned LAST_COMMAND_ID = 32767;
// CMF_NORMAL | CMF_EXPLORE | CMF_CANRENAME | CMF_ITEMMENU
constexpr unsigned QUERY_FLAGS = 0x0 | 0x4 | 0x10 | 0x80;
// TPM_LEFTALIGN | TPM_RETURNCMD | TPM_RIGHTBUTTON
constexpr unsigned TRACK_FLAGS = 0x0 | 0x100 | 0x2;
constexpr int SW_SHOWNORMAL = 1;

// Destroys the popup menu on every way out unless it was destroyed already;
// a failure to destroy it changes nothing for the caller.
struct MenuOwner
{
    native::ShellMenuApi &shell;
    native::MenuHandle menu = 0;

    void destroy()
    {
        if (menu == 0)
            return;
        const native::MenuHandle handle = menu;
        menu = 0;
        try {
            shell.destroy_menu(handle);
        } catch (...) {
        }
    }
    ~MenuOwner() { destroy(); }
};

bool is_rename_verb(const std::optional<QByteArray> &verb)
{
    return verb && !verb->isEmpty() && verb->toLower() == "rename";
}

} // namespace

bool WindowsIntegration::show_native_context_menu(const QString &path, const QPoint &global_pos,
                                                  std::intptr_t parent_hwnd, const RenameHandler &on_rename)
{
    if (!is_windows())
        return false;
    // Resolving a path on another machine would make the shell contact
    // that machine (and offer the user's credentials) just to build a menu,
    // so such targets are refused before anything touches them.
    const QString target = textnum::strip(path);
    if (target.isEmpty() || target.contains(QChar(u'\0')))
        return false;
    if (core::is_network_path(target)) {
        qCWarning(lcPlatformWindows).noquote()
            << QStringLiteral("Blocked native context menu for UNC/network path: %1").arg(log_value(target));
        return false;
    }

    const std::shared_ptr<native::ShellMenuApi> shell = native::shell_menu_api();
    // Declared before the menu so the menu is destroyed first and the shell
    // objects released after it, on every path.
    std::unique_ptr<native::ShellContextMenu> context;
    MenuOwner menu{*shell};
    const auto failed = [&path](const QString &error) {
        qCCritical(lcPlatformWindows).noquote() << QStringLiteral("Failed to display native Windows context menu for '%1': %2")
                                                       .arg(log_value(path), log_value(error));
        return false;
    };
    try {
        const QString resolved = windows::resolve_local_path(target);
        if (!QFileInfo::exists(resolved))
            return false;
        const QFileInfo info(resolved);
        context = shell->context_menu_for(info.absolutePath(), info.fileName(), parent_hwnd);

        menu.menu = shell->create_popup_menu();
        if (menu.menu == 0)
            throw native::NativeError("CreatePopupMenu failed");
        const native::HResult filled =
            context->query_context_menu(menu.menu, MENU_INDEX, FIRST_COMMAND_ID, LAST_COMMAND_ID, QUERY_FLAGS);
        if (native::hresult_failed(filled))
            throw native::NativeError("IContextMenu::QueryContextMenu failed: hr=" + native::format_hresult(filled));

        const int chosen = shell->track_popup_menu(menu.menu, TRACK_FLAGS, global_pos.x(), global_pos.y(), parent_hwnd);
        if (chosen <= 0)
            return true;
        const unsigned offset = static_cast<unsigned>(chosen) - FIRST_COMMAND_ID;

        const bool rename = is_rename_verb(context->command_verb(offset));
        if (rename && on_rename) {
            // The menu goes before the handler opens the program's own
            // rename editor.
            menu.destroy();
            on_rename(resolved);
            return true;
        }

        native::InvokeCommandInfo invoke;
        invoke.hwnd = parent_hwnd;
        invoke.verb_offset = offset;
        invoke.show = SW_SHOWNORMAL;
        const native::HResult invoked = context->invoke_command(invoke);
        if (native::hresult_failed(invoked))
            qCDebug(lcPlatformWindows).noquote()
                << QStringLiteral("Native context menu invocation completed or cancelled: hr=%1")
                       .arg(QString::fromStdString(native::format_hresult(invoked)));
        return true;
    } catch (const std::exception &error) {
        return failed(QString::fromUtf8(error.what()));
    } catch (...) {
        return failed(QStringLiteral("unknown error"));
    }
}

} // namespace kestrune::platform
