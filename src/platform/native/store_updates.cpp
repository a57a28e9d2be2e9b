#include "platform/native/store_updates.h"

#include "platform/native/api_slot.h"

namespace kestrune::platform::native {

namespace {

class LinuxStoreUpdatesApi final : public StoreUpdatesApi
{
public:
    std::optional<QList<StorePendingUpdate>> pending_updates(double, const StopWait &, QString *error) override
    {
        if (error)
            *error = QStringLiteral("The Microsoft Store is not available on this system.");
        return std::nullopt;
    }
};

ApiSlot<StoreUpdatesApi> &store_updates_slot()
{
    static ApiSlot<StoreUpdatesApi> instance(
        []() -> std::shared_ptr<StoreUpdatesApi> { return std::make_shared<LinuxStoreUpdatesApi>(); });
    return instance;
}

} // namespace

std::shared_ptr<StoreUpdatesApi> store_updates_api()
{
    return store_updates_slot().get();
}

void set_store_updates_api(std::shared_ptr<StoreUpdatesApi> api)
{
    store_updates_slot().set(std::move(api));
}

} // namespace kestrune::platform::native
