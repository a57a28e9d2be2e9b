/*
 * Provides the default icon source, which yields no icon or image, and the slot through which
 * another source can replace it. Callers get a zero handle or a failing HRESULT and have nothing
 * to release.
 */
#include "platform/native/shell/shell_icons.h"

#include "platform/native/api_slot.h"

namespace kestrune::platform::native {

namespace {

// Linux has no shell icon resources: nothing is ever extracted.
class LinuxShellIconApi final : public ShellIconApi
{
public:
    Handle extract_icon_ex(const QString &, int) override { return 0; }
    // The handle is cleared before failing, so a caller that reads it anyway finds 0 and not a
    // stale value. A null `icon` is accepted.
    HResult get_stock_icon_info(unsigned, unsigned, Handle *icon) override
    {
        if (icon)
            *icon = 0;
        return kE_FAIL;
    }
    HResult get_item_image(const QString &, int, unsigned, Handle *bitmap) override
    {
        if (bitmap)
            *bitmap = 0;
        return kE_FAIL;
    }
};

ApiSlot<ShellIconApi> &shell_icons_slot()
{
    static ApiSlot<ShellIconApi> instance(
        []() -> std::shared_ptr<ShellIconApi> { return std::make_shared<LinuxShellIconApi>(); });
    return instance;
}

} // namespace

std::shared_ptr<ShellIconApi> shell_icon_api()
{
    return shell_icons_slot().get();
}

void set_shell_icon_api(std::shared_ptr<ShellIconApi> api)
{
    shell_icons_slot().set(std::move(api));
}

} // namespace kestrune::platform::native
