#include "platform/native/win32/registry.h"

#include "platform/native/api_slot.h"

namespace kestrune::platform::native {

namespace {

class LinuxRegistryApi final : public RegistryApi
{
public:
    RegistryStatus read_string(RegistryHive, const QString &, const QString &, QString *) override { return refused(); }
    RegistryStatus read_binary(RegistryHive, const QString &, const QString &, QByteArray *) override { return refused(); }
    RegistryStatus write_string(RegistryHive, const QString &, const QString &, const QString &) override { return refused(); }
    RegistryStatus write_binary(RegistryHive, const QString &, const QString &, const QByteArray &) override { return refused(); }
    RegistryStatus delete_value(RegistryHive, const QString &, const QString &) override { return refused(); }
    RegistryStatus subkey_at(RegistryHive, const QString &, int, QString *) override { return refused(); }
    RegistryStatus delete_key(RegistryHive, const QString &) override { return refused(); }

private:
    static RegistryError refused()
    {
        return {REG_ERROR_NOT_SUPPORTED, QStringLiteral("the registry is not available on this system")};
    }
};

ApiSlot<RegistryApi> &registry_slot()
{
    static ApiSlot<RegistryApi> instance(
        []() -> std::shared_ptr<RegistryApi> { return std::make_shared<LinuxRegistryApi>(); });
    return instance;
}

} // namespace

std::shared_ptr<RegistryApi> registry_api()
{
    return registry_slot().get();
}

void set_registry_api(std::shared_ptr<RegistryApi> api)
{
    registry_slot().set(std::move(api));
}

} // namespace kestrune::platform::native
