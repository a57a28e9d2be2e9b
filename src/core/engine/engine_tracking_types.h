#pragma once

// The records in which the engine hands its tracking data to target sync,
// the file-change notifier and the canvas, and the results of the removal
// of deleted and missing targets. They are plain values owned by the
// caller: safe to copy, keep in an event payload and pass between threads.
// The map and JSON forms keep the key names the consumers look up.

#include "core/engine/fingerprint.h"
#include "base/models.h"

#include <nlohmann/json.hpp>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace kestrune::core {

// One tracked row: a desktop item, or an active indexed entry that is
// linked into at least one virtual folder. `table` and `id` name the row
// that update_item_tracking_metadata writes back to.
struct TrackedItemEntry
{
    QString table{}; // "workspace_desktop_items" or "indexed_files"
    qint64 id = 0;
    qint64 workspace_id = 0;
    QString workspace_name{};
    QList<qint64> virtual_folder_ids{};
    QStringList virtual_folder_names{};
    QString item_type{};
    QString name{};
    QString target_path{};
    QString item_uuid{};
    std::optional<qint64> vol_serial{};
    std::optional<qint64> file_index{};
    std::optional<QString> dna{};
    std::optional<QString> source_lnk_path{};
    std::optional<QString> missing_silenced_path{};
    qint64 size_bytes = 0;

    // Every field under its own name; absent values are null QVariants.
    QVariantMap to_variant_map() const;

    bool operator==(const TrackedItemEntry &) const = default;
};

// A tracked item whose target is gone and whose stored fingerprint parsed
// into an object: the relink candidates scored against a new file.
struct MissingTrackedItem
{
    TrackedItemEntry entry{};
    DnaRecord dna_dict{};

    // The entry's map with the parsed fingerprint added under "dna_dict".
    QVariantMap to_variant_map() const;

    bool operator==(const MissingTrackedItem &) const = default;
};

// One distinct local target worth watching.
struct WatchableTarget
{
    QString item_type{};   // upper case, "FILE" when none was stored
    QString target_path{}; // trimmed
    qint64 size_bytes = 0;

    QVariantMap to_variant_map() const;

    bool operator==(const WatchableTarget &) const = default;
};

// Where one target path is used: on which desktops and in which virtual
// folders, under which name and type, and whether its absence was silenced.
struct ItemLocations
{
    QStringList workspaces{};
    QStringList virtual_folders{};
    QList<qint64> desktop_item_ids{};
    QList<qint64> file_ids{};
    QString primary_name{};
    QString item_type = QStringLiteral("FILE");
    bool silenced = false;

    // Keys in this order: workspaces, virtual_folders, desktop_item_ids,
    // file_ids, primary_name, item_type, silenced. Sync events carry this
    // object as their "locations" value.
    QVariantMap to_variant_map() const;
    nlohmann::ordered_json to_json() const;

    bool operator==(const ItemLocations &) const = default;
};

// What remove_items_by_path did: the removed desktop items come back so
// the caller can offer undo.
struct PathRemoval
{
    qint64 desktop_count = 0;
    qint64 link_count = 0;
    QList<DesktopItem> removed_items{};

    bool operator==(const PathRemoval &) const = default;
};

// What remove_missing_items_in_workspace did.
struct MissingRemoval
{
    qint64 desktop_count = 0;
    qint64 link_count = 0;

    bool operator==(const MissingRemoval &) const = default;
};

// What remove_deleted_path did, with the display names of what went, each
// listed once regardless of letter case.
struct DeletedPathRemoval
{
    qint64 desktop_count = 0;
    qint64 link_count = 0;
    QStringList names{};

    bool operator==(const DeletedPathRemoval &) const = default;
};

} // namespace kestrune::core
