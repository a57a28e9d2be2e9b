#pragma once

// For a launch row that asks for it: the Windows profile, and a stand-in
// for the store's app list on which no app is installed. Whatever the row,
// the store's list is reset when the scope ends, so no later test sees the
// stand-in.

#include "platform/native/store/store_apps.h"
#include "platform/native/store/store_apps_standin.h"
#include "base/profile.h"

#include <memory>
#include <optional>

namespace kestrune::test {

class WindowsStoreScope
{
public:
    explicit WindowsStoreScope(bool windows_store)
    {
        if (windows_store) {
            m_windows.emplace(platform::PlatformProfile::windows);
            platform::native::set_store_apps_api(m_store);
        }
    }
    ~WindowsStoreScope() { platform::native::set_store_apps_api(nullptr); }
    WindowsStoreScope(const WindowsStoreScope &) = delete;
    WindowsStoreScope &operator=(const WindowsStoreScope &) = delete;

private:
    // The profile is left last, as the store it goes with is reset first.
    std::optional<platform::ScopedProfile> m_windows;
    std::shared_ptr<platform::native::StandInStoreAppsApi> m_store =
        std::make_shared<platform::native::StandInStoreAppsApi>();
};

} // namespace kestrune::test
