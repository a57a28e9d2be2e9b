// The GUI-thread half of live sync: applies what the watcher posted to the
// database and emits the sync events.

#include "core/sync/target_sync.h"

#include "core/engine/engine.h"
#include "core/engine/fingerprint.h"
#include "core/sync/identity_match.h"
#include "base/netpath.h"
#include "platform/linux/file_identity.h"
#include "platform/paths.h"
#include "base/profile.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcTargetSync)

namespace kestrune::core {

namespace {

// The folder part of a normalised path, cut at its last separator of
// either kind (the windows form uses "\").
QString parent_of_norm(const QString &norm)
{
    const qsizetype cut = std::max(norm.lastIndexOf(QLatin1Char('/')), norm.lastIndexOf(QLatin1Char('\\')));
    return cut <= 0 ? norm.left(1) : norm.left(cut);
}

bool same_folder(const QString &src, const QString &dest)
{
    return parent_of_norm(_norm_fs_path(src)) == parent_of_norm(_norm_fs_path(dest));
}

bool is_paired(const QVariantMap &extra)
{
    const QVariant paired = extra.value(QStringLiteral("paired"));
    return paired.typeId() == QMetaType::Bool && paired.toBool();
}

bool has_users(const ItemLocations &locations)
{
    return !locations.desktop_item_ids.isEmpty() || !locations.file_ids.isEmpty();
}

// The desktop trash of freedesktop systems (the home trash and the per-volume
// ".Trash-<uid>" folders), which the recycle-bin names do not cover: a file
// dropped there is on its way out, not a lost target coming back.
bool is_desktop_trash_path(const QString &path)
{
    const QString lower = path.toLower();
    return lower.contains(QLatin1String("/.local/share/trash/")) || lower.contains(QLatin1String("/.trash-"));
}

// Reading every tracked item costs about a millisecond and a burst of
// creations (an unpacked archive, a download folder) posts one event per
// file; one read serves every creation applied in the same pass of the event
// queue. A zero timer ends the pass, and every change this service makes
// ends it early, so an item found or lost meanwhile is seen.
const QList<MissingTrackedItem> &missing_items_for_offers(std::optional<QList<MissingTrackedItem>> &cache,
                                                          const VirtualEngine &engine, QObject *owner)
{
    if (!cache) {
        cache = engine.get_missing_items_with_dna();
        QTimer::singleShot(0, owner, [&cache] { cache.reset(); });
    }
    return *cache;
}

// The drive of a windows-profile path ("E:"), which the identity look-up
// tries first; nothing for any other form.
std::optional<QString> drive_part(const QString &path)
{
    if (!platform::is_windows_profile() || path.size() < 2 || path.at(1) != QLatin1Char(':')
        || !path.at(0).isLetter())
        return std::nullopt;
    return path.left(2);
}

// What a tracked item knows of its target besides the path.
struct IdentitySnapshot
{
    std::optional<qint64> vol_serial{};
    std::optional<qint64> file_index{};
    QString item_uuid{};
    std::optional<QString> dna{};

