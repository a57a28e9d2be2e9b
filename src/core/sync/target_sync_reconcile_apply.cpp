// Carrying out a start-up comparison on the GUI thread: every database write
// of the reconcile happens here, through the engine, followed by the events
// that tell the rest of the program, one flight-log line and one reload.

#include "core/sync/target_sync.h"

#include "base/blackbox.h"
#include "core/engine/engine.h"
#include "platform/paths.h"

#include <QFileInfo>

namespace kestrune::core {

namespace {

// Values in order of first appearance, the first entry of a key winning.
class FirstByKey
{
public:
    void add(const QString &key, const TrackedItemEntry &entry)
    {
        if (m_keys.contains(key))
            return;
        m_keys.insert(key);
        m_entries.append(entry);
    }
    const QList<TrackedItemEntry> &entries() const { return m_entries; }

private:
    QSet<QString> m_keys;
    QList<TrackedItemEntry> m_entries;
};

QString uninstalled_key(const QString &target_path)
{
    const QString target = target_path.trimmed();
    return platform::paths::is_store_app_target(target) ? target.toLower() : _norm_fs_path(target);
}

// The path without its last component, taken as text.
QString parent_text(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut < 0 ? QString() : path.left(cut == 0 ? 1 : cut);
}

// A free name beside `path` for a move that has to wait: another move of
// the same pass still leaves from the place this one goes to.
QString waiting_place(const QString &path)
{
    const QString folder = parent_text(path);
    const QString name = path.mid(folder.size() + 1);
    for (int n = 1;; ++n) {
        const QString place = folder + QStringLiteral("/.kestrune-relink-%1-").arg(n) + name;
        if (!QFileInfo::exists(place))
            return place;
    }
}

} // namespace

void TargetSyncService::_apply_reconcile_results(const ReconcileResult &result)
{
    m_reconcile_running = false;
    if (m_stopped || !m_engine)
        return;

    QList<VirtualEngine::TrackingFill> fills;
    fills.reserve(result.backfills.size());
    for (const ReconcileBackfill &fill : result.backfills)
        fills.append({fill.table.isEmpty() ? QStringLiteral("workspace_desktop_items") : fill.table, fill.id,
                      fill.vol_serial, fill.file_index, fill.dna});
    m_engine->update_items_tracking_metadata(fills);

    QStringList leaving_norms;
    leaving_norms.reserve(result.retargeted.size());
    for (const ReconcileMove &move : result.retargeted)
        leaving_norms.append(_norm_fs_path(move.old_path));
    const QSet<QString> leaving(leaving_norms.cbegin(), leaving_norms.cend());

    // Files that swapped names, or a chain of moves: a move into a path that
    // another move still leaves goes through a free name first, so the
    // items of that path are not carried along with it. All relinks share
    // one write block.
    QList<std::pair<QString, QString>> steps;
    QList<const ReconcileMove *> reported; // the move each step reports, or none
    QList<std::pair<const ReconcileMove *, QString>> waiting;
    QSet<QString> relinked;
    for (qsizetype i = 0; i < result.retargeted.size(); ++i) {
        const ReconcileMove &move = result.retargeted[i];
        const QString &norm = leaving_norms[i];
        if (relinked.contains(norm))
            continue;
        relinked.insert(norm);
        if (leaving.contains(_norm_fs_path(move.new_path))) {
            const QString place = waiting_place(move.old_path);
            steps.append({move.old_path, place});
            reported.append(nullptr);
            waiting.append({&move, place});
            continue;
        }
        steps.append({move.old_path, move.new_path});
        reported.append(&move);
    }
    for (const auto &[move, place] : waiting) {
        steps.append({place, move->new_path});
        reported.append(move);
    }
    QList<RetargetResult> details = m_engine->retarget_paths_detailed(steps);
    QList<AppliedMove> updated;
    for (qsizetype i = 0; i < details.size(); ++i) {
        if (reported[i] && details[i].changed > 0)
            updated.append(AppliedMove{reported[i]->old_path, reported[i]->new_path, reported[i]->layer,
                                       std::move(details[i])});
    }

    for (const ReconcileAppRetarget &app : result.app_retargeted) {
        const RetargetResult details = m_engine->retarget_path_detailed(app.old_path, app.new_path);
        if (details.changed > 0)
            Q_EMIT target_event(QString::fromLatin1(sync_kind::app_retargeted), app.old_path, app.new_path,
                                to_variant(app_retargeted_payload(details)));
    }

    for (const ReconcileRestored &back : result.restored) {
        const QString &path = back.target_path;
        m_engine->resolve_file_change_events_for_path(path);
        const ItemLocations locations = m_engine->get_item_locations(path);
        Q_EMIT target_event(QString::fromLatin1(sync_kind::restored), path, path,
                            to_variant(locations_payload(locations, sync_layer::file_identity)));
    }

    // Made on the worker; a result from anywhere else is prepared here.
    const std::shared_ptr<ReconcileMissing> missing =
        result.missing_prepared ? result.missing_prepared
                                : std::make_shared<ReconcileMissing>(reconcile_missing_of(result));
    const QList<TrackedItemEntry> &lost = missing->distinct;
    FirstByKey uninstalled;
    for (const TrackedItemEntry &entry : result.uninstalled)
        uninstalled.add(uninstalled_key(entry.target_path), entry);

    bb_log(BB_EVENT, QStringLiteral("file_sync_reconcile"),
           {{"updated", updated.size()},
            {"missing", lost.size()},
            {"uninstalled", uninstalled.entries().size()},
            {"restored", result.restored.size()}});

    for (const TrackedItemEntry &entry : uninstalled.entries()) {
        const ItemLocations locations = m_engine->get_item_locations(entry.target_path);
        Q_EMIT target_event(QString::fromLatin1(sync_kind::app_uninstalled), entry.target_path, QString(),
                            to_variant(startup_uninstalled_payload(entry, locations)));
    }

    if (updated.size() == 1 && lost.isEmpty()) {
        const AppliedMove &move = updated.front();
        const bool same_parent = _norm_fs_path(parent_text(move.old_path)) == _norm_fs_path(parent_text(move.new_path));
        Q_EMIT target_event(QString::fromLatin1(same_parent ? sync_kind::renamed : sync_kind::moved), move.old_path,
                            move.new_path, to_variant(retarget_payload(move.details, move.layer)));
    } else if (lost.size() == 1 && updated.isEmpty()) {
        const ItemLocations locations = m_engine->get_item_locations(lost.front().target_path);
        Q_EMIT target_event(QString::fromLatin1(sync_kind::missing), lost.front().target_path, QString(),
                            to_variant(startup_missing_payload(locations)));
    } else if (!updated.isEmpty() || !lost.isEmpty()) {
        Q_EMIT target_event(QString::fromLatin1(sync_kind::reconcile_summary), QString(), QString(),
                            to_variant(reconcile_summary_payload_around(updated, missing->take_listed())));
    }

    if (!updated.isEmpty() || !result.app_retargeted.isEmpty() || !result.restored.isEmpty() || !lost.isEmpty()) {
        // The comparison judged every target again: the next sync reads
        // them all, where an update would take only what was noted.
        const std::lock_guard lock(m_lock);
        m_full_sync_needed = true;
    }
    if (!updated.isEmpty() || !result.app_retargeted.isEmpty() || !result.restored.isEmpty())
        schedule_reload();
}

} // namespace kestrune::core
