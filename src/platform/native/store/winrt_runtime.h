#pragma once

// combase's Windows Runtime exports and the raw object layout the Store
// update path calls into. The Store path has no generated bindings: every
// Windows Runtime object is a COM interface pointer whose first word points
// at a table of function addresses, called by slot number. The program is
// built on Linux, so the real library is not opened here: the default
// implementation reports that combase cannot be loaded, and a stand-in
// (winrt_runtime_standin.h) builds objects of that same layout whose
// answers a test scripts.

#include "platform/native/shell/com_runtime.h"

#include <cstdint>
#include <memory>

// Windows Runtime methods use stdcall on 32-bit Windows; everywhere else
// the C convention is the only one there is.
#if defined(_WIN32) && !defined(_WIN64)
#define KESTRUNE_STDCALL __stdcall
#else
#define KESTRUNE_STDCALL
#endif

namespace kestrune::platform::native {

// The Windows GUID layout: 16 bytes, the first three fields in the
// machine's own byte order.
struct _GUID
{
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};
};
static_assert(sizeof(_GUID) == 16);

// Windows.ApplicationModel.PackageVersion.
struct _PackageVersion
{
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Build = 0;
    std::uint16_t Revision = 0;
};

// A Windows Runtime string handle; null is the empty string.
using HString = void *;

// One entry of an object's v-table. Each call site casts it back to the
// method's own function type.
using VtblEntry = void (*)();

class CombaseApi
{
public:
    virtual ~CombaseApi() = default;

    // False where combase does not exist; then no export may be called.
    virtual bool loaded() const = 0;

    virtual HResult RoInitialize(std::int32_t init_type) = 0;
    virtual void RoUninitialize() = 0;
    virtual HResult WindowsCreateString(const char16_t *text, std::uint32_t length, HString *string) = 0;
    virtual HResult RoGetActivationFactory(HString class_id, const _GUID *iid, void **factory) = 0;
    virtual HResult WindowsDeleteString(HString string) = 0;
    virtual const char16_t *WindowsGetStringRawBuffer(HString string, std::uint32_t *length) = 0;
};

// The implementation in use; nullptr restores the default, which has no
// combase.
std::shared_ptr<CombaseApi> combase_api();
void set_combase_api(std::shared_ptr<CombaseApi> api);

} // namespace kestrune::platform::native
