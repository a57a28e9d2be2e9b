#include "platform/native/store/apps_folder.h"

#include "platform/native/api_slot.h"

namespace kestrune::platform::native {

namespace {

class LinuxAppsFolderApi final : public AppsFolderApi
{
public:
    HResult create_item_from_parsing_name(const QString &, const QByteArray &, std::unique_ptr<ShellItem> *) override
    {
        return kREGDB_E_CLASSNOTREG;
    }
};

ApiSlot<AppsFolderApi> &apps_folder_slot()
{
    static ApiSlot<AppsFolderApi> instance(
        []() -> std::shared_ptr<AppsFolderApi> { return std::make_shared<LinuxAppsFolderApi>(); });
    return instance;
}

} // namespace

std::shared_ptr<AppsFolderApi> apps_folder_api()
{
    return apps_folder_slot().get();
}

void set_apps_folder_api(std::shared_ptr<AppsFolderApi> api)
{
    apps_folder_slot().set(std::move(api));
}

} // namespace kestrune::platform::native
