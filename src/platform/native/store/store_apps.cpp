#include "platform/native/store/store_apps.h"

#include "platform/native/api_slot.h"

namespace kestrune::platform::native {

namespace {

class LinuxStoreAppsApi final : public StoreAppsApi
{
public:
    std::optional<bool> is_installed(const QString &) override { return std::nullopt; }
};

ApiSlot<StoreAppsApi> &store_apps_slot()
{
    static ApiSlot<StoreAppsApi> instance(
        []() -> std::shared_ptr<StoreAppsApi> { return std::make_shared<LinuxStoreAppsApi>(); });
    return instance;
}

} // namespace

std::shared_ptr<StoreAppsApi> store_apps_api()
{
    return store_apps_slot().get();
}

void set_store_apps_api(std::shared_ptr<StoreAppsApi> api)
{
    store_apps_slot().set(std::move(api));
}

} // namespace kestrune::platform::native
