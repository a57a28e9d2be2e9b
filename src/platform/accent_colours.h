#pragma once

// The accent colour each platform class gives when the system tells none.
// Known without asking the system, so a window can show it at once while
// the real colour is still being read.

#include "base/profile.h"

#include <QLatin1String>
#include <QString>

namespace kestrune::platform {

inline constexpr char WINDOWS_FALLBACK_ACCENT[] = "#3B82F6";
inline constexpr char MAC_FALLBACK_ACCENT[] = "#007AFF";

// What the active profile's class answers without an accent of its own.
inline QString fallback_accent_color()
{
    return QLatin1String(is_windows_profile() ? WINDOWS_FALLBACK_ACCENT : MAC_FALLBACK_ACCENT);
}

} // namespace kestrune::platform
