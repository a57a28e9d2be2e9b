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
// The records returned are the value types of base/models.h, which every
// caller needs in full anyway.

#include "core/engine/engine_folder_subtree.h"
#include "core/engine/engine_tracking_types.h"
#include "core/engine/engine_undo_types.h"
#include "base/models.h"

#include <nlohmann/json_fwd.hpp>

#include <QHash>
#include <QList>
#include <QMap>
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

// An item moved from the place it was read at to another, as a load moves
// an icon stored on top of an earlier one.
struct DesktopItemMove
{
    qint64 id = 0;
    qint64 from_x = 0;
    qint64 from_y = 0;
    qint64 to_x = 0;
    qint64 to_y = 0;

    bool operator==(const DesktopItemMove &) const = default;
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

// One history entry as record_file_change_event takes it, for the calls
// that store many in one write block.
struct FileChangeDraft
{
    QString kind{};
    QString old_path{};
    QString new_path{};
    QString title{};
    QString message{};
    QStringList workspaces{};
    QStringList virtual_folders{};
    bool is_resolved = false;
};

// What record_new_open_file_change_events stored.
struct StoredOpenEntries
{
    qint64 stored = 0;
    // The closing entry's id; 0 when none was stored.
    qint64 closing_id = 0;
};

class VirtualEngine
{
public:
    // Stores the manager; opens nothing and tests nothing.
    explicit VirtualEngine(std::shared_ptr<DatabaseManager> db_manager);

    // The manager this engine works on, shared with every other engine and
    // with back-fill work that outlives the call that started it.
    const std::shared_ptr<DatabaseManager> &db() const { return m_db; }

    // ---- workspaces (engine_workspaces.cpp) ------------------------------

    // Inserts a new, inactive workspace after all others and reads it
    // back. Name and description are trimmed; a blank ws_uuid gives a new
    // random uuid. A name or uuid clash throws the constraint error.
    Workspace create_workspace(const QString &name,
                               const QString &description = QString(),
                               const QString &icon = QStringLiteral("workspace_default"),
                               const QString &color = QStringLiteral("#4A90E2"),
                               const QString &wallpaper_type = QStringLiteral("COLOR"),
                               const QString &wallpaper_value = QStringLiteral("#0D0F18"),
                               const std::optional<QString> &ws_uuid = std::nullopt) const;

    // The workspace with that id, or nothing.
    std::optional<Workspace> get_workspace(qint64 workspace_id) const;

    // The workspace with that uuid (compared exactly), or nothing. An
    // empty uuid gives nothing without opening a connection.
    std::optional<Workspace> get_workspace_by_uuid(const QString &ws_uuid) const;

    // The active workspace, else the first by display order; on an empty
    // table the fallback workspace "Admin" is created (inactive) and returned.
    Workspace get_active_workspace() const;

    // Lower-cased names of all workspaces but `exclude_id`.
    QSet<QString> workspace_names(std::optional<qint64> exclude_id = std::nullopt) const;

    // Clears every active flag and sets the one of `workspace_id`, in one
    // write block. An unknown id leaves no workspace active.
    void set_active_workspace(qint64 workspace_id) const;

    // Every workspace in ascending display order.
    QList<Workspace> list_workspaces() const;

    // Stores the icon and colour of one workspace as given; true when a row
    // changed.
    bool update_workspace_icon_and_color(qint64 workspace_id, const QString &icon, const QString &color) const;
    // Gives the workspaces that still show the folder glyph of older
    // versions the desktop glyph.
    void repair_workspace_icons() const;

    // Stores the wallpaper in its normalised form; true when a row changed.
    bool update_workspace_wallpaper(qint64 workspace_id, const QString &wallpaper_type,
                                    const QString &wallpaper_value) const;

    // Renumbers every workspace 0, 1, 2, ...: first the listed ids
    // (entries that are no integer, no current workspace or a repeat are
    // skipped), then the rest in their current order. False only when there
    // is no workspace at all. An entry counts as an integer when it is one,
    // a finite floating value (cut toward zero) or text of ASCII decimal
    // digits with an optional sign and white space around it.
    bool reorder_workspaces(const QVariantList &ordered_workspace_ids = {}) const;
    bool reorder_workspaces(const QList<qint64> &ordered_workspace_ids) const;

    // The workspace to show first, after applying the start-up choice
    // stored in the settings (a stale choice is reset).
    Workspace resolve_startup_workspace() const;

