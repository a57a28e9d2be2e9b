#pragma once

// The system's list of installed Store applications, asked by application
// user model id (AUMID).

#include <QString>

#include <memory>
#include <optional>

namespace kestrune::platform::native {

class StoreAppsApi
{
public:
    virtual ~StoreAppsApi() = default;
    // true: installed; false: not installed; absent: cannot be told.
    virtual std::optional<bool> is_installed(const QString &aumid) = 0;
};

// The implementation in use; the default one for this desktop has no Store
// and always answers absent. nullptr restores it.
std::shared_ptr<StoreAppsApi> store_apps_api();
void set_store_apps_api(std::shared_ptr<StoreAppsApi> api);

} // namespace kestrune::platform::native
