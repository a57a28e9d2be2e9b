#include "platform/native/win32/window_enum.h"

#include "platform/native/api_slot.h"

namespace kestrune::platform::native {

namespace {

// Linux has no Win32 window functions to bind.
class LinuxWindowApiLoader final : public WindowApiLoader
{
public:
    std::shared_ptr<User32Windows> load_user32() override { throw NativeError("user32 is not available on this system"); }
    std::shared_ptr<Kernel32Processes> load_kernel32() override
    {
        throw NativeError("kernel32 is not available on this system");
    }
    std::shared_ptr<DwmWindows> load_dwmapi() override { return nullptr; }
};

ApiSlot<WindowApiLoader> &window_enum_slot()
{
    static ApiSlot<WindowApiLoader> instance(
        []() -> std::shared_ptr<WindowApiLoader> { return std::make_shared<LinuxWindowApiLoader>(); });
    return instance;
}

} // namespace

std::shared_ptr<WindowApiLoader> window_api_loader()
{
    return window_enum_slot().get();
}

void set_window_api_loader(std::shared_ptr<WindowApiLoader> loader)
{
    window_enum_slot().set(std::move(loader));
}

} // namespace kestrune::platform::native