    // The record of one `workspaces` row. wallpaper_type,
    // wallpaper_value and uuid may be missing from the row; any other
    // missing column throws DatabaseError. A stored NULL in a text column
    // arrives as a null QString, never as the record's default.
    static Workspace _row_to_workspace(const Row &row);

    // Removes the workspace with everything it owns and every shortcut
    // to it or its folders, in one write block. Refuses (false, a warning)
    // while at most one workspace exists.
    bool delete_workspace(qint64 workspace_id) const;

    // Renames to the trimmed name; false for a blank name or no row.
    bool rename_workspace(qint64 workspace_id, const QString &new_name) const;

    // ---- desktop items (engine_tracking.cpp, engine_items.cpp,
    //      engine_retarget.cpp) -----------------------------------------

    // Identity and fingerprint of a local target, and its tracking
    // shortcut when a uuid is given and create_lnk is set. Never throws.
    static TrackingMetadata _capture_local_metadata(const QString &target_path,
                                                    const QString &item_type = QStringLiteral("FILE"),
                                                    const QString &item_uuid = QString(),
                                                    bool create_lnk = true);

    // Adds one item with a fresh uuid and its tracking data.
    DesktopItem add_desktop_item(qint64 workspace_id, const QString &item_type, const QString &name,
                                 const QString &target_path, qint64 pos_x = 40, qint64 pos_y = 40,
                                 const std::optional<QString> &icon_path = std::nullopt,
                                 const std::optional<QString> &source_lnk_path = std::nullopt) const;

    // Moves a folder entry onto the desktop in one write block: adds the
    // item when one is given (with a fresh uuid and its tracking data) and
    // takes the entry's link out of the folder. True when there was a link
    // to take out. A database error rolls both back and reaches the caller.
    bool move_file_out_to_desktop(qint64 virtual_folder_id, qint64 file_id,
                                  const std::optional<DesktopItemSpec> &item) const;

    // Adds many items in one write block, records in the same order.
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

    // The record of one `workspace_desktop_items` row.
    static DesktopItem _row_to_desktop_item(const Row &row);

    // The item with that id, or nothing.
    std::optional<DesktopItem> get_desktop_item_by_id(qint64 item_id) const;

    // Puts a removed item back (with a new id) and reads it back.
    std::optional<DesktopItem> restore_desktop_item(const DesktopItem &item) const;
    // Nothing given, nothing restored.
    std::optional<DesktopItem> restore_desktop_item(const std::optional<DesktopItem> &item) const;

    // True when a row changed.
    bool update_desktop_item_pos(qint64 item_id, qint64 pos_x, qint64 pos_y) const;
    // Stores the moves in one write block that gives way to the GUI
    // thread's writes (called from a worker); an item that no longer
    // stands where it was read (dragged, removed meanwhile) keeps what it
    // has. The number of items moved.
    int move_desktop_items(const QList<DesktopItemMove> &moves) const;

    // Changes the given fields; true when a row changed.
    bool update_desktop_item(qint64 item_id, const std::optional<QString> &name = std::nullopt,
                             const std::optional<QString> &target_path = std::nullopt) const;

    // Gives entry `to_file_id` every virtual-folder link of
    // `from_file_id`, on the caller's connection inside its write block.
    static void _migrate_vf_links(Connection &conn, qint64 from_file_id, qint64 to_file_id);

    // Relinks everything that points at or lies under `old_path`.
    RetargetResult retarget_path_detailed(const QString &old_path, const QString &new_path) const;

    // Several relinks in one write block, in order, each as
    // retarget_path_detailed would make it alone: a start-up comparison that
    // found a thousand moved files pays for one commit, not a thousand.
    QList<RetargetResult> retarget_paths_detailed(const QList<std::pair<QString, QString>> &moves) const;

    // As retarget_path_detailed, answering only its "changed" count.
    qint64 retarget_path(const QString &old_path, const QString &new_path) const;

    // True when a row was removed.
    bool delete_desktop_item(qint64 item_id) const;

    // Every item of the workspace in ascending id order.
    QList<DesktopItem> get_desktop_items(qint64 workspace_id) const;
    // How many items the workspace holds.
    qint64 count_desktop_items(qint64 workspace_id) const;
    // The same items (ascending id) with only their type, target and place:
    // for looking through a large workspace for one target or a free place
    // without reading every column of every row.
    QList<DesktopItemPlace> get_desktop_item_places(qint64 workspace_id) const;
    // The items of these ids that exist, whole, in ascending id order: the
    // few of a large workspace that a view shows.
    QList<DesktopItem> get_desktop_items_by_ids(const QList<qint64> &item_ids) const;

