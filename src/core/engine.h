#pragma once

// VirtualEngine: the data-access layer through which windows, dialogs and
// background services read and change workspaces and desktop items.
//
// The engine keeps no state beyond a shared handle on the one
// DatabaseManager of the process: every operation opens its own read block
// (DatabaseManager::connection) or write block (DatabaseManager::transaction)
// and closes it before returning, so an engine is cheap to make, copy and
// drop, and any thread may call it. It catches no DatabaseError: a failed
// read reaches the caller unchanged, a failed write block is rolled back and
// logged by the manager, then rethrown. Results that report "nothing done"
// mean a missing row or no row changed, never a failure.
//
// The records returned are the value types of core/models.h, which every
// caller needs in full anyway.

#include "core/models.h"

#include <nlohmann/json_fwd.hpp>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace kestrune::core {

class Connection;
class DatabaseManager;
class Row;

// One desktop item to add in a batch. Callers in C++ fill it directly;
// from_variant_map() is the loose conversion for maps that come from JSON,
// scripts or tests. The batch trims `name` and `target_path` itself.
struct DesktopItemSpec
{
    qint64 workspace_id = 0;
    QString item_type = QStringLiteral("FILE");
    QString name{};
    QString target_path{};
    qint64 pos_x = 40;
    qint64 pos_y = 40;
    std::optional<QString> icon_path{};
    std::optional<QString> source_lnk_path{};

    // Keys "workspace_id" (required), "item_type", "name", "target_path",
    // "pos_x", "pos_y", "icon_path", "source_lnk_path"; every other key,
    // "item_uuid" included, is ignored. Integers are taken from integers and
    // from decimal text, fractional numbers are cut toward zero. A missing
    // "workspace_id" or an integer key that cannot be converted throws
    // std::invalid_argument.
    static DesktopItemSpec from_variant_map(const QVariantMap &spec);
};

// What the tracking capture of one local target found. Each value may be
// absent on its own; vol_serial and file_index come and go together.
struct TrackingMetadata
{
    std::optional<qint64> vol_serial{};
    std::optional<qint64> file_index{};
    std::optional<QString> dna{};

    bool operator==(const TrackingMetadata &) const = default;
};

// One new item whose tracking data the back-fill captures after a deferred
// batch. `target_path` is the path the capture is made for; the stored row
// is updated only while it still targets that path.
struct BackfillJob
{
    qint64 item_id = 0;
    QString target_path{};
    QString item_type{};
    QString item_uuid{};
};

// A desktop item or file-index entry whose own label survived a retarget
// because it was neither the old nor the new name.
struct KeptLabel
{
    QString table{}; // "workspace_desktop_items" or "indexed_files"
    qint64 id = 0;
    QString current_label{};
    QString suggested_name{};
    QString target_path{};

    // Keys in this order: table, id, current_label, suggested_name,
    // target_path. Event payloads and the notifier read this form.
    nlohmann::ordered_json to_json() const;

    bool operator==(const KeptLabel &) const = default;
};

// What one retarget did.
struct RetargetResult
{
    qint64 changed = 0;
    QStringList affected_workspaces{};
    QStringList affected_virtual_folders{};
    QList<KeptLabel> custom_label_kept{};
    bool extension_changed = false;
    QString old_ext{};
    QString new_ext{};
    qint64 nested_count = 0;

    // Keys in this order: changed, affected_workspaces,
    // affected_virtual_folders, custom_label_kept, extension_changed,
    // old_ext, new_ext, nested_count. Target sync adds keys of its own to
    // a copy of this object for its event payloads.
    nlohmann::ordered_json to_json() const;

    bool operator==(const RetargetResult &) const = default;
};

class VirtualEngine
{
public:
    // 1. Stores the manager; opens nothing and tests nothing.
    explicit VirtualEngine(std::shared_ptr<DatabaseManager> db_manager);

    // The manager this engine works on, shared with every other engine and
    // with back-fill work that outlives the call that started it.
    const std::shared_ptr<DatabaseManager> &db() const { return m_db; }

    // ---- workspaces (engine_workspaces.cpp) ------------------------------

    // 2. Inserts a new, inactive workspace after all others and reads it
    // back. Name and description are trimmed; a blank ws_uuid gives a new
    // random uuid. A name or uuid clash throws the constraint error.
    Workspace create_workspace(const QString &name,
                               const QString &description = QString(),
                               const QString &icon = QStringLiteral("workspace_default"),
                               const QString &color = QStringLiteral("#4A90E2"),
                               const QString &wallpaper_type = QStringLiteral("COLOR"),
                               const QString &wallpaper_value = QStringLiteral("#0D0F18"),
                               const std::optional<QString> &ws_uuid = std::nullopt) const;

    // 3. The workspace with that id, or nothing.
    std::optional<Workspace> get_workspace(qint64 workspace_id) const;

    // 4. The workspace with that uuid (compared exactly), or nothing. An
    // empty uuid gives nothing without opening a connection.
    std::optional<Workspace> get_workspace_by_uuid(const QString &ws_uuid) const;

    // 5. The active workspace, else the first by display order; on an empty
    // table the fallback workspace "Admin" is created (inactive) and returned.
    Workspace get_active_workspace() const;

    // 6. Lower-cased names of all workspaces but `exclude_id`.
    QSet<QString> workspace_names(std::optional<qint64> exclude_id = std::nullopt) const;