    bool usable() const { return (vol_serial && file_index) || !item_uuid.isEmpty(); }
};

// The spellings a stored target of the deleted path may have: as reported,
// a folder's with a trailing separator, and under windows either separator.
QStringList stored_spellings(const QString &deleted_path)
{
    QStringList forms{deleted_path};
    if (platform::is_windows_profile())
        forms.append(QString(deleted_path).replace(QLatin1Char('\\'), QLatin1Char('/')));
    QStringList spellings;
    for (const QString &form : std::as_const(forms)) {
        spellings.append(form);
        if (!form.endsWith(QLatin1Char('/')) && !form.endsWith(QLatin1Char('\\')))
            spellings.append(form + (platform::is_windows_profile() ? QLatin1Char('\\') : QLatin1Char('/')));
    }
    spellings.removeDuplicates();
    return spellings;
}

// Found through the path index: the item's own rows, not every tracked item.
IdentitySnapshot identity_of(const VirtualEngine &engine, const QString &deleted_path)
{
    const QString norm = _norm_fs_path(deleted_path);
    for (const TrackedItemEntry &item : engine.get_tracked_items_at(stored_spellings(deleted_path))) {
        if (!item.target_path.isEmpty() && _norm_fs_path(item.target_path) == norm)
            return {item.vol_serial, item.file_index, item.item_uuid, item.dna};
    }
    return {};
}

struct Resolution
{
    QString path{};
    int layer = sync_layer::none;
};

// What the walk for one deleted target searches and how far.
struct WalkScope
{
    QStringList watched{};
    platform::IdentityWalkLimits limits{};
};

// Runs off the GUI thread: file identity first, then the tracking shortcut.
// Throws what the look-ups throw.
Resolution resolve_in_background(const QString &deleted_path, bool is_dir, const IdentitySnapshot &snapshot,
                                 const WalkScope &scope)
{
    namespace win = platform::windows;
    if (finds_identity_by_walk()) {
        if (!snapshot.vol_serial || *snapshot.vol_serial == 0 || !snapshot.file_index)
            return {};
        const platform::IdentityLookup lookup =
            identity_lookup_for(*snapshot.vol_serial, *snapshot.file_index, is_dir, deleted_path, snapshot.dna);
        if (auto found = platform::resolve_file_ids({lookup}, scope.watched, scope.limits).value(0))
            return {*found, sync_layer::file_identity};
        return {};
    }
    if (snapshot.vol_serial && snapshot.file_index) {
        if (auto found = win::resolve_by_file_id(*snapshot.vol_serial, *snapshot.file_index,
                                                 drive_part(deleted_path), is_dir))
            return {*found, sync_layer::file_identity};
    }
    if (!snapshot.item_uuid.isEmpty()) {
        const QString lnk = QDir(win::get_tracking_links_dir()).filePath(snapshot.item_uuid + QStringLiteral(".lnk"));
        if (auto found = win::resolve_tracking_lnk(lnk, is_dir, TargetSyncService::SHORTCUT_RESOLVE_TIMEOUT_MS))
            return {*found, sync_layer::tracking_shortcut};
    }
    return {};
}

// An editor that replaced the file, or a folder that went as a whole, is
// nothing to report. A path that cannot be tested counts as not there.
bool deletion_still_stands(const QString &deleted_path)
{
    const QFileInfo info(deleted_path);
    return !info.exists() && QFileInfo(info.absolutePath()).isDir();
}

} // namespace

void TargetSyncService::_handle_raw_event_on_gui(const QString &event_type, const QString &src, const QString &dest,
                                                 const QVariantMap &extra)
{
    if (m_stopped || !m_engine)
        return;
    if (event_type != QLatin1String("created_candidate"))
        m_missing_for_offers.reset();
    if (event_type == QLatin1String("moved")) {
        if (_norm_fs_path(src) == _norm_fs_path(dest))
            return;
        const RetargetResult result = m_engine->retarget_path_detailed(src, dest);
        if (result.changed <= 0)
            return;
        const bool paired = is_paired(extra);
        const char *kind = same_folder(src, dest) && !paired ? sync_kind::renamed : sync_kind::moved;
        Q_EMIT target_event(QString::fromLatin1(kind), src, dest,
                            to_variant(retarget_payload(result, sync_layer::watcher, paired)));
        schedule_reload();
    } else if (event_type == QLatin1String("restored")) {
        const ItemLocations locations = m_engine->get_item_locations(dest);
        if (!has_users(locations))
            return;
        m_engine->resolve_file_change_events_for_path(dest);
        Q_EMIT target_event(QString::fromLatin1(sync_kind::restored), dest, dest,
                            to_variant(locations_payload(locations, sync_layer::watcher)));
        schedule_reload();
    } else if (event_type == QLatin1String("created_candidate")) {
        const QList<MissingTrackedItem> &missing = missing_items_for_offers(m_missing_for_offers, *m_engine, this);
        if (missing.isEmpty())
            return;
        if (platform::paths::is_recycle_bin_path(src) || is_desktop_trash_path(src) || is_network_path(src))
            return;
        // One file or one folder listing, only while items are missing.
        const std::optional<DnaRecord> dna = m_dna_probe ? m_dna_probe(src) : compute_dna(src);
        if (!dna)
            return;
        const MissingTrackedItem *best = nullptr;
        int best_score = 0;
        for (const MissingTrackedItem &item : missing) {
            const int score = score_dna(item.dna_dict, *dna);
            if (score > best_score) {
                best = &item;
                best_score = score;
            }
        }
        if (!best || best_score < RELINK_OFFER_THRESHOLD)
            return;
        Q_EMIT target_event(QString::fromLatin1(sync_kind::relink_offer), best->entry.target_path, src,
                            to_variant(relink_offer_payload(best_score, best->entry.name)));
    }
}

void TargetSyncService::_handle_delete_expired_on_gui(const QString &deleted_path, bool is_dir)
{
    if (m_stopped || !m_engine)
        return;
    if (!deletion_still_stands(deleted_path))
        return;
    const IdentitySnapshot snapshot = identity_of(*m_engine, deleted_path);
    if (!snapshot.usable()) {
        _handle_delete_resolved_on_gui(deleted_path, QString(), sync_layer::watcher);
        return;
    }
    _run_worker([this, deleted_path, is_dir, snapshot, gate = m_worker_gate] {
        if (gate)
            gate("resolve");
        Resolution found;
        try {
            WalkScope scope;
            if (finds_identity_by_walk()) {
                const QSet<QString> watching = watched_directories();
                scope.watched = QStringList(watching.cbegin(), watching.cend());
                scope.watched.sort();
                scope.limits = m_identity_walk_limits;
            }
            found = resolve_in_background(deleted_path, is_dir, snapshot, scope);
        } catch (const std::exception &error) {
            // The deletion then goes unreported; nothing else hears of it.
            qCDebug(lcTargetSync) << "Background resolve failed:" << error.what();
            return;
        }
        if (m_stopped)
            return;
        Q_EMIT _sig_delete_resolved(deleted_path, found.path, found.layer);
    });
}

void TargetSyncService::_handle_delete_resolved_on_gui(const QString &old_path, const QString &resolved_path,
                                                       int layer)
{
    if (m_stopped || !m_engine)
        return;
    m_missing_for_offers.reset();
    if (!resolved_path.isEmpty() && QFileInfo::exists(resolved_path)) {
        const QString norm = _norm_fs_path(resolved_path);
        if (_norm_fs_path(old_path) == norm) {
            // Equal paths refresh the tracking data and clear the silenced marks.
            m_engine->retarget_path_detailed(old_path, resolved_path);
            {
                const std::lock_guard lock(m_lock);
                m_missing_targets_norm.remove(norm);
            }
            if (m_engine->resolve_file_change_events_for_path(resolved_path) > 0) {
                const ItemLocations locations = m_engine->get_item_locations(resolved_path);
                if (has_users(locations))
                    Q_EMIT target_event(QString::fromLatin1(sync_kind::restored), resolved_path, resolved_path,
                                        to_variant(locations_payload(locations, layer)));
            }
            schedule_reload();
            return;
        }
        const RetargetResult result = m_engine->retarget_path_detailed(old_path, resolved_path);
        if (result.changed <= 0)
            return;
        Q_EMIT target_event(QString::fromLatin1(sync_kind::moved), old_path, resolved_path,
                            to_variant(retarget_payload(result, layer)));
        schedule_reload();
        return;
    }
    _report_missing_on_gui(old_path);
}

void TargetSyncService::_handle_folder_targets_gone_on_gui(const QString &folder, const QStringList &targets)
{
    if (m_stopped || !m_engine)
        return;
    // Back within the window after all: its targets are where they were.
    if (QFileInfo::exists(folder))
        return;
    m_missing_for_offers.reset();
    for (const QString &target : targets) {
        if (!QFileInfo::exists(target))
            _report_missing_on_gui(target);
    }
}

void TargetSyncService::_report_missing_on_gui(const QString &old_path)
{
    const ItemLocations locations = m_engine->get_item_locations(old_path);
    if (!has_users(locations))
        return;
    {
        const std::lock_guard lock(m_lock);
        m_missing_targets_norm.insert(_norm_fs_path(old_path));
    }
    const QString item_type = locations.item_type.isEmpty() ? QStringLiteral("FILE") : locations.item_type;
    const char *kind = platform::paths::is_uninstalled_program_target(item_type, old_path) ? sync_kind::app_uninstalled
                                                                                           : sync_kind::missing;
    // Whatever the look-up reported, the watcher is what saw the loss.
    Q_EMIT target_event(QString::fromLatin1(kind), old_path, QString(),
                        to_variant(locations_payload(locations, sync_layer::watcher)));
    schedule_reload();
}

void TargetSyncService::_handle_overflow_on_gui()
{
    if (m_stopped)
        return;
    // Events were lost: the watch set is read again whole and the disk
    // compared.
    {
        const std::lock_guard lock(m_lock);
        m_full_sync_needed = true;
    }
    request_sync();
    start_startup_reconcile();
}

} // namespace kestrune::core
