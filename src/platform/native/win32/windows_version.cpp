#include "platform/native/win32/windows_version.h"

#include "platform/native/api_slot.h"

namespace kestrune::platform::native {

namespace {

class LinuxWindowsVersionApi final : public WindowsVersionApi
{
public:
    std::optional<quint32> build_number() override { return std::nullopt; }
};

ApiSlot<WindowsVersionApi> &windows_version_slot()
{
    static ApiSlot<WindowsVersionApi> instance(
        []() -> std::shared_ptr<WindowsVersionApi> { return std::make_shared<LinuxWindowsVersionApi>(); });
    return instance;
}

} // namespace

std::shared_ptr<WindowsVersionApi> windows_version_api()
{
    return windows_version_slot().get();
}

void set_windows_version_api(std::shared_ptr<WindowsVersionApi> api)
{
    windows_version_slot().set(std::move(api));
}

} // namespace kestrune::platform::native
