// Which targets are tracked and which folders are watched. The entries are
// read and looked up on disk without the lock; only the swap of the tables
// and the changes of the watches happen under it, so the watcher thread
// sees either the old tables or the new ones.

#include "core/sync/target_sync.h"

#include "core/engine/engine.h"
#include "core/storage/database.h"
#include "core/sync/target_sync_index_build.h"
#include "base/entry_guard.h"
#include "base/plain_text.h"

#include <QLoggingCategory>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcTargetSync)

namespace kestrune::core {

void TargetSyncService::request_sync()
{
    if (m_fault)
        m_fault("sync");
    ++m_sync_count;
    if (!m_engine)
        return;
    // One at a time: a request while one runs is answered by one more run
    // after it, which reads the database as it is then.
    if (m_sync_running) {
        m_sync_again = true;
        return;
    }
    m_sync_running = true;
    _start_sync_worker();
}

void TargetSyncService::_start_sync_worker()
{
    quint64 generation = 0;
    bool whole = false;
    {
        const std::lock_guard lock(m_lock);
        generation = m_sync_generation;
        // Asked for again while this run goes, it is the next run's too.
        whole = std::exchange(m_full_sync_needed, false);
    }
    _run_worker([this, whole, generation, gate = m_worker_gate] {
        try {
            if (gate)
                gate("sync");
            _sync_on_worker(whole, generation);
        } catch (const std::exception &error) {
            // Target sync keeps what it had; what changed meanwhile is no
            // longer known, so the next run reads everything.
            {
                const std::lock_guard lock(m_lock);
                m_full_sync_needed = true;
            }
            qCDebug(lcTargetSync).noquote()
                << QStringLiteral("Could not sync target watcher: %1").arg(error_type_name(error));
        }
        Q_EMIT _sig_sync_finished();
    });
}

void TargetSyncService::_sync_on_worker(bool whole, quint64 generation)
{
    // The worker reads through an engine of its own on the shared database,
    // so it never leans on the caller's engine object.
    const VirtualEngine engine(m_db);
    const TargetNotes::Taken changes = _take_changes();
    bool observer_ended = false;
    {
        const std::lock_guard observer_lock(m_observer_lock);
        observer_ended = m_observer && !m_observer->is_alive();
    }
    if (whole || changes.everything || observer_ended) {
        const QList<WatchableTarget> entries = engine.get_watchable_local_targets();
        m_entries_read += entries.size();
        ++m_full_builds;
        BuiltIndex built{build_index(entries)};
        if (!_apply_index(built, generation))
            _read_again_later(changes);
        return;
    }
    if (changes.paths.isEmpty())
        return;
    const QList<WatchableTarget> entries = engine.get_watchable_local_targets_at(changes.paths);
    m_entries_read += entries.size();
    BuiltIndex built{build_index(entries)};
    QSet<QString> keys = built.index.targets_norm;
    for (const QString &path : changes.paths) {
        if (const std::optional<QString> key = index_key_of(path))
            keys.insert(*key);
    }
    if (!_apply_changes(built, keys, generation))
        _read_again_later(changes);
}

TargetNotes::Taken TargetSyncService::_take_changes()
{
    TargetNotes::Taken taken = m_db ? m_db->target_notes().take(m_notes_reader) : TargetNotes::Taken{};
    const std::lock_guard lock(m_lock);
    if (!taken.everything)
        taken.paths += QStringList(m_read_again.cbegin(), m_read_again.cend());
    m_read_again.clear();
    return taken;
}

void TargetSyncService::_read_again_later(const TargetNotes::Taken &changes)
{
    // A stop rebuilds anyway; after a newer sync these paths may have
    // changed since it read them.
    const std::lock_guard lock(m_lock);
    if (changes.everything)
        m_full_sync_needed = true;
    for (const QString &path : changes.paths)
        m_read_again.insert(path);
}

void TargetSyncService::_on_sync_finished()
{
    m_sync_running = false;
    if (m_sync_again && m_engine) {
        m_sync_again = false;
        m_sync_running = true;
        _start_sync_worker();
        return;
    }
    Q_EMIT watched_paths_synced();
}

void TargetSyncService::sync_watched_paths()
{
    if (m_fault)
        m_fault("sync");
    ++m_sync_count;
    if (!m_engine)
        return;
    // The read below covers whatever was noted before it.
    _take_changes();
    QList<WatchableTarget> entries;
    try {
        entries = m_engine->get_watchable_local_targets();
    } catch (...) {
        const std::lock_guard lock(m_lock);
        m_full_sync_needed = true;
        throw;
    }
    m_entries_read += entries.size();
    ++m_full_builds;
    BuiltIndex built{build_index(entries)};
    _apply_index(built, std::nullopt);
    const std::lock_guard lock(m_lock);
    m_full_sync_needed = false;
}

void TargetSyncService::sync_watched_paths(const QStringList &target_paths)
{
    QList<WatchableTarget> entries;
    entries.reserve(target_paths.size());
    for (const QString &path : target_paths)
        entries.append(WatchableTarget{.item_type = QStringLiteral("FILE"), .target_path = path, .size_bytes = 0});
    sync_watched_paths(entries);
}

void TargetSyncService::sync_watched_paths(const QList<WatchableTarget> &target_entries)
{
    BuiltIndex built{build_index(target_entries)};
    _apply_index(built, std::nullopt);
    // The index is the caller's, not the engine's.
    const std::lock_guard lock(m_lock);
    m_full_sync_needed = true;
}

void TargetSyncService::_replace_observer_locked()
{
    // The handles in the watch tables belonged to the observer that is
    // gone: the folders that stay wanted must be watched again.
    {
        const std::lock_guard lock(m_lock);
        m_watches.clear();
        m_watched_parents_real.clear();
    }
    _stop_observer_locked();
    std::unique_ptr<platform::fswatch::FsObserver> observer = m_observer_factory ? m_observer_factory() : nullptr;
    if (!observer)
        throw std::runtime_error("no file observer could be made");
    observer->start();
    m_observer = std::move(observer);
}

bool TargetSyncService::_apply_index(BuiltIndex &built, std::optional<quint64> generation)
{
    NewIndex &index = built.index;
    QHash<QString, int> folder_users;
    for (const QString &key : std::as_const(index.targets_norm))
        ++folder_users[_parent_of(key)];
    // Held throughout: the observer is made, used and stopped under it, by
    // whichever thread syncs.
    const std::lock_guard observer_lock(m_observer_lock);
    {
        LockProof lock(m_lock);
        // A worker's index read before a stop or a newer sync must not
        // be applied.
        if (generation && *generation != m_sync_generation)
            return false;
        if (!generation)
            ++m_sync_generation;
        m_stopped = false;
        m_targets_norm = std::move(index.targets_norm);
        m_target_meta = std::move(index.target_meta);
        m_missing_targets_norm = std::move(index.missing_norm);
        m_folder_users = std::move(folder_users);
        if (index.wanted_keys.isEmpty()) {
            // A running observer keeps running, without watches.
            for (const platform::fswatch::WatchHandle handle : std::as_const(m_watches))
                unwatch_folder(m_observer.get(), handle);
            m_watches.clear();
            m_watched_parents_real.clear();
            return true;
        }
    }
    if (!m_observer || !m_observer->is_alive())
        _replace_observer_locked();
    LockProof lock(m_lock);
    const QStringList watched = m_watches.keys();
    for (const QString &key : watched) {
        if (index.wanted.contains(key))
            continue;
        const platform::fswatch::WatchHandle handle = m_watches.take(key);
        m_watched_parents_real.remove(key);
        unwatch_folder(m_observer.get(), handle);
    }
    for (const QString &key : std::as_const(index.wanted_keys)) {
        if (m_watches.contains(key))
            continue;
        const QString folder = index.wanted.value(key);
        try {
            // The observer never waits for a delivery here, so the lock
            // may be held: the watcher's handlers take it.
            m_watches.insert(key, m_observer->schedule(m_handler, folder));
            m_watched_parents_real.insert(key, folder);
        } catch (const std::exception &error) {
            qCDebug(lcTargetSync).noquote() << QStringLiteral("TargetSyncService could not watch parent '%1': %2")
                                                   .arg(escape_line_breaks(folder), error_type_name(error));
        }
    }
    return true;
}

} // namespace kestrune::core
