#pragma once

#include <QString>

namespace kestrune::platform {

// Which system's behaviour the program follows. It is fixed once from the
// host at start (Linux runs as `linux`) and may be switched by tests. Code
// chooses behaviour by asking the profile, never by compile-time checks, so
// one build runs the rules of every system.
enum class PlatformProfile { mac, windows, linux };

PlatformProfile host_profile();
PlatformProfile current_profile();
void set_current_profile(PlatformProfile profile);

QString profile_name(PlatformProfile profile);

// `linux` follows the macOS branch everywhere except where noted.
inline bool takes_mac_branch(PlatformProfile profile) { return profile != PlatformProfile::windows; }
inline bool takes_mac_branch() { return takes_mac_branch(current_profile()); }
inline bool is_windows_profile() { return current_profile() == PlatformProfile::windows; }

// Stored paths are compared without regard to case on macOS and Windows;
// Linux file systems are case-sensitive, so there they are compared as spelled.
inline bool paths_case_insensitive(PlatformProfile profile) { return profile != PlatformProfile::linux; }
inline bool paths_case_insensitive() { return paths_case_insensitive(current_profile()); }

// Switches the profile for the lifetime of the object (tests).
class ScopedProfile
{
public:
    explicit ScopedProfile(PlatformProfile profile);
    ~ScopedProfile();
    ScopedProfile(const ScopedProfile &) = delete;
    ScopedProfile &operator=(const ScopedProfile &) = delete;

private:
    PlatformProfile m_previous;
};

} // namespace kestrune::platform
