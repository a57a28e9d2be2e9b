#pragma once

// Interface texts are written in Windows wording. This is the one place that
// decides, from the platform profile, which wording they are shown in:
// Windows wording as written, Mac wording (core/text/mac_wording.h) or Linux
// wording (core/text/linux_wording.h). Callers ask here instead of choosing a
// table themselves.

#include <QString>

namespace kestrune::platform {
enum class PlatformProfile;
}

namespace kestrune::core {

// False where texts are shown as written, so a caller may skip collecting
// them at all.
bool wording_is_rewritten(platform::PlatformProfile profile);
bool wording_is_rewritten();

// The text in the profile's wording. Safe from any thread.
QString platform_wording(const QString &text, platform::PlatformProfile profile);
QString platform_wording(const QString &text);

} // namespace kestrune::core