    // ---- virtual folders and their entries (engine_folders.cpp,
    //      engine_links.cpp, engine_link_targets.cpp) --------------------

    // Inserts a folder after every other folder of the workspace (its
    // sub-folders included) with the trimmed name. The record carries the new
    // id and the values passed; the row is not read back. A clash with a
    // sibling's name or an unknown workspace or parent throws the constraint
    // error.
    VirtualFolder create_virtual_folder(qint64 workspace_id, const QString &name,
                                        std::optional<qint64> parent_id = std::nullopt,
                                        FolderType folder_type = FolderType::MANUAL,
                                        const QString &icon = QStringLiteral("folder_default"),
                                        const QString &color = QStringLiteral("#607D8B")) const;

    // The record of one `virtual_folders` row. is_expanded, fence_width and
    // fence_height may be missing (false, 360, 270); a stored size of 0 reads
    // as the default too. Any other missing column, or a folder type that is
    // no FolderType, throws.
    static VirtualFolder _row_to_virtual_folder(const Row &row);

    // The folder with that id, or nothing.
    std::optional<VirtualFolder> get_virtual_folder(qint64 virtual_folder_id) const;

    // Every folder of the workspace at every level, by display order, then
    // name in binary order.
    QList<VirtualFolder> get_virtual_folders(qint64 workspace_id) const;

    // Removes the folder, its whole subtree, their links and every desktop
    // shortcut "virtual://<id>" of the subtree in any workspace, in one write
    // block. Indexed entries stay. True, also for an unknown id.
    bool delete_virtual_folder(qint64 virtual_folder_id) const;

    // Desktop items in any workspace whose target equals the trimmed text
    // exactly; 0 without a query for a blank target.
    qint64 count_desktop_items_for_target(const QString &target_path) const;

    // Renames the folder and every shortcut "virtual://<id>" to the trimmed
    // name. False for a blank name (nothing written) or an unknown folder.
    bool rename_virtual_folder(qint64 virtual_folder_id, const QString &new_name) const;

    // Stores the given parts of the fence state; the size is clamped to
    // 240..1200 by 170..900. False when nothing is given (no connection is
    // opened) or the folder does not exist.
    bool set_virtual_folder_fence_state(qint64 virtual_folder_id, std::optional<bool> is_expanded = std::nullopt,
                                        std::optional<qint64> fence_width = std::nullopt,
                                        std::optional<qint64> fence_height = std::nullopt) const;

    // Flips the expanded flag; the new state, or nothing for an unknown folder.
    std::optional<bool> toggle_virtual_folder_fence(qint64 virtual_folder_id) const;

    // Links an existing indexed entry at the end of the folder. False for an
    // id below 1 (no connection), an existing link, or a folder or entry that
    // does not exist.
    bool add_file_to_virtual_folder(qint64 virtual_folder_id, qint64 file_id) const;

    // True when the link existed and was removed; the entry itself stays.
    bool remove_file_from_virtual_folder(qint64 virtual_folder_id, qint64 file_id) const;

    // Moves an entry's link from one folder to the end of another in one
    // write block. False, with nothing changed, when the entry is not in the
    // source folder or the two are one, and when the target holds it
    // already unless leave_source_when_present (then only the source's link
    // goes, and true). A target folder that does not exist, or any other
    // database error, rolls both steps back and reaches the caller.
    bool move_file_between_virtual_folders(qint64 source_folder_id, qint64 target_folder_id, qint64 file_id,
                                           bool leave_source_when_present = false) const;

    // Renumbers the folder's links from 0: first the listed ids that are
    // linked here (first occurrence wins; entries that are no integer are
    // skipped), then the others in their current order. False when the
    // folder has no links.
    bool reorder_virtual_folder_items(qint64 virtual_folder_id, const QVariantList &ordered_file_ids = {}) const;
    bool reorder_virtual_folder_items(qint64 virtual_folder_id, const QList<qint64> &ordered_file_ids) const;

    // The folder's ACTIVE entries by manual order, then binary name order.
    QList<FileRecord> get_files_in_virtual_folder(qint64 virtual_folder_id) const;

    // Every folder, in any workspace, that links the entry, by binary name.
    QList<VirtualFolder> get_virtual_folders_for_file(qint64 file_id) const;

