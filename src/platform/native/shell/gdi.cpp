#include "platform/native/shell/gdi.h"

#include "platform/native/api_slot.h"

namespace kestrune::platform::native {

namespace {

// Linux has no GDI objects: no handle is ever a bitmap or an icon.
class LinuxGdiApi final : public GdiApi
{
public:
    int get_object(Handle, BitmapRecord *) override { return 0; }
    Handle get_dc(Handle) override { return 0; }
    int release_dc(Handle, Handle) override { return 0; }
    int get_dib_bits(Handle, Handle, unsigned, unsigned, void *, BitmapInfoHeader *, unsigned) override { return 0; }
    bool delete_object(Handle) override { return false; }
    bool destroy_icon(Handle) override { return false; }
    QImage image_from_hbitmap(Handle) override { return {}; }
    QImage image_from_hicon(Handle) override { return {}; }
};

ApiSlot<GdiApi> &gdi_slot()
{
    static ApiSlot<GdiApi> instance([]() -> std::shared_ptr<GdiApi> { return std::make_shared<LinuxGdiApi>(); });
    return instance;
}

} // namespace

std::shared_ptr<GdiApi> gdi_api()
{
    return gdi_slot().get();
}

void set_gdi_api(std::shared_ptr<GdiApi> api)
{
    gdi_slot().set(std::move(api));
}

} // namespace kestrune::platform::native
