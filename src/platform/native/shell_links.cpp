#include "platform/native/shell_links.h"

#include <cstdio>
#include <mutex>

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

struct Slot
{
    std::mutex mutex;
    std::shared_ptr<ShellLinkApi> api;
};

Slot &slot()
{
    static Slot instance;
    return instance;
}

std::shared_ptr<ShellLinkApi> defaultApi()
{
    static const auto api = std::make_shared<LinuxShellLinkApi>();
    return api;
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
    Slot &s = slot();
    std::lock_guard lock(s.mutex);
    if (!s.api)
        s.api = defaultApi();
    return s.api;
}

void set_shell_link_api(std::shared_ptr<ShellLinkApi> api)
{
    Slot &s = slot();
    std::lock_guard lock(s.mutex);
    s.api = api ? std::move(api) : defaultApi();
}

} // namespace kestrune::platform::native
