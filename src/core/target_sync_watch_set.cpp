// Which targets are tracked and which folders are watched. The entries are
// read and looked up on disk without the lock; only the swap of the tables
// and the changes of the watches happen under it, so the watcher thread
// sees either the old tables or the new ones.

#include "core/target_sync.h"

#include "core/engine.h"
#include "core/textnum.h"
#include "platform/path_rules.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/windows.h"

#include <QFileInfo>

#include <exception>
#include <system_error>

namespace kestrune::core {

namespace {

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
};

// Steps that only skip: the entry is no local target worth watching.
bool skipped(const QString &type, const QString &target)
{
    return target.isEmpty() || type == QLatin1String("APP") || !platform::paths::is_local_fs_target(type, target)
           || platform::paths::is_uninstalled_program_target(type, target)
           || platform::windows::is_removable_or_network_drive(target);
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
        const QString path = _abs_fs_path(target);
        const qsizetype last = path.lastIndexOf(platform::path_rules::preferred_separator(profile));
        const QString parent = last <= 0 ? path.left(1) : path.left(last);
        if (platform::paths::is_program_folder_path(parent) || platform::paths::is_program_folder_path(path))
            return;
        if (path.contains(QChar(0)))
            return;
        const QString key = _norm_fs_path(path);
        bool is_dir = type == QLatin1String("FOLDER");
        const QFileInfo info(path);
        if (info.exists()) {
            is_dir = info.isDir();
            if (!is_dir && size <= 0)
                size = info.size();
        } else {
            index.missing_norm.insert(key);
        }
        index.targets_norm.insert(key);
        index.target_meta.insert(key, TargetMeta{.abs_path = path,
                                                 .name_lower = platform::path_rules::final_component(path, profile).toLower(),
                                                 .size_bytes = size,
                                                 .is_dir = is_dir});
        const QFileInfo folder(parent);
        if (folder.isDir() && !_is_system_watch_dir(parent)) {
            const QString folder_key = _norm_fs_path(parent);
            if (!index.wanted.contains(folder_key)) {
                index.wanted_keys.append(folder_key);
                index.wanted.insert(folder_key, parent);
            }
        }
    } catch (const std::system_error &) {
        // This entry only: what it recorded stays.
    } catch (const std::invalid_argument &) {
    }
}

} // namespace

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
    NewIndex index;
    for (const WatchableTarget &entry : target_entries)
        add_entry(index, entry);

    LockProof lock(m_lock);
    m_stopped = false;
    m_targets_norm = std::move(index.targets_norm);
    m_target_meta = std::move(index.target_meta);
    m_missing_targets_norm = std::move(index.missing_norm);
    // The watches follow the wanted folders (filled in with the observer).
}

} // namespace kestrune::core
