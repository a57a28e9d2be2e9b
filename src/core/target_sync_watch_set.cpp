// Which targets are tracked and which folders are watched.

#include "core/target_sync.h"

#include "core/engine.h"

namespace kestrune::core {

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

void TargetSyncService::sync_watched_paths(const QList<WatchableTarget> &)
{
    // Filled in with the watch set.
}

} // namespace kestrune::core