    // Links one target of any kind (path, web address, Store or shell
    // target, web-shortcut file); the entry's id, or nothing when the target
    // was refused or the link failed.
    std::optional<qint64> link_path_to_virtual_folder(qint64 virtual_folder_id, const QString &path_str,
                                                      const std::optional<QString> &display_name = std::nullopt) const;

    // Links many targets at once: each is read and refused as
    // link_path_to_virtual_folder would read it alone, then every link is
    // written in ONE write block, in the list's order. For each target, its
    // entry's id, or nothing when it was refused. A folder that does not
    // exist, or a failing write, is logged and links none of them; nothing
    // is thrown. `stop`, asked between targets, ends the call early with
    // nothing written. Reads the disk per target: meant for a worker thread
    // with an engine of its own.
    QList<std::optional<qint64>> link_paths_to_virtual_folder(qint64 virtual_folder_id, const QStringList &paths,
                                                              const std::function<bool()> &stop = {}) const;

    // Links one http or https address after checking it.
    std::optional<qint64> link_url_to_virtual_folder(qint64 virtual_folder_id, const QString &url,
                                                     const std::optional<QString> &display_name = std::nullopt) const;

    // Writes the indexed entry (insert, or refresh of the entry with the
    // same original_path) and the link in one write block. Never throws:
    // every failure is logged and gives nothing.
    std::optional<qint64> _link_indexed_entry(qint64 virtual_folder_id, const QString &original_path,
                                              const QString &filename, const QString &extension, qint64 size_bytes,
                                              double mtime, double ctime,
                                              const QString &explicit_display_name = QString()) const;

    // Renames a web-link entry everywhere it is linked. False for a blank
    // name (no write block) or an entry that is no web link.
    bool rename_virtual_folder_item(qint64 file_id, const QString &new_name) const;

    // ---- folder links and snapshots for undo, labels and silencing, the
    //      file-change history (engine_undo.cpp, engine_labels.cpp,
    //      engine_history.cpp) ---------------------------------------------

    // Every folder link whose entry has this path (trimmed, matched whole),
    // whatever the entry's status; by folder id, then order. A blank path
    // gives an empty list without opening the database.
    QList<VirtualFolderLink> get_virtual_folder_links_for_path(const QString &target_path) const;

    // Links the entries of the list again in one write block and marks each
    // found entry ACTIVE with its silenced marker cleared. An entry is found
    // by its id first, by its path only when the id is gone; records whose
    // folder or entry no longer exists are skipped. Returns the number of
    // links added (an existing link keeps its own order).
    qint64 restore_virtual_folder_links(const QList<VirtualFolderLink> &vf_links) const;
    // The same for a list read back from a history payload: a JSON array of
    // objects with the keys of VirtualFolderLink::to_json(), missing or null
    // values taken as 0 or empty. A value that is no integer throws
    // std::invalid_argument and nothing of the list is restored.
    qint64 restore_virtual_folder_links(const nlohmann::ordered_json &vf_links) const;

    // The folder with its links, or nothing when there is no such folder.
    std::optional<VirtualFolderSnapshot> capture_virtual_folder_snapshot(qint64 virtual_folder_id) const;

    // Re-creates the folder (under its old id while that is free) and its
    // links in ONE write block, so an undo either brings the folder back
    // whole or changes nothing. Nothing when the snapshot is empty or its
    // workspace is gone; a name clash under the same parent, or an item
    // value that is no integer, throws and leaves the database unchanged.
    std::optional<qint64> restore_virtual_folder_snapshot(const VirtualFolderSnapshot &snapshot) const;
    // The same for a loose mapping: missing keys take the folder defaults
    // ("Virtual Folder", "MANUAL", "folder_default", "#607D8B", 360 x 270).
    std::optional<qint64> restore_virtual_folder_snapshot(const nlohmann::ordered_json &snapshot) const;

    // Gives every desktop item and indexed entry of the path the trimmed
    // label, in one write block. 0 for a blank path or label.
    qint64 apply_suggested_label(const QString &target_path, const QString &new_label) const;

    // Stores the trimmed path as the silenced marker of every desktop item
    // and indexed entry of the path, then resolves the path's open history
    // entries. Returns the number of rows marked; 0 for a blank path.
    qint64 silence_missing_item(const QString &target_path) const;

