// The tracked-target index as the watcher thread changes it between two
// synchronisations. Every member here runs with m_lock held by the caller.

#include "core/sync/target_sync.h"

#include "core/sync/delete_scheduler.h"
#include "platform/path_rules.h"
#include "base/profile.h"

#include <QFileInfo>

namespace kestrune::core {

namespace {

// `abs_dest` joined with what `abs_child` adds below `abs_src`.
QString rebased(const QString &abs_child, const QString &abs_src, const QString &abs_dest)
{
    qsizetype end = abs_src.size();
    while (end > 0 && (abs_src.at(end - 1) == u'/' || abs_src.at(end - 1) == u'\\'))
        --end;
    QString dest = abs_dest;
    while (dest.size() > 1 && (dest.endsWith(u'/') || dest.endsWith(u'\\')))
        dest.chop(1);
    return dest + abs_child.mid(end);
}

} // namespace

bool TargetSyncService::_matches_target_locked(const QString &norm_path, const LockProof &lock) const
{
    Q_ASSERT(lock.owns_lock() && lock.mutex() == &m_lock);
    if (m_targets_norm.contains(norm_path))
        return true;
    for (const QString &target : m_targets_norm) {
        if (_is_below(target, norm_path))
            return true;
    }
    return false;
}

bool TargetSyncService::_cancel_pending_delete_locked(const QString &norm_path, const LockProof &lock)
{
    Q_ASSERT(lock.owns_lock() && lock.mutex() == &m_lock);
    bool cancelled = false;
    if (const std::optional<PendingDelete> own = m_pending_deletes.take(norm_path)) {
        m_scheduler->cancel(own->timer);
        cancelled = true;
    }
    QStringList below;
    for (const auto &[key, pending] : m_pending_deletes) {
        if (_is_below(key, norm_path))
            below.append(key);
    }
    for (const QString &key : below) {
        if (const std::optional<PendingDelete> pending = m_pending_deletes.take(key)) {
            m_scheduler->cancel(pending->timer);
            cancelled = true;
        }
    }
    return cancelled;
}

void TargetSyncService::_retarget_in_memory_locked(const QString &norm_src, const QString &abs_src,
                                                   const QString &norm_dest, const QString &abs_dest,
                                                   const LockProof &lock)
{
    Q_ASSERT(lock.owns_lock() && lock.mutex() == &m_lock);
    std::optional<TargetMeta> meta;
    if (const auto it = m_target_meta.constFind(norm_src); it != m_target_meta.cend())
        meta = *it;
    _untrack_locked(norm_src, lock);
    m_missing_targets_norm.remove(norm_src);
    m_missing_targets_norm.remove(norm_dest);
    if (!meta) {
        // A folder above tracked targets becomes a target of its own.
        const QFileInfo dest(abs_dest);
        meta = TargetMeta{.size_bytes = 0, .is_dir = dest.exists() && dest.isDir()};
    }
    meta->abs_path = abs_dest;
    meta->name_lower = _lower_name(abs_dest);
    _track_locked(norm_dest, *meta, lock);
    // The next sync reads what the engine made of the move.
    m_read_again << abs_src << abs_dest;

    qsizetype end = norm_src.size();
    while (end > 0 && (norm_src.at(end - 1) == u'/' || norm_src.at(end - 1) == u'\\'))
        --end;
    QString dest_prefix = norm_dest;
    while (dest_prefix.size() > 1 && (dest_prefix.endsWith(u'/') || dest_prefix.endsWith(u'\\')))
        dest_prefix.chop(1);
    const QList<QString> snapshot(m_targets_norm.cbegin(), m_targets_norm.cend());
    for (const QString &member : snapshot) {
        if (!_is_below(member, norm_src))
            continue;
        const QString new_key = dest_prefix + member.mid(end);
        TargetMeta child = m_target_meta.value(member, TargetMeta{.abs_path = member});
        m_read_again << child.abs_path;
        child.abs_path = rebased(child.abs_path, abs_src, abs_dest);
        m_read_again << child.abs_path;
        _untrack_locked(member, lock);
        _track_locked(new_key, child, lock);
    }
}

} // namespace kestrune::core
