#include "platform/native/win32/package_identity.h"

#include "platform/native/api_slot.h"

namespace kestrune::platform::native {

namespace {

class LinuxPackageIdentity final : public PackageIdentityApi
{
public:
    bool is_packaged() override { return false; }
    std::optional<bool> is_startup_task_enabled() override { return std::nullopt; }
    bool set_startup_task_enabled(bool, QString *error) override
    {
        if (error)
            *error = QStringLiteral("not a packaged application");
        return false;
    }
};

ApiSlot<PackageIdentityApi> &package_identity_slot()
{
    static ApiSlot<PackageIdentityApi> instance(
        []() -> std::shared_ptr<PackageIdentityApi> { return std::make_shared<LinuxPackageIdentity>(); });
    return instance;
}

} // namespace

std::shared_ptr<PackageIdentityApi> package_identity_api()
{
    return package_identity_slot().get();
}

void set_package_identity_api(std::shared_ptr<PackageIdentityApi> api)
{
    package_identity_slot().set(std::move(api));
}

bool StandInPackageIdentity::set_startup_task_enabled(bool enabled, QString *error)
{
    if (!m_packaged) {
        if (error)
            *error = QStringLiteral("not a packaged application");
        return false;
    }
    m_enabled = enabled;
    ++m_changes;
    return true;
}

} // namespace kestrune::platform::native