    // Stores one history entry and, in the same write block, keeps only the
    // 50 newest resolved entries. The lists and the payload are stored as
    // JSON text with ", " and ": " and raw non-ASCII; an empty or absent
    // one gives "[]" / "{}". Returns the new id, 0 when none was reported.
    qint64 record_file_change_event(const QString &kind, const QString &old_path,
                                    const QString &new_path = QString(), const QString &title = QString(),
                                    const QString &message = QString(),
                                    const QStringList &workspaces = QStringList(),
                                    const QStringList &virtual_folders = QStringList(),
                                    const nlohmann::ordered_json *payload = nullptr,
                                    bool is_resolved = true) const;

    // Whether an open "missing", "app_uninstalled" or "relink_offer" entry
    // has this old path. False for a blank path without a read.
    bool has_unresolved_missing_event(const QString &old_path) const;
    // The paths, in order, for which has_unresolved_missing_event is false,
    // read in one block.
    QStringList paths_without_unresolved_missing_event(const QStringList &old_paths) const;

    // Many open entries at once, as the start-up summary stores them: in ONE
    // write block, each of `open_entries` whose old path has no open entry
    // of those kinds yet (the ones stored before it in the block count) is
    // stored; then the entry `closing` makes of how many were stored, when
    // it makes one; then, when anything was stored, the settled entries are
    // pruned once, which leaves what pruning after every insert would.
    // Nothing to store and no closing entry writes nothing. The block waits
    // its turn behind the GUI thread's writes (background_transaction).
    using ClosingEntry = std::function<std::optional<FileChangeDraft>(qint64 stored)>;
    StoredOpenEntries record_new_open_file_change_events(const QList<FileChangeDraft> &open_entries,
                                                         const ClosingEntry &closing) const;

    // Resolves and marks read every open entry whose old or new path is
    // this one; returns how many. 0 for a blank path without a write.
    qint64 resolve_file_change_events_for_path(const QString &path) const;

    // Resolves and marks read one entry; true when it exists.
    bool resolve_file_change_event(qint64 event_id) const;

    // Open entries first, then settled ones, each newest first; at least
    // one entry is asked for whatever the limit.
    QList<FileChangeEvent> list_file_change_events(qint64 limit = 50) const;

    // Entries that are open or unread: the bell's badge.
    qint64 get_unread_or_unresolved_count() const;

    // Marks every entry read; open entries stay open.
    void mark_all_file_change_events_read() const;

    // Deletes every resolved entry; returns how many.
    qint64 clear_resolved_file_change_events() const;

    // Gives one entry new texts (a burst of renames retells its first
    // entry); true when the entry exists.
    bool rewrite_file_change_event_texts(qint64 event_id, const QString &title, const QString &message) const;

    // Undo of an automatic removal: at most one restore per entry.
    // Marks the entry's payload undone ("undone": true, appended after its
    // other keys) in one write block and answers whether this call did it:
    // false when the entry is gone, was undone before, or its payload is
    // no JSON object (then it is left as stored).
    bool claim_file_change_undo(qint64 event_id) const;

    // ---- Removing deleted and missing targets; tracked items, tracking
    //      metadata and item locations (engine_removal.cpp,
    //      engine_tracked_items.cpp) ------------------------------------
    //
    // Paths given here are trimmed and compared with the stored targets
    // without regard to letter case under mac and windows, as spelled under
    // linux (see core/engine/tracked_path_match.h).

    // Removes every desktop item whose target is `target_path` and every
    // folder link of the indexed entry with that path (marked "MISSING",
    // never deleted), in one write block; then deletes the removed items'
    // tracking shortcuts and resolves the path's open history events. A
    // blank path does nothing at all.
    PathRemoval remove_items_by_path(const QString &target_path) const;

    // Removes the desktop items and folder links of one workspace whose
    // local targets no longer exist, in one write block. Targets on an
    // external volume or drive that is not attached now stay.
    MissingRemoval remove_missing_items_in_workspace(qint64 workspace_id) const;

    // Removes the desktop items and folder links of a deleted path and of
    // everything below it, in every workspace, marking matching indexed
    // entries "MISSING"; answers the display names of what went.
    DeletedPathRemoval remove_deleted_path(const QString &deleted_path) const;

    // Tracked items whose local target is gone and that carry a fingerprint
    // object, in the order of get_all_tracked_items().
    QList<MissingTrackedItem> get_missing_items_with_dna() const;
    // Of those, the ones whose fingerprint may score the offer threshold
    // against `candidate`: the database leaves out the rest (see
    // core::offer_keys), so one add neither reads nor parses every
    // fingerprint of a large database. The same order.
    QList<MissingTrackedItem> get_missing_items_with_dna(const DnaRecord &candidate) const;

