// The start-up comparison of every tracked item with the disk.

#include "core/target_sync.h"

#include "core/engine.h"

namespace kestrune::core {

void TargetSyncService::start_startup_reconcile(double)
{
    if (m_fault)
        m_fault("reconcile");
    m_reconcile_started = true;
}

ReconcileResult TargetSyncService::reconcile_now(double)
{
    return {};
}

QSet<QString> TargetSyncService::_get_unresolved_missing_paths() const
{
    return {};
}

ReconcileResult TargetSyncService::_compute_reconcile(const QList<TrackedItemEntry> &, const QSet<QString> &, double)
{
    return {};
}

void TargetSyncService::_apply_reconcile_results(const ReconcileResult &)
{
    m_reconcile_running = false;
}

} // namespace kestrune::core
