#pragma once

// ole32's apartment calls and the result type every COM call shares. The
// program is built on Linux, so the real calls are not compiled here: the
// default implementation reports that the libraries cannot be loaded, and a
// stand-in (com_runtime_standin.h) records what the Windows logic asks.

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace kestrune::platform::native {

using HResult = std::int32_t;

inline constexpr HResult kS_OK = 0;
inline constexpr HResult kS_FALSE = 1;
inline constexpr HResult kE_FAIL = static_cast<HResult>(0x80004005u);
inline constexpr HResult kE_FILE_NOT_FOUND = static_cast<HResult>(0x80070002u);
inline constexpr HResult kREGDB_E_CLASSNOTREG = static_cast<HResult>(0x80040154u);
inline constexpr HResult kRPC_E_CHANGED_MODE = static_cast<HResult>(0x80010106u);
inline constexpr HResult kHRESULT_ERROR_CANCELLED = static_cast<HResult>(0x800704C7u);

inline constexpr std::uint32_t kCOINIT_APARTMENTTHREADED = 2;

inline bool hresult_failed(HResult hr) { return hr < 0; }

// "0x1", "-0x7ffbfeac": the result as a signed number in hexadecimal, the
// form every native error text carries.
std::string format_hresult(HResult hr);

// An error reported by the operating system layer.
class NativeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class ComRuntimeApi
{
public:
    virtual ~ComRuntimeApi() = default;

    // Loads ole32 and shell32; false with `error` set where they do not
    // exist.
    virtual bool load_libraries(QString *error) = 0;
    virtual HResult co_initialize_ex(std::uint32_t flags) = 0; // no reserved pointer
    virtual void co_uninitialize() = 0;
};

// The implementation in use; nullptr restores the default, which has no
// COM libraries.
std::shared_ptr<ComRuntimeApi> com_runtime_api();
void set_com_runtime_api(std::shared_ptr<ComRuntimeApi> api);

} // namespace kestrune::platform::native
