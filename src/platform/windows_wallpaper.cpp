// The current desktop picture as the system reports it.

#include "platform/windows.h"

namespace kestrune::platform {

std::optional<QString> WindowsIntegration::get_current_windows_wallpaper()
{
    return std::nullopt;
}

} // namespace kestrune::platform