    // 7. Clears every active flag and sets the one of `workspace_id`, in one
    // write block. An unknown id leaves no workspace active.
    void set_active_workspace(qint64 workspace_id) const;

    // 8. Every workspace in ascending display order.
    QList<Workspace> list_workspaces() const;

    // 9. Stores the wallpaper in its normalised form; true when a row changed.
    bool update_workspace_wallpaper(qint64 workspace_id, const QString &wallpaper_type,
                                    const QString &wallpaper_value) const;

    // 10. Renumbers every workspace 0, 1, 2, ...: first the listed ids
    // (entries that are no integer, no current workspace or a repeat are
    // skipped), then the rest in their current order. False only when there
    // is no workspace at all. An entry counts as an integer when it is one,
    // a finite floating value (cut toward zero) or text of ASCII decimal
    // digits with an optional sign and white space around it.
    bool reorder_workspaces(const QVariantList &ordered_workspace_ids = {}) const;
    bool reorder_workspaces(const QList<qint64> &ordered_workspace_ids) const;

    // 11. The workspace to show first, after applying the start-up choice
    // stored in the settings (a stale choice is reset).
    Workspace resolve_startup_workspace() const;

    // 12. The record of one `workspaces` row. wallpaper_type,
    // wallpaper_value and uuid may be missing from the row; any other
    // missing column throws DatabaseError. A stored NULL in a text column
    // arrives as a null QString, never as the record's default.
    static Workspace _row_to_workspace(const Row &row);

    // 13. Removes the workspace with everything it owns and every shortcut
    // to it or its folders, in one write block. Refuses (false, a warning)
    // while at most one workspace exists.
    bool delete_workspace(qint64 workspace_id) const;

    // 14. Renames to the trimmed name; false for a blank name or no row.
    bool rename_workspace(qint64 workspace_id, const QString &new_name) const;

    // ---- desktop items (engine_tracking.cpp, engine_items.cpp,
    //      engine_retarget.cpp) -----------------------------------------

    // 15. Identity and fingerprint of a local target, and its tracking
    // shortcut when a uuid is given and create_lnk is set. Never throws.
    static TrackingMetadata _capture_local_metadata(const QString &target_path,
                                                    const QString &item_type = QStringLiteral("FILE"),
                                                    const QString &item_uuid = QString(),
                                                    bool create_lnk = true);

    // 16. Adds one item with a fresh uuid and its tracking data.
    DesktopItem add_desktop_item(qint64 workspace_id, const QString &item_type, const QString &name,
                                 const QString &target_path, qint64 pos_x = 40, qint64 pos_y = 40,
                                 const std::optional<QString> &icon_path = std::nullopt,
                                 const std::optional<QString> &source_lnk_path = std::nullopt) const;

    // 17. Adds many items in one write block, records in the same order.
    // With defer_metadata the tracking data is captured afterwards, off the
    // calling thread.
    QList<DesktopItem> add_desktop_items_batch(const QList<DesktopItemSpec> &items_spec,
                                               bool defer_metadata = true) const;
    // The same from loose key-value maps (DesktopItemSpec::from_variant_map):
    // every map is converted before any database work, so one bad map
    // stores nothing.
    QList<DesktopItem> add_desktop_items_batch(const QList<QVariantMap> &items_spec,
                                               bool defer_metadata = true) const;

    // The back-fill's body: captures every job and stores what it found in
    // one write block on `db_ref`. Reports to nobody and throws nothing.
    // `stop_requested`, when given, is asked between captures; once it
    // answers true the back-fill ends without writing.
    static void _backfill_metadata(const QList<BackfillJob> &jobs,
                                   const std::shared_ptr<DatabaseManager> &db_ref,
                                   const std::function<bool()> &stop_requested = {});

    // 18. The record of one `workspace_desktop_items` row.
    static DesktopItem _row_to_desktop_item(const Row &row);

    // 19. The item with that id, or nothing.
    std::optional<DesktopItem> get_desktop_item_by_id(qint64 item_id) const;

    // 20. Puts a removed item back (with a new id) and reads it back.
    std::optional<DesktopItem> restore_desktop_item(const DesktopItem &item) const;
    // Nothing given, nothing restored.
    std::optional<DesktopItem> restore_desktop_item(const std::optional<DesktopItem> &item) const;

    // 21. True when a row changed.
    bool update_desktop_item_pos(qint64 item_id, qint64 pos_x, qint64 pos_y) const;

    // 22. Changes the given fields; true when a row changed.
    bool update_desktop_item(qint64 item_id, const std::optional<QString> &name = std::nullopt,
                             const std::optional<QString> &target_path = std::nullopt) const;

    // 23. Gives entry `to_file_id` every virtual-folder link of
    // `from_file_id`, on the caller's connection inside its write block.
    static void _migrate_vf_links(Connection &conn, qint64 from_file_id, qint64 to_file_id);

    // 24. Relinks everything that points at or lies under `old_path`.
    RetargetResult retarget_path_detailed(const QString &old_path, const QString &new_path) const;

    // 25. As retarget_path_detailed, answering only its "changed" count.
    qint64 retarget_path(const QString &old_path, const QString &new_path) const;

    // 26. True when a row was removed.
    bool delete_desktop_item(qint64 item_id) const;

    // 27. Every item of the workspace in ascending id order.
    QList<DesktopItem> get_desktop_items(qint64 workspace_id) const;

private:
    std::shared_ptr<DatabaseManager> m_db;
};

} // namespace kestrune::core
