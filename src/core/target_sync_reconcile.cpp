// The start-up comparison of every tracked item with the disk: its launch
// on the GUI thread, the worker on the service's pool and the hand-back.

#include "core/target_sync.h"

#include "core/engine.h"
#include "base/entry_guard.h"

#include <QLoggingCategory>

#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcTargetSync)

namespace kestrune::core {

namespace {

const QString kMissingKind = QStringLiteral("missing");
const QString kUninstalledKind = QStringLiteral("app_uninstalled");


} // namespace

void TargetSyncService::start_startup_reconcile(double time_budget_sec)
{
    if (m_fault)
        m_fault("reconcile");
    if (!m_engine || m_reconcile_running || m_stopped)
        return;
    // Both reads are bounded (all tracked rows, at most 100 history rows)
    // and may throw to the caller before anything is marked as running.
    QList<TrackedItemEntry> snapshot = m_engine->get_all_tracked_items();
    QSet<QString> unresolved = _get_unresolved_missing_paths();
    m_reconcile_running = true;
    m_reconcile_started = true;

    ReconcileCompute compute = m_reconcile_compute;
    if (!compute)
        compute = [this](const QList<TrackedItemEntry> &items, const QSet<QString> &paths, double budget) {
            return _compute_reconcile(items, paths, budget);
        };
    _run_worker([this, snapshot = std::move(snapshot), unresolved = std::move(unresolved), time_budget_sec,
                 compute = std::move(compute), gate = m_worker_gate] {
        if (gate)
            gate("reconcile");
        ReconcileResult result;
        try {
            result = compute(snapshot, unresolved, time_budget_sec);
        } catch (const std::exception &error) {
            qCDebug(lcTargetSync).noquote() << QStringLiteral("Startup reconcile failed: %1").arg(error_type_name(error));
            result = ReconcileResult{};
        } catch (...) {
            qCDebug(lcTargetSync).noquote() << QStringLiteral("Startup reconcile failed: unknown");
            result = ReconcileResult{};
        }
        // A stopped service takes nothing more; its flag stays set, and it
        // accepts no further launch anyway.
        if (!m_stopped)
            Q_EMIT _sig_reconcile_finished(result);
    });
}

ReconcileResult TargetSyncService::reconcile_now(double time_budget_sec)
{
    if (!m_engine)
        return {};
    const QList<TrackedItemEntry> snapshot = m_engine->get_all_tracked_items();
    const QSet<QString> unresolved = _get_unresolved_missing_paths();
    ReconcileResult result = m_reconcile_compute ? m_reconcile_compute(snapshot, unresolved, time_budget_sec)
                                                 : _compute_reconcile(snapshot, unresolved, time_budget_sec);
    _apply_reconcile_results(result);
    return result;
}

QSet<QString> TargetSyncService::_get_unresolved_missing_paths() const
{
    QSet<QString> paths;
    if (!m_engine)
        return paths;
    for (const FileChangeEvent &event : m_engine->list_file_change_events(UNRESOLVED_HISTORY_LIMIT)) {
        if (event.is_resolved || event.old_path.isEmpty())
            continue;
        if (event.kind == kMissingKind || event.kind == kUninstalledKind)
            paths.insert(_norm_fs_path(event.old_path));
    }
    return paths;
}

} // namespace kestrune::core
