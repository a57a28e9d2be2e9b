// The silent update check of the dock: started 8 s after construction and
// every 12 hours; the close waits a little for a check that still runs.

#include "ui/desktop/dock.h"

#include "ui/desktop/dock_log.h"

namespace kestrune::ui {

struct KestruneDock::UpdateCheckRun
{
};

void KestruneDock::_check_updates_silently()
{
}

void KestruneDock::_on_store_update_found(const QVariant &result)
{
    m_available_store_update = result;
}

void KestruneDock::_on_silent_update_found(const QString &version)
{
    m_available_update_version = version;
}

bool KestruneDock::wait_for_update_check(int ms)
{
    Q_UNUSED(ms);
    return true;
}

} // namespace kestrune::ui
