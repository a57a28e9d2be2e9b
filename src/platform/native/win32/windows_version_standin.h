#pragma once

// In-process stand-in for the Windows build-number query: answers whatever
// build was set, or nothing.

#include "platform/native/win32/windows_version.h"

#include <mutex>

namespace kestrune::platform::native {

class StandInWindowsVersionApi final : public WindowsVersionApi
{
public:
    explicit StandInWindowsVersionApi(std::optional<quint32> build = std::nullopt);

    void set_build_number(std::optional<quint32> build);
    std::optional<quint32> build_number() override;

private:
    std::mutex m_mutex;
    std::optional<quint32> m_build;
};

} // namespace kestrune::platform::native
