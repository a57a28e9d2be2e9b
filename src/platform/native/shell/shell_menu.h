#pragma once

// The Windows shell's context menu of one item (IShellFolder, IContextMenu)
// and user32's popup menu calls. The program is built on Linux, so the real
// calls are not compiled here: the default implementation cannot build a
// menu, and a stand-in (shell_menu_standin.h) plays the user's choice.

#include "platform/native/shell/com_runtime.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace kestrune::platform::native {

using MenuHandle = std::uintptr_t;

// CMINVOKECOMMANDINFO as the program fills it: the command by offset.
struct InvokeCommandInfo
{
    std::uint32_t mask = 0;
    std::intptr_t hwnd = 0;
    unsigned verb_offset = 0;
    int show = 0;
    std::uint32_t hot_key = 0;
    std::intptr_t icon = 0;

    bool operator==(const InvokeCommandInfo &) const = default;
};

// The context-menu object of one item, with the folder object and the
// item-id lists it was made from. Destroying it releases all of them.
class ShellContextMenu
{
public:
    virtual ~ShellContextMenu() = default;

    // IContextMenu::QueryContextMenu.
    virtual HResult query_context_menu(MenuHandle menu, unsigned index, unsigned first_id, unsigned last_id,
                                       unsigned flags) = 0;
    // IContextMenu::GetCommandString(GCS_VERBA): the command's ANSI verb;
    // absent when it cannot be read.
    virtual std::optional<QByteArray> command_verb(unsigned offset) = 0;
    // IContextMenu::InvokeCommand.
    virtual HResult invoke_command(const InvokeCommandInfo &info) = 0;
};

class ShellMenuApi
{
public:
    virtual ~ShellMenuApi() = default;

    // SHGetDesktopFolder; its ParseDisplayName of `parent_folder` (owner 0,
    // asking for SFGAO_FOLDER) and BindToObject to the folder's IShellFolder;
    // that folder's ParseDisplayName of `item_name`; GetUIObjectOf(owner,
    // the one child, IID_IContextMenu). Throws NativeError naming the call
    // that failed; whatever was obtained before is released.
    virtual std::unique_ptr<ShellContextMenu> context_menu_for(const QString &parent_folder, const QString &item_name,
                                                               std::intptr_t owner) = 0;
    // CreatePopupMenu: 0 on failure.
    virtual MenuHandle create_popup_menu() = 0;
    // TrackPopupMenu(menu, flags, x, y, 0, owner, no rectangle): the chosen
    // command identifier, 0 when none was chosen.
    virtual int track_popup_menu(MenuHandle menu, unsigned flags, int x, int y, std::intptr_t owner) = 0;
    virtual bool destroy_menu(MenuHandle menu) = 0;
};

// The implementation in use; nullptr restores the default.
std::shared_ptr<ShellMenuApi> shell_menu_api();
void set_shell_menu_api(std::shared_ptr<ShellMenuApi> api);

} // namespace kestrune::platform::native
