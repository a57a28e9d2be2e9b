#include "platform/native/win32/windows_version_standin.h"

namespace kestrune::platform::native {

StandInWindowsVersionApi::StandInWindowsVersionApi(std::optional<quint32> build)
    : m_build(build)
{
}

void StandInWindowsVersionApi::set_build_number(std::optional<quint32> build)
{
    const std::lock_guard lock(m_mutex);
    m_build = build;
}

std::optional<quint32> StandInWindowsVersionApi::build_number()
{
    const std::lock_guard lock(m_mutex);
    return m_build;
}

} // namespace kestrune::platform::native
