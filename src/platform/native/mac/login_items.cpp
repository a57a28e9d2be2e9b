#include "platform/native/mac/login_items.h"

#include "platform/native/api_slot.h"

namespace kestrune::platform::native {

namespace {

// No Objective-C runtime on this desktop, so no message is ever sent.
class NoLoginItems final : public LoginItemsApi
{
public:
    bool runtime_available() override { return false; }
    bool load_service_framework() override { return false; }
    std::optional<std::uintptr_t> main_app_service() override { return std::nullopt; }
    std::optional<long> status(std::uintptr_t) override { return std::nullopt; }
    LoginItemReply send_registration(std::uintptr_t, const QString &) override
    {
        return {QStringLiteral("the login-item service is not available on this system")};
    }
};

ApiSlot<LoginItemsApi> &login_items_slot()
{
    static ApiSlot<LoginItemsApi> instance(
        []() -> std::shared_ptr<LoginItemsApi> { return std::make_shared<NoLoginItems>(); });
    return instance;
}

} // namespace

std::shared_ptr<LoginItemsApi> login_items_api()
{
    return login_items_slot().get();
}

void set_login_items_api(std::shared_ptr<LoginItemsApi> api)
{
    login_items_slot().set(std::move(api));
}

} // namespace kestrune::platform::native
