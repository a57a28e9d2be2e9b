// What the observer's thread does with each report: filters, pairs a
// deletion with a creation into one move and posts to the GUI thread.
//
// Every callback works on the tables under m_lock and posts only after
// releasing it; the self-change test takes the lock by itself, before.

#include "core/sync/target_sync.h"

#include "core/sync/delete_scheduler.h"
#include "core/sync/watcher.h"
#include "platform/path_rules.h"
#include "base/profile.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace kestrune::core {

namespace {

// The two forms of a reported path: the absolute one that posts carry and
// the table key.
struct PathForms
{
    QString abs;
    QString norm;
};

PathForms forms_of(const QString &reported)
{
    const QString abs = _abs_fs_path(reported);
    return {abs, _norm_fs_path(abs)};
}

QVariantMap paired_extra(bool paired)
{
    return QVariantMap{{QStringLiteral("paired"), paired}};
}

// A pair may differ in size only when one side knows none.
bool sizes_fit(bool file, qint64 recorded, qint64 other)
{
    return !file || recorded <= 0 || recorded == other;
}

} // namespace

void TargetSyncService::_on_watcher_moved(const QString &src_path, const QString &dest_path)
{
    const PathForms src = forms_of(src_path);
    const PathForms dest = forms_of(dest_path);
    if (_is_self_change(src.norm) || _is_self_change(dest.norm))
        return;
    {
        LockProof lock(m_lock);
        if (m_stopped)
            return;
        // Whatever follows: a tracked file deleted and then replaced by a
        // move onto its path is present, not missing.
        _cancel_pending_delete_locked(src.norm, lock);
        _cancel_pending_delete_locked(dest.norm, lock);
        if (!_matches_target_locked(src.norm, lock))
            return;
        _retarget_in_memory_locked(src.norm, src.abs, dest.norm, dest.abs, lock);
    }
    Q_EMIT _sig_raw_event(QStringLiteral("moved"), src.abs, dest.abs, paired_extra(false));
}

void TargetSyncService::_on_watcher_deleted(const QString &path_str, bool is_dir_event)
{
    const PathForms deleted = forms_of(path_str);
    if (_is_self_change(deleted.norm))
        return;
    std::optional<RecentCreate> pair;
    {
        LockProof lock(m_lock);
        if (m_stopped || !_matches_target_locked(deleted.norm, lock))
            return;
        // A folder above tracked targets has no record: its kind comes from
        // the report and its size is unknown.
        const auto meta = m_target_meta.constFind(deleted.norm);
        const bool has_meta = meta != m_target_meta.cend();
        const bool is_dir = has_meta ? meta->is_dir : is_dir_event;
        const qint64 size = has_meta ? std::max<qint64>(0, meta->size_bytes) : 0;
        const QString name = _lower_name(deleted.abs);
        const double now = _monotonic();

        QStringList aged;
        for (const auto &[key, created] : m_recent_creates) {
            if (now - created.ts > RECENT_CREATE_WINDOW_SEC)
                aged.append(key);
        }
        for (const QString &key : aged)
            m_recent_creates.take(key);

        QString pair_key;
        for (const auto &[key, created] : m_recent_creates) {
            if (key == deleted.norm || created.name_lower != name || created.is_dir != is_dir)
                continue;
            if (!sizes_fit(!is_dir, size, created.size_bytes))
                continue;
            // Gone again: left to age out, and a later candidate may pair.
            if (!QFileInfo::exists(created.abs_path))
                continue;
            pair_key = key;
            break;
        }
        if (!pair_key.isEmpty()) {
            pair = m_recent_creates.take(pair_key);
            _retarget_in_memory_locked(deleted.norm, deleted.abs, pair_key, pair->abs_path, lock);
        } else {
            _cancel_pending_delete_locked(deleted.norm, lock);
            // The timer learns its own token only once scheduled; it reads it
            // under m_lock, which this thread holds until the token is set.
            const auto token = std::make_shared<quint64>(0);
            *token = m_scheduler->schedule_after(
                m_delete_pair_window_sec, [this, abs = deleted.abs, norm = deleted.norm, is_dir, token] {
                    quint64 own = 0;
                    {
                        const std::lock_guard read(m_lock);
                        own = *token;
                    }
                    _on_delete_pair_timer(abs, norm, is_dir, own);
                });
            m_pending_deletes.insert_or_assign(deleted.norm, PendingDelete{.abs_path = deleted.abs,
                                                                           .name_lower = name,
                                                                           .size_bytes = size,
                                                                           .is_dir = is_dir,
                                                                           .timer = *token,
                                                                           .ts = now});
        }
    }
    if (pair)
        Q_EMIT _sig_raw_event(QStringLiteral("moved"), deleted.abs, pair->abs_path, paired_extra(true));
}

