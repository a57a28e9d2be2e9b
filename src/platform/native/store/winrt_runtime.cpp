#include "platform/native/store/winrt_runtime.h"

#include "platform/native/api_slot.h"

namespace kestrune::platform::native {

namespace {

class LinuxCombase final : public CombaseApi
{
public:
    bool loaded() const override { return false; }
    HResult RoInitialize(std::int32_t) override { return kE_FAIL; }
    void RoUninitialize() override {}
    HResult WindowsCreateString(const char16_t *, std::uint32_t, HString *) override { return kE_FAIL; }
    HResult RoGetActivationFactory(HString, const _GUID *, void **) override { return kE_FAIL; }
    HResult WindowsDeleteString(HString) override { return kE_FAIL; }
    const char16_t *WindowsGetStringRawBuffer(HString, std::uint32_t *) override { return nullptr; }
};

ApiSlot<CombaseApi> &combase_slot()
{
    static ApiSlot<CombaseApi> instance(
        []() -> std::shared_ptr<CombaseApi> { return std::make_shared<LinuxCombase>(); });
    return instance;
}

} // namespace

std::shared_ptr<CombaseApi> combase_api()
{
    return combase_slot().get();
}

void set_combase_api(std::shared_ptr<CombaseApi> api)
{
    combase_slot().set(std::move(api));
}

} // namespace kestrune::platform::native
