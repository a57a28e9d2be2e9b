#include "platform/native/store/store_apps_standin.h"

namespace kestrune::platform::native {

void StandInStoreAppsApi::set_installed(const QStringList &aumids)
{
    std::lock_guard lock(m_mutex);
    m_installed = aumids;
}

void StandInStoreAppsApi::set_available(bool available)
{
    std::lock_guard lock(m_mutex);
    m_available = available;
}

std::optional<bool> StandInStoreAppsApi::is_installed(const QString &aumid)
{
    std::lock_guard lock(m_mutex);
    if (!m_available)
        return std::nullopt;
    // Windows matches package family names and application ids without
    // regard to case.
    return m_installed.contains(aumid, Qt::CaseInsensitive);
}

} // namespace kestrune::platform::native
