#include "platform/native/shell_links.h"

#include <cstdio>
#include "platform/native/api_slot.h"

namespace kestrune::platform::native {

namespace {

class LinuxShellLinkApi final : public ShellLinkApi
{
public:
    std::unique_ptr<ShellLink> create_shell_link() override
    {
        throw NativeError("CoCreateInstance(CLSID_ShellLink) failed: hr="
                          + format_hresult(kREGDB_E_CLASSNOTREG));
    }
};

ApiSlot<ShellLinkApi> &slot()
{
    static ApiSlot<ShellLinkApi> instance(
        []() -> std::shared_ptr<ShellLinkApi> { return std::make_shared<LinuxShellLinkApi>(); });
    return instance;
}

} // namespace

std::string format_hresult(HResult hr)
{
    const std::int64_t value = hr;
    const std::uint64_t magnitude = value < 0 ? static_cast<std::uint64_t>(-value)
                                              : static_cast<std::uint64_t>(value);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s0x%llx", value < 0 ? "-" : "",
                  static_cast<unsigned long long>(magnitude));
    return buffer;
}

std::shared_ptr<ShellLinkApi> shell_link_api()
{
    return slot().get();
}

void set_shell_link_api(std::shared_ptr<ShellLinkApi> api)
{
    slot().set(std::move(api));
}

} // namespace kestrune::platform::native