void TargetSyncService::_on_watcher_created(const QString &path_str, bool is_dir_event)
{
    if (is_transient_or_temp_file(path_str))
        return;
    const PathForms created = forms_of(path_str);
    if (_is_self_change(created.norm))
        return;
    // The disk is asked before the lock is taken.
    bool is_dir = is_dir_event;
    qint64 size = 0;
    const QFileInfo info(created.abs);
    if (info.exists()) {
        is_dir = info.isDir();
        if (!is_dir)
            size = std::max<qint64>(0, info.size());
    }
    const QString name = _lower_name(created.abs);

    enum class Outcome { Paired, Restored, Candidate } outcome = Outcome::Candidate;
    QString paired_src;
    {
        LockProof lock(m_lock);
        if (m_stopped)
            return;
        // Deleted and back within the window: nothing happened.
        if (m_pending_deletes.contains(created.norm)) {
            _cancel_pending_delete_locked(created.norm, lock);
            return;
        }
        QString pair_key;
        for (const auto &[key, pending] : m_pending_deletes) {
            if (pending.name_lower != name || pending.is_dir != is_dir)
                continue;
            if (sizes_fit(!is_dir, pending.size_bytes, size)) {
                pair_key = key;
                break;
            }
        }
        if (!pair_key.isEmpty()) {
            const std::optional<PendingDelete> pending = m_pending_deletes.take(pair_key);
            m_scheduler->cancel(pending->timer);
            paired_src = pending->abs_path;
            _retarget_in_memory_locked(pair_key, pending->abs_path, created.norm, created.abs, lock);
            outcome = Outcome::Paired;
        } else if (m_missing_targets_norm.remove(created.norm)) {
            outcome = Outcome::Restored;
        } else {
            m_recent_creates.insert_or_assign(created.norm, RecentCreate{.abs_path = created.abs,
                                                                         .name_lower = name,
                                                                         .size_bytes = size,
                                                                         .is_dir = is_dir,
                                                                         .ts = _monotonic()});
        }
    }
    switch (outcome) {
    case Outcome::Paired:
        Q_EMIT _sig_raw_event(QStringLiteral("moved"), paired_src, created.abs, paired_extra(true));
        break;
    case Outcome::Restored:
        Q_EMIT _sig_raw_event(QStringLiteral("restored"), created.abs, created.abs, QVariantMap{});
        break;
    case Outcome::Candidate:
        Q_EMIT _sig_raw_event(QStringLiteral("created_candidate"), created.abs, QString(), QVariantMap{});
        break;
    }
}

void TargetSyncService::_on_delete_pair_timer(const QString &abs_path, const QString &norm, bool is_dir,
                                              quint64 token)
{
    QStringList gone_below;
    {
        LockProof lock(m_lock);
        // A wake-up whose record was paired, withdrawn or replaced meanwhile
        // (cancel came too late) must not report a deletion that no longer
        // stands, nor remove the newer record under the same path.
        const PendingDelete *pending = m_pending_deletes.find(norm);
        if (!pending || pending->timer != token)
            return;
        m_pending_deletes.take(norm);
        if (m_stopped)
            return;
        m_missing_targets_norm.insert(norm);
        // The deletions of the folder's own files were withdrawn by the
        // folder's: what it held is gone with it. Found here, on the
        // scheduler's thread, so the GUI thread never walks every target.
        if (is_dir)
            gone_below = _take_targets_below_locked(norm, lock);
    }
    Q_EMIT _sig_delete_expired(abs_path, is_dir);
    if (!gone_below.isEmpty())
        Q_EMIT _sig_folder_targets_gone(abs_path, gone_below);
}

QStringList TargetSyncService::_take_targets_below_locked(const QString &norm_folder, const LockProof &)
{
    QStringList below;
    for (auto it = m_target_meta.cbegin(); it != m_target_meta.cend(); ++it) {
        if (!_is_below(it.key(), norm_folder))
            continue;
        m_missing_targets_norm.insert(it.key());
        below.append(it->abs_path);
    }
    // In path order, so the reports read as the folder listed them.
    below.sort();
    return below;
}

void TargetSyncService::_on_watcher_overflow()
{
    if (!m_stopped)
        Q_EMIT _sig_overflow();
}

} // namespace kestrune::core
