#include "platform/native/shell/shell_notify.h"

#include "platform/native/api_slot.h"

namespace kestrune::platform::native {

namespace {

class NoShellNotify final : public ShellNotifyApi
{
public:
    void change_notify(long, unsigned) override {}
};

ApiSlot<ShellNotifyApi> &shell_notify_slot()
{
    static ApiSlot<ShellNotifyApi> instance(
        []() -> std::shared_ptr<ShellNotifyApi> { return std::make_shared<NoShellNotify>(); });
    return instance;
}

} // namespace

std::shared_ptr<ShellNotifyApi> shell_notify_api()
{
    return shell_notify_slot().get();
}

void set_shell_notify_api(std::shared_ptr<ShellNotifyApi> api)
{
    shell_notify_slot().set(std::move(api));
}

} // namespace kestrune::platform::native
