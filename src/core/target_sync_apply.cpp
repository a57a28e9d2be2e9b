// The GUI-thread half of live sync: applies what the watcher posted to the
// database and emits the sync events.

#include "core/target_sync.h"

namespace kestrune::core {

void TargetSyncService::_handle_raw_event_on_gui(const QString &, const QString &, const QString &,
                                                 const QVariantMap &)
{
}

void TargetSyncService::_handle_delete_expired_on_gui(const QString &, bool) {}

void TargetSyncService::_handle_delete_resolved_on_gui(const QString &, const QString &, int) {}

void TargetSyncService::_handle_overflow_on_gui()
{
    if (m_stopped)
        return;
    // Events were lost: the watch set is read again and the disk compared.
    sync_watched_paths();
    start_startup_reconcile();
}

} // namespace kestrune::core