    // Folder id -> number of its active entries whose target is missing, for
    // the folders of one workspace that have any. Web links never count.
    QMap<qint64, qint64> get_virtual_folder_missing_counts(qint64 workspace_id) const;
    // The same for those of the workspace's folders that are named (a
    // canvas asks only for the folders it shows as icons); none named, none
    // counted.
    QMap<qint64, qint64> get_virtual_folder_missing_counts(qint64 workspace_id, const QSet<qint64> &folder_ids) const;

    // Every desktop item (ascending id), then every active indexed entry
    // linked into a folder (in the order of its first link).
    QList<TrackedItemEntry> get_all_tracked_items() const;

    // The tracked items stored under exactly one of `spellings` (the
    // profile's case rule applies), in the order of get_all_tracked_items():
    // an indexed look-up, for the code that must not read every item to
    // find those of one path.
    QList<TrackedItemEntry> get_tracked_items_at(const QStringList &spellings) const;

    // The distinct local targets worth watching; programs, program folders,
    // removable and network drives are left out. The first entry of a
    // target wins.
    QList<WatchableTarget> get_watchable_local_targets() const;
    // The same for the targets at `target_paths` alone (each as stored, or
    // any spelling with the same normal form), found through the path
    // indexes: what get_watchable_local_targets() would give for them.
    QList<WatchableTarget> get_watchable_local_targets_at(const QStringList &target_paths) const;

    // The local file-system targets of desktop items and active folder
    // links, exactly as stored.
    QSet<QString> get_all_watched_local_targets() const;

    // Fills in the tracking columns of one row of `table`
    // ("workspace_desktop_items" or "indexed_files"; anything else throws
    // std::invalid_argument "Unsupported table: <table>" before the database
    // is opened). Absent values, and an empty uuid, keep what is stored.
    void update_item_tracking_metadata(qint64 item_id, std::optional<qint64> vol_serial,
                                       std::optional<qint64> file_index,
                                       const std::optional<QString> &dna_json,
                                       const std::optional<QString> &item_uuid = std::nullopt,
                                       const QString &table = QStringLiteral("workspace_desktop_items")) const;

    // Fingerprints an existing local target again and stores the result on
    // every desktop item and indexed entry with that path, in one write block.
    void refresh_item_dna(const QString &target_path) const;

    // Where the target is used, under which name and type, and whether its
    // absence was silenced. Read only.
    ItemLocations get_item_locations(const QString &target_path) const;
    // The same for each path, in order, read in one block.
    QList<ItemLocations> get_items_locations(const QStringList &target_paths) const;

    // batch back-fill of tracking data (engine_tracked_items.cpp)
    struct TrackingFill
    {
        QString table; // as for update_item_tracking_metadata
        qint64 id = 0;
        std::optional<qint64> vol_serial{};
        std::optional<qint64> file_index{};
        std::optional<QString> dna{};
    };

    // Stores what update_item_tracking_metadata would for each fill in turn
    // (no uuid), in one write block. Every table is checked, and an
    // unsupported one thrown as there, before the database is opened.
    void update_items_tracking_metadata(const QList<TrackingFill> &fills) const;

    // ---- a virtual folder with its sub-folders, for undoing a removal
    //      (engine_folder_subtree.cpp) ------------------------------------

    // Snapshots of the folder and of every folder below it, parents first,
    // with the desktop shortcuts of the sub-folders. Nothing when there is
    // no such folder. Read only.
    std::optional<VirtualFolderSubtree> capture_virtual_folder_subtree(qint64 virtual_folder_id) const;

    // Re-creates the folders parents first, each under its old id while
    // that is free, a child going under the id its parent came back with;
    // then puts back the sub-folders' shortcuts pointing at the new ids
    // (skipping those whose folder or workspace did not come back). Returns
    // old id -> id now, for the folders that came back. Each folder is its
    // own write block; an error stops the restore where it arose.
    QHash<qint64, qint64> restore_virtual_folder_subtree(const VirtualFolderSubtree &subtree) const;

private:
    // Missing counts of the workspace's folders, of those named when given.
    QMap<qint64, qint64> missing_counts_of(qint64 workspace_id, const std::optional<QSet<qint64>> &folder_ids) const;

    std::shared_ptr<DatabaseManager> m_db;
};

} // namespace kestrune::core
