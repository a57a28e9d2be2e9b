/*
 * Provides the default shortcut service, which refuses to create any link object, and the slot
 * through which another service can replace it.
 */
#include "platform/native/shell/shell_links.h"

#include "platform/native/api_slot.h"

namespace kestrune::platform::native {

namespace {

class LinuxShellLinkApi final : public ShellLinkApi
{
public:
    // The output pointer is left untouched, so the caller has to go by the HRESULT.
    HResult co_create_instance(std::unique_ptr<ShellLink> *) override
    {
        return kREGDB_E_CLASSNOTREG;
    }
};

ApiSlot<ShellLinkApi> &shell_links_slot()
{
    static ApiSlot<ShellLinkApi> instance(
        []() -> std::shared_ptr<ShellLinkApi> { return std::make_shared<LinuxShellLinkApi>(); });
    return instance;
}

} // namespace

std::shared_ptr<ShellLinkApi> shell_link_api()
{
    return shell_links_slot().get();
}

void set_shell_link_api(std::shared_ptr<ShellLinkApi> api)
{
    shell_links_slot().set(std::move(api));
}

} // namespace kestrune::platform::native
