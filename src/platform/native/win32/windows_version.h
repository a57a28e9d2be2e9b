#pragma once

// The build number of the running Windows system. Consulted only under the
// windows profile, where features such as native window glass depend on it.

#include <QtGlobal>

#include <memory>
#include <optional>

namespace kestrune::platform::native {

class WindowsVersionApi
{
public:
    virtual ~WindowsVersionApi() = default;
    // The system's build number, or nothing when it cannot be told.
    virtual std::optional<quint32> build_number() = 0;
};

// The implementation in use; the default one for this desktop has no Windows
// build and answers nothing. nullptr restores it.
std::shared_ptr<WindowsVersionApi> windows_version_api();
void set_windows_version_api(std::shared_ptr<WindowsVersionApi> api);

} // namespace kestrune::platform::native
