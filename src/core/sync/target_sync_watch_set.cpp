// Which targets are tracked and which folders are watched. The entries are
// read and looked up on disk without the lock; only the swap of the tables
// and the changes of the watches happen under it, so the watcher thread
// sees either the old tables or the new ones.

#include "core/sync/target_sync.h"

#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "base/plain_text.h"
#include "base/textnum.h"
#include "platform/path_rules.h"
#include "platform/paths.h"
#include "base/profile.h"
#include "platform/windows.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

#include <sys/stat.h>

Q_DECLARE_LOGGING_CATEGORY(lcTargetSync)

namespace kestrune::core {

namespace {


// A watch that cannot be removed leaves the tables all the same.
void unwatch(platform::fswatch::FsObserver *observer, platform::fswatch::WatchHandle handle)
{
    if (!observer)
        return;
    try {
        observer->unschedule(handle);
    } catch (...) {
    }
}

// The path without its last component; a drive root keeps its separator
// ("C:\x" -> "C:\"), as does the file-system root.
QString parent_of(const QString &path, platform::PlatformProfile profile)
{
    const qsizetype last = path.lastIndexOf(platform::path_rules::preferred_separator(profile));
    if (last < 0)
        return path;
    if (last == 0 || (last == 2 && path.at(1) == u':'))
        return path.left(last + 1);
    return path.left(last);
}

// What one synchronisation learnt of a parent folder: asked once, however
// many targets the folder holds.
struct ParentFolder
{
    bool program_folder = false;
    // The folder's key when it is to be watched.
    std::optional<QString> wanted_key;
};

// The tables one synchronisation builds before it swaps them in.
struct NewIndex
{
    QSet<QString> targets_norm;
    QHash<QString, TargetMeta> target_meta;
    QSet<QString> missing_norm;
    // Wanted folders: key -> folder as handed to the observer, in the order
    // first entered.
    QStringList wanted_keys;
    QHash<QString, QString> wanted;
    QHash<QString, ParentFolder> parents;
};

// Steps that only skip: the entry is no local target worth watching.
bool skipped(const QString &type, const QString &target)
{
    return target.isEmpty() || type == QLatin1String("APP") || !platform::paths::is_local_fs_target(type, target)
           || platform::paths::is_uninstalled_program_target(type, target)
           || platform::windows::is_removable_or_network_drive(target);
}

const ParentFolder &parent_folder(NewIndex &index, const QString &parent, platform::PlatformProfile profile)
{
    if (const auto known = index.parents.constFind(parent); known != index.parents.cend())
        return *known;
    ParentFolder folder;
    folder.program_folder = platform::paths::is_program_folder_path(parent);
    // A system folder is never watched; a missing one cannot be.
    if (!folder.program_folder && QFileInfo(parent).isDir() && !_is_system_watch_dir(parent))
        folder.wanted_key = platform::path_rules::apply_case_rule(parent, profile);
    return *index.parents.insert(parent, folder);
}

// The target on disk, links followed (a broken link is missing): one stat.
struct OnDisk
{
    bool exists = false;
    bool is_dir = false;
    qint64 size = 0;
};

OnDisk on_disk(const QString &path)
{
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return OnDisk{true, S_ISDIR(info.st_mode), qint64(info.st_size)};
}

void add_entry(NewIndex &index, const WatchableTarget &entry)
{
    const QString target = textnum::strip(entry.target_path);
    const QString type = entry.item_type.isEmpty() ? QStringLiteral("FILE") : entry.item_type.toUpper();
    qint64 size = entry.size_bytes;
    if (skipped(type, target))
        return;
    const platform::PlatformProfile profile = platform::current_profile();
    try {
        // Absolute and normalised already, so its key is its case rule.
        const QString path = _abs_fs_path(target);
        const QString parent = parent_of(path, profile);
        const ParentFolder &folder = parent_folder(index, parent, profile);
        if (folder.program_folder || platform::paths::is_program_folder_path(path))
            return;
        if (path.contains(QChar(0)))
            return;
        const QString key = platform::path_rules::apply_case_rule(path, profile);
        bool is_dir = type == QLatin1String("FOLDER");
        if (const OnDisk disk = on_disk(path); disk.exists) {
            is_dir = disk.is_dir;
            if (!is_dir && size <= 0)
                size = disk.size;
        } else {
            index.missing_norm.insert(key);
        }
        index.targets_norm.insert(key);
        const QString name_lower = platform::path_rules::final_component(path, profile).toLower();
        index.target_meta.insert(
            key, TargetMeta{.abs_path = path, .name_lower = name_lower, .size_bytes = size, .is_dir = is_dir});
        if (folder.wanted_key && !index.wanted.contains(*folder.wanted_key)) {
            index.wanted_keys.append(*folder.wanted_key);
            index.wanted.insert(*folder.wanted_key, parent);
        }
    } catch (const std::system_error &) {
        // This entry only: what it recorded stays.
    } catch (const std::invalid_argument &) {
    }
}

NewIndex build_index(const QList<WatchableTarget> &target_entries)
{
    NewIndex index;
    for (const WatchableTarget &entry : target_entries)
        add_entry(index, entry);
    return index;
}

} // namespace

struct TargetSyncService::BuiltIndex
{
    NewIndex index;
};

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
    {
        const std::lock_guard lock(m_lock);
        generation = m_sync_generation;
    }
    // The worker reads through an engine of its own on the shared database,
    // so it never leans on the caller's engine object.
    _run_worker([this, db = m_engine->db(), generation, gate = m_worker_gate] {
        try {
            if (gate)
                gate("sync");
            const QList<WatchableTarget> entries = VirtualEngine(db).get_watchable_local_targets();
            BuiltIndex built{build_index(entries)};
            _apply_index(built, generation);
        } catch (const std::exception &error) {
            // Target sync keeps what it had.
            qCDebug(lcTargetSync).noquote()
                << QStringLiteral("Could not sync target watcher: %1").arg(error_type_name(error));
        }
        Q_EMIT _sig_sync_finished();
    });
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
    sync_watched_paths(m_engine->get_watchable_local_targets());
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
}

void TargetSyncService::_apply_index(BuiltIndex &built, std::optional<quint64> generation)
{
    NewIndex &index = built.index;
    // Held throughout: the observer is made, used and stopped under it, by
    // whichever thread syncs.
    const std::lock_guard observer_lock(m_observer_lock);
    {
        LockProof lock(m_lock);
        // A worker's index read before a stop must not watch again.
        if (generation && *generation != m_sync_generation)
            return;
        m_stopped = false;
        m_targets_norm = std::move(index.targets_norm);
        m_target_meta = std::move(index.target_meta);
        m_missing_targets_norm = std::move(index.missing_norm);
        if (index.wanted_keys.isEmpty()) {
            // A running observer keeps running, without watches.
            for (const platform::fswatch::WatchHandle handle : std::as_const(m_watches))
                unwatch(m_observer.get(), handle);
            m_watches.clear();
            m_watched_parents_real.clear();
            return;
        }
    }
    if (!m_observer || !m_observer->is_alive()) {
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
    LockProof lock(m_lock);
    const QStringList watched = m_watches.keys();
    for (const QString &key : watched) {
        if (index.wanted.contains(key))
            continue;
        const platform::fswatch::WatchHandle handle = m_watches.take(key);
        m_watched_parents_real.remove(key);
        unwatch(m_observer.get(), handle);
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
}

} // namespace kestrune::core
