#pragma once

// The tables of target sync's index as one synchronisation builds them from
// watchable entries, before it swaps them in whole (a rebuild) or takes the
// records of a few targets from them (an update). Built without the
// service's lock: each entry's target and parent folder are looked up on
// disk here.

#include "core/engine/engine_tracking_types.h"
#include "core/sync/target_sync.h"
#include "platform/fswatch.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrune::core {

// What one synchronisation learnt of a parent folder: asked once, however
// many targets the folder holds.
struct ParentFolder
{
    bool program_folder = false;
    // The folder's key when it is to be watched.
    std::optional<QString> wanted_key;
};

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

struct TargetSyncService::BuiltIndex
{
    NewIndex index;
};

// A later entry of the same target replaces the record of an earlier one.
NewIndex build_index(const QList<WatchableTarget> &target_entries);

// The index key of a stored target; nothing for one that is no local path
// the index could hold.
std::optional<QString> index_key_of(const QString &target_path);

// A watch that cannot be removed leaves the tables all the same.
void unwatch_folder(platform::fswatch::FsObserver *observer, platform::fswatch::WatchHandle handle);

} // namespace kestrune::core
