#include "platform/native/win32/win32_window.h"

#include "platform/native/api_slot.h"

namespace kestrune::platform::native {

namespace {

// Neither the desktop window manager nor the flash service exists on this
// desktop; every call answers the way a missing system library would.
class LinuxWin32WindowApi final : public Win32WindowApi
{
public:
    std::optional<qint32> dwm_set_window_attribute(quintptr, quint32, qint32) override { return std::nullopt; }
    bool flash_window(const FlashWindowInfo &) override { return false; }
    quintptr get_ancestor(quintptr, quint32) override { return 0; }
    void message_beep(quint32) override {}
};

ApiSlot<Win32WindowApi> &win32_window_slot()
{
    static ApiSlot<Win32WindowApi> instance(
        []() -> std::shared_ptr<Win32WindowApi> { return std::make_shared<LinuxWin32WindowApi>(); });
    return instance;
}

} // namespace

std::shared_ptr<Win32WindowApi> win32_window_api()
{
    return win32_window_slot().get();
}

void set_win32_window_api(std::shared_ptr<Win32WindowApi> api)
{
    win32_window_slot().set(std::move(api));
}

} // namespace kestrune::platform::native
