#pragma once

// The Windows shell calls behind launching and reveal: shell32's default
// action (ShellExecuteW) and its item-id-list calls, kernel32's process
// start, and the desktop's default web-browser launcher. The program is
// built on Linux, so the real calls are not compiled here: the default
// implementation refuses every call, and a stand-in
// (shell_execute_standin.h) records what the Windows logic asks.

#include "platform/native/shell/com_runtime.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace kestrune::platform::native {

// An absolute item-id list; 0 is none.
using ItemIdList = std::uintptr_t;

inline constexpr int kSW_SHOWNORMAL = 1;

class ShellExecuteApi
{
public:
    virtual ~ShellExecuteApi() = default;

    // ShellExecuteW(no owner, default verb, `file`, no parameters, no
    // working directory, `show_cmd`): the returned instance value, where 32
    // or less reports a failure.
    virtual std::intptr_t shell_execute(const QString &file, int show_cmd) = 0;
    // CreateProcessW with exactly this command line, in the program's own
    // working directory, not waited for. False with `error` set when the
    // process could not be started.
    virtual bool create_process(const QString &command_line, QString *error) = 0;
    // Hands an address to the user's default browser (a "mailto:" address
    // to the mail handler). False with `error` set when the hand-off failed.
    virtual bool open_in_browser(const QString &url, QString *error) = 0;

    // ILCreateFromPathW: 0 when the path gives no list. Throws NativeError
    // when shell32 cannot be reached.
    virtual ItemIdList il_create_from_path(const QString &path) = 0;
    // SHOpenFolderAndSelectItems(list, `count` children, no child array,
    // `flags`).
    virtual HResult sh_open_folder_and_select_items(ItemIdList list, unsigned count, unsigned flags) = 0;
    virtual void il_free(ItemIdList list) = 0;
};

// The implementation in use; nullptr restores the default.
std::shared_ptr<ShellExecuteApi> shell_execute_api();
void set_shell_execute_api(std::shared_ptr<ShellExecuteApi> api);

} // namespace kestrune::platform::native
