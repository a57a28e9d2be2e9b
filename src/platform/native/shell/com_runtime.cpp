#include "platform/native/shell/com_runtime.h"

#include "platform/native/api_slot.h"

#include <cstdio>

namespace kestrune::platform::native {

namespace {

class LinuxComRuntime final : public ComRuntimeApi
{
public:
    bool load_libraries(QString *error) override
    {
        *error = QStringLiteral("ole32 and shell32 do not exist on this system");
        return false;
    }
    HResult co_initialize_ex(std::uint32_t) override { return kE_FAIL; }
    void co_uninitialize() override {}
};

ApiSlot<ComRuntimeApi> &com_runtime_slot()
{
    static ApiSlot<ComRuntimeApi> instance(
        []() -> std::shared_ptr<ComRuntimeApi> { return std::make_shared<LinuxComRuntime>(); });
    return instance;
}

} // namespace

std::string format_hresult(HResult hr)
{
    const std::int64_t value = hr;
    const std::uint64_t magnitude = value < 0 ? static_cast<std::uint64_t>(-value)
                                              : static_cast<std::uint64_t>(value);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s0x%llx", value < 0 ? "-" : "",
                  static_cast<unsigned long long>(magnitude));
    return buffer;
}

std::shared_ptr<ComRuntimeApi> com_runtime_api()
{
    return com_runtime_slot().get();
}

void set_com_runtime_api(std::shared_ptr<ComRuntimeApi> api)
{
    com_runtime_slot().set(std::move(api));
}

} // namespace kestrune::platform::native
