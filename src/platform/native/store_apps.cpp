#include "platform/native/store_apps.h"

#include <mutex>

namespace kestrune::platform::native {

namespace {

class LinuxStoreAppsApi final : public StoreAppsApi
{
public:
    std::optional<bool> is_installed(const QString &) override { return std::nullopt; }
};

struct Slot
{
    std::mutex mutex;
    std::shared_ptr<StoreAppsApi> api;
};

Slot &slot()
{
    static Slot instance;
    return instance;
}

std::shared_ptr<StoreAppsApi> defaultApi()
{
    static const auto api = std::make_shared<LinuxStoreAppsApi>();
    return api;
}

} // namespace

std::shared_ptr<StoreAppsApi> store_apps_api()
{
    Slot &s = slot();
    std::lock_guard lock(s.mutex);
    if (!s.api)
        s.api = defaultApi();
    return s.api;
}

void set_store_apps_api(std::shared_ptr<StoreAppsApi> api)
{
    Slot &s = slot();
    std::lock_guard lock(s.mutex);
    s.api = api ? std::move(api) : defaultApi();
}

} // namespace kestrune::platform::native
