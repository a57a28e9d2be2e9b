/*
 * Maps a platform profile to the wording table its texts go through. The overloads without a
 * profile ask for the current one on each call and pass it on.
 */
#include "core/text/platform_wording.h"

#include "core/text/linux_wording.h"
#include "core/text/mac_wording.h"
#include "base/profile.h"

namespace kestrune::core {

bool wording_is_rewritten(platform::PlatformProfile profile)
{
    return profile != platform::PlatformProfile::windows;
}

bool wording_is_rewritten()
{
    return wording_is_rewritten(platform::current_profile());
}

QString platform_wording(const QString &text, platform::PlatformProfile profile)
{
    switch (profile) {
    case platform::PlatformProfile::mac:
        return macify(text);
    case platform::PlatformProfile::linux:
        return linuxify(text);
    // Leaves the switch so that the final return also serves a value matching no case.
    case platform::PlatformProfile::windows:
        break;
    }
    return text;
}

QString platform_wording(const QString &text)
{
    return platform_wording(text, platform::current_profile());
}

} // namespace kestrune::core
