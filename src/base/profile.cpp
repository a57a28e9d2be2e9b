#include "base/profile.h"

#include <atomic>

namespace kestrune::platform {

namespace {

std::atomic<PlatformProfile> &profileSlot()
{
    static std::atomic<PlatformProfile> slot{host_profile()};
    return slot;
}

} // namespace

PlatformProfile host_profile()
{
    // The program is built and run on Linux; the macOS and Windows rules are
    // reached through the profile switch.
    return PlatformProfile::linux;
}

PlatformProfile current_profile()
{
    return profileSlot().load(std::memory_order_relaxed);
}

void set_current_profile(PlatformProfile profile)
{
    profileSlot().store(profile, std::memory_order_relaxed);
}

QString profile_name(PlatformProfile profile)
{
    switch (profile) {
    case PlatformProfile::mac:
        return QStringLiteral("mac");
    case PlatformProfile::windows:
        return QStringLiteral("windows");
    case PlatformProfile::linux:
        return QStringLiteral("linux");
    }
    return QStringLiteral("linux");
}

ScopedProfile::ScopedProfile(PlatformProfile profile)
    : m_previous(current_profile())
{
    set_current_profile(profile);
}

ScopedProfile::~ScopedProfile()
{
    set_current_profile(m_previous);
}

} // namespace kestrune::platform
