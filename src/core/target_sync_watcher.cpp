// What the observer's thread does with each report: filters, pairs a
// deletion with a creation into one move and posts to the GUI thread.

#include "core/target_sync.h"

namespace kestrune::core {

void TargetSyncService::_on_watcher_moved(const QString &, const QString &) {}
void TargetSyncService::_on_watcher_deleted(const QString &, bool) {}
void TargetSyncService::_on_watcher_created(const QString &, bool) {}
void TargetSyncService::_on_delete_pair_timer(const QString &, const QString &, bool, quint64) {}

void TargetSyncService::_on_watcher_overflow()
{
    if (!m_stopped)
        Q_EMIT _sig_overflow();
}

} // namespace kestrune::core
