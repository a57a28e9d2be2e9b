// The index changed by what changed: the records of a few targets replaced
// by what the engine now stores at them, and the watches of their folders
// alone brought in line, so the result is what a rebuild would give while
// the cost follows the targets read, not the targets tracked.

#include "core/sync/target_sync.h"

#include "core/sync/target_sync_index_build.h"
#include "base/entry_guard.h"
#include "base/plain_text.h"

#include <QLoggingCategory>

#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcTargetSync)

namespace kestrune::core {

namespace {

// What the records' folders need once the records are in.
struct FolderChanges
{
    QStringList unwatch;
    // Folder key -> folder as handed to the observer.
    QHash<QString, QString> watch;
};

} // namespace

void TargetSyncService::_track_locked(const QString &key, const TargetMeta &meta, const LockProof &lock)
{
    Q_ASSERT(lock.owns_lock() && lock.mutex() == &m_lock);
    if (!m_targets_norm.contains(key)) {
        m_targets_norm.insert(key);
        ++m_folder_users[_parent_of(key)];
    }
    m_target_meta.insert(key, meta);
}

void TargetSyncService::_untrack_locked(const QString &key, const LockProof &lock)
{
    Q_ASSERT(lock.owns_lock() && lock.mutex() == &m_lock);
    m_target_meta.remove(key);
    if (!m_targets_norm.remove(key))
        return;
    const QString folder = _parent_of(key);
    if (const auto users = m_folder_users.find(folder); users != m_folder_users.end() && --*users <= 0)
        m_folder_users.erase(users);
}

bool TargetSyncService::_apply_changes(BuiltIndex &built, const QSet<QString> &keys, quint64 generation)
{
    const NewIndex &index = built.index;
    // The folders this read judged unwatchable (gone, a system folder).
    QSet<QString> unwanted;
    for (auto it = index.parents.cbegin(); it != index.parents.cend(); ++it) {
        if (!it->wanted_key)
            unwanted.insert(_norm_fs_path(it.key()));
    }
    const std::lock_guard observer_lock(m_observer_lock);
    FolderChanges folders;
    {
        LockProof lock(m_lock);
        if (generation != m_sync_generation)
            return false;
        QSet<QString> touched;
        for (const QString &key : keys) {
            _untrack_locked(key, lock);
            m_missing_targets_norm.remove(key);
            touched.insert(_parent_of(key));
            if (const auto meta = index.target_meta.constFind(key); meta != index.target_meta.cend()) {
                _track_locked(key, *meta, lock);
                if (index.missing_norm.contains(key))
                    m_missing_targets_norm.insert(key);
            }
        }
        for (const QString &folder : std::as_const(touched)) {
            const bool watched = m_watches.contains(folder);
            if (!m_folder_users.contains(folder) || unwanted.contains(folder)) {
                if (watched)
                    folders.unwatch.append(folder);
            } else if (!watched && index.wanted.contains(folder)) {
                folders.watch.insert(folder, index.wanted.value(folder));
            }
        }
    }
    if (!folders.watch.isEmpty() && !m_observer)
        _replace_observer_locked();
    LockProof lock(m_lock);
    for (const QString &folder : std::as_const(folders.unwatch)) {
        m_watched_parents_real.remove(folder);
        unwatch_folder(m_observer.get(), m_watches.take(folder));
    }
    for (auto it = folders.watch.cbegin(); it != folders.watch.cend(); ++it) {
        try {
            m_watches.insert(it.key(), m_observer->schedule(m_handler, it.value()));
            m_watched_parents_real.insert(it.key(), it.value());
        } catch (const std::exception &error) {
            qCDebug(lcTargetSync).noquote() << QStringLiteral("TargetSyncService could not watch parent '%1': %2")
                                                   .arg(escape_line_breaks(it.value()), error_type_name(error));
        }
    }
    return true;
}

} // namespace kestrune::core
