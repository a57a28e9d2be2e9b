// The start-up comparison of every tracked item with the disk: its launch
// from the GUI thread, the worker on the service's pool (the snapshot, the
// comparison, the missing entries made ready) and the hand-back.

#include "core/sync/target_sync.h"

#include "core/engine/engine.h"
#include "core/wallpaper/large_buffers.h"
#include "base/entry_guard.h"

#include <QLoggingCategory>

#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcTargetSync)

namespace kestrune::core {

namespace {

const QString kMissingKind = QStringLiteral("missing");
const QString kUninstalledKind = QStringLiteral("app_uninstalled");

QSet<QString> unresolved_missing_paths(const VirtualEngine &engine)
{
    QSet<QString> paths;
    for (const FileChangeEvent &event : engine.list_file_change_events(TargetSyncService::UNRESOLVED_HISTORY_LIMIT)) {
        if (event.is_resolved || event.old_path.isEmpty())
            continue;
        if (event.kind == kMissingKind || event.kind == kUninstalledKind)
            paths.insert(_norm_fs_path(event.old_path));
    }
    return paths;
}

} // namespace

void TargetSyncService::start_startup_reconcile(double time_budget_sec)
{
    if (m_fault)
        m_fault("reconcile");
    if (!m_engine || m_reconcile_running || m_stopped)
        return;
    m_reconcile_running = true;
    m_reconcile_started = true;

    ReconcileCompute compute = m_reconcile_compute;
    if (!compute)
        compute = [this](const QList<TrackedItemEntry> &items, const QSet<QString> &paths, double budget) {
            return _compute_reconcile(items, paths, budget);
        };
    // The snapshot is read on the worker too: it holds every tracked row of
    // every workspace, and an import can bring 100 000 of them. The worker
    // reads through an engine of its own on the shared database, so nothing
    // it uses goes with the canvas's engine.
    _run_worker([this, db = m_engine->db(), time_budget_sec, compute = std::move(compute), gate = m_worker_gate] {
        if (gate)
            gate("reconcile");
        ReconcileResult result;
        try {
            const VirtualEngine engine(db);
            const QList<TrackedItemEntry> snapshot = engine.get_all_tracked_items();
            const QSet<QString> unresolved = unresolved_missing_paths(engine);
            result = compute(snapshot, unresolved, time_budget_sec);
            result.missing_prepared = std::make_shared<ReconcileMissing>(reconcile_missing_of(result));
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
        result = ReconcileResult{};
        // The snapshot held every tracked row.
        return_freed_memory_to_the_system();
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
    return m_engine ? unresolved_missing_paths(*m_engine) : QSet<QString>();
}

} // namespace kestrune::core
