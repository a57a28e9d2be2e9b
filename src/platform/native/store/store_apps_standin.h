#pragma once

// In-process stand-in for the Store: a settable list of installed AUMIDs.
// When marked unavailable it cannot tell and answers absent, like a system
// whose package query fails.

#include "platform/native/store/store_apps.h"

#include <QStringList>

#include <mutex>

namespace kestrune::platform::native {

class StandInStoreAppsApi final : public StoreAppsApi
{
public:
    void set_installed(const QStringList &aumids);
    void set_available(bool available);

    std::optional<bool> is_installed(const QString &aumid) override;

private:
    std::mutex m_mutex;
    QStringList m_installed;
    bool m_available = true;
};

} // namespace kestrune::platform::native
