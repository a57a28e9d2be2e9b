#include "platform/native/shell/shell_menu.h"

#include "platform/native/api_slot.h"

namespace kestrune::platform::native {

namespace {

class LinuxShellMenu final : public ShellMenuApi
{
public:
    std::unique_ptr<ShellContextMenu> context_menu_for(const QString &, const QString &, std::intptr_t) override
    {
        throw NativeError("SHGetDesktopFolder is not available on this system");
    }
    MenuHandle create_popup_menu() override { return 0; }
    int track_popup_menu(MenuHandle, unsigned, int, int, std::intptr_t) override { return 0; }
    bool destroy_menu(MenuHandle) override { return false; }
};

ApiSlot<ShellMenuApi> &shell_menu_slot()
{
    static ApiSlot<ShellMenuApi> instance(
        []() -> std::shared_ptr<ShellMenuApi> { return std::make_shared<LinuxShellMenu>(); });
    return instance;
}

} // namespace

std::shared_ptr<ShellMenuApi> shell_menu_api()
{
    return shell_menu_slot().get();
}

void set_shell_menu_api(std::shared_ptr<ShellMenuApi> api)
{
    shell_menu_slot().set(std::move(api));
}

} // namespace kestrune::platform::native
