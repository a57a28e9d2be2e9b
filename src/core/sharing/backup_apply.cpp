// Writing a reviewed import: what the user ticked in the review of a
// workspace file, in one transaction.

#include "core/sharing/backup.h"

#include "base/netpath.h"
#include "base/textnum.h"
#include "core/sharing/backup_json.h"
#include "core/sharing/backup_rows.h"
#include "core/sharing/backup_values.h"
#include "core/storage/database.h"
#include "core/sharing/import_risk.h"
#include "core/wallpaper/wallpaper_refs.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>
#include <unordered_map>

namespace kestrune::core {

namespace {

using json = nlohmann::ordered_json;

// A colour enters the program's style sheets: only the forms it writes.
json colour_or(const json &value, const char *fallback)
{
    // Six or eight hex digits after the hash. Short forms such as #FFF, colour names and values
    // that aren't strings get the fallback.
    static const QRegularExpression hex(QStringLiteral("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    if (value.is_string() && hex.match(QString::fromStdString(value.get<std::string>())).hasMatch())
        return value;
    return fallback;
}

// A custom icon on another machine is never looked up from here.
QVariant icon_of(const json &item)
{
    // A network path gives an empty variant, so the item is still written, just without an icon.
    const json icon = value_or(item, "icon_path", nullptr);
    return _is_unc_or_network_path(bind_of(icon)) ? QVariant() : bind_of(icon);
}

// What the workspaces of one import share while the transaction runs. It is passed by reference
// through the helpers, so what one workspace adds is seen by the next.
struct ApplyState
{
    Connection &conn;
    // Lower-cased names: the local ones at the start, plus each workspace created since.
    QSet<QString> taken_names;
    // Stripped targets that were classed as risky, gathered by note_risk and written once at the
    // end.
    std::set<QString> untrusted;
};

// How the folders of one incoming workspace translate to local rows. add_folders fills it and the
// later steps only read it. It is built anew for each workspace, because two workspaces of a file
// may use the same folder id for different folders.
struct WorkspaceMaps
{
    std::unordered_map<std::string, qint64> folder_ids;    // incoming id -> local id
    std::unordered_map<std::string, qint64> folder_names;  // lower-cased name -> local id
};

// No set at all means everything is chosen, while an empty set means nothing is. Keep the two
// apart when building a selection.
bool is_selected(const std::optional<QSet<int>> &chosen, int position)
{
    return !chosen || chosen->contains(position);
}

QString target_of(const json &item, const WorkspaceMaps &maps)
{
    const QString target = text_of(value_or(item, "target_path", ""));
    if (!target.startsWith(QLatin1String("virtual://")))
        return target;
    const std::optional<qint64> number = integer_text(remove_all(target, "virtual://"));
    if (!number)
        return target;
    // The number goes through id_key because add_folders built the map's keys that way; a plain
    // number text might not match them.
    if (const auto found = maps.folder_ids.find(id_key(*number)); found != maps.folder_ids.end())
        return QStringLiteral("virtual://") + QString::number(found->second);
    // The folder's name is the second chance, used when the id isn't mapped. Both sides are
    // lower-cased, so case doesn't matter.
    const QString name = text_lower(text_of(value_or(item, "virtual_folder_name", "")));
    if (const auto found = maps.folder_names.find(name.toStdString()); found != maps.folder_names.end())
        return QStringLiteral("virtual://") + QString::number(found->second);
    return target;
}

// Only records the target; the row is written whatever the verdict. Call it with the target as
// stored, after target_of has rewritten it.
void note_risk(ApplyState &state, const QString &target, const json &item_type)
{
    if (!classify_import_target_risk(json(target.toStdString()), item_type).isEmpty())
        state.untrusted.insert(textnum::strip(target));
}

// Inserts the workspace as inactive, so an import doesn't switch the user to it, and returns the
// new row id. The wallpaper arguments are taken by value because a missing image replaces them
// below.
qint64 create_workspace(ApplyState &state, const WorkspaceDiff &diff, json wp_type, json wp_value, bool missing)
{
    const json &meta = diff.ws_metadata;
    const QString name = BackupManager::_disambiguate_name(
        diff.resolved_name.isEmpty() ? diff.incoming_name : diff.resolved_name, state.taken_names);
    // Taken at once, so that a second new workspace of the same name in this import gets a
    // different one.
    state.taken_names.insert(text_lower(name));
    // A new workspace has no earlier wallpaper to keep, so a plain colour stands in for the
    // missing image.
    if (missing) {
        wp_type = "COLOR";
        wp_value = "#0D0F18";
    }
    // The order is one above the highest present, and COALESCE makes it 1 in an empty table.
    state.conn.execute(
        QStringLiteral("INSERT INTO workspaces (uuid, name, description, icon, color, is_active, display_order,"
                       " wallpaper_type, wallpaper_value) VALUES (?, ?, ?, ?, ?, 0,"
                       " (SELECT COALESCE(MAX(display_order), 0) + 1 FROM workspaces), ?, ?)"),
        {diff.ws_uuid, name, bind_of(value_or(meta, "description", "")), bind_of(value_or(meta, "icon", "workspace_default")),
         bind_of(colour_or(value_or(meta, "color", "#4A90E2"), "#4A90E2")), bind_of(wp_type), bind_of(wp_value)});
    // Read this before the settings insert below, which can change the connection's last row id.
    const qint64 id = state.conn.last_insert_rowid();
    // The canvas never seeds an imported workspace with starter items.
    state.conn.execute(QStringLiteral("INSERT INTO user_settings (key, value, updated_at) VALUES (?, 'true', CURRENT_TIMESTAMP)"
                                      " ON CONFLICT(key) DO UPDATE SET value = excluded.value,"
                                      " updated_at = excluded.updated_at"),
                       {QStringLiteral("ws_seeded_") + QString::number(id)});
    return id;
}

// Overwrites the description, icon and colour of a local workspace. Its name, uuid, active flag
// and place in the order stay as they are, so taken_names needs no change.
void update_workspace(ApplyState &state, qint64 id, const json &meta, const json &wp_type, const json &wp_value,
                      bool missing)
{
    state.conn.execute(QStringLiteral("UPDATE workspaces SET description = ?, icon = ?, color = ?,"
                                      " updated_at = CURRENT_TIMESTAMP WHERE id = ?"),
                       {bind_of(value_or(meta, "description", "")), bind_of(value_or(meta, "icon", "workspace_default")),
                        bind_of(colour_or(value_or(meta, "color", "#4A90E2"), "#4A90E2")), id});
    // When the incoming image is missing, the local wallpaper stays, unlike in create_workspace,
    // which falls back to a colour.
    if (!missing)
        state.conn.execute(QStringLiteral("UPDATE workspaces SET wallpaper_type = ?, wallpaper_value = ? WHERE id = ?"),
                           {bind_of(wp_type), bind_of(wp_value), id});
}

// Finds or creates a local top-level folder for each incoming one and records it in the maps. It
// must run before the rules, entries and items, which find their folders there.
void add_folders(ApplyState &state, qint64 workspace_id, const WorkspaceDiff &diff, WorkspaceMaps &maps)
{
    for (const json &folder : diff.virtual_folders) {
        const json name = value_or(folder, "name", "Folder");
        // A folder of that name is reused and its own settings are left alone. This also merges
        // duplicates in the file: if folders 3 and 5 are both "Docs", the first creates a row, the
        // second finds it, and both ids lead to it.
        const std::optional<Row> existing = state.conn.query_one(
            QStringLiteral("SELECT id FROM virtual_folders WHERE workspace_id = ? AND parent_id IS NULL AND name = ?"
                           " ORDER BY id LIMIT 1"),
            {workspace_id, bind_of(name)});
        qint64 local = 0;
        if (existing) {
            local = existing->value(u"id").toLongLong();
        } else {
            const FenceDims dims = _normalize_fence_dims(folder);
            state.conn.execute(
                QStringLiteral("INSERT INTO virtual_folders (workspace_id, parent_id, name, folder_type, icon, color,"
                               " display_order, is_expanded, fence_width, fence_height)"
                               " VALUES (?, NULL, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {workspace_id, bind_of(name), bind_of(value_or(folder, "folder_type", "MANUAL")),
                 bind_of(value_or(folder, "icon", "folder_default")),
                 bind_of(colour_or(value_or(folder, "color", "#607D8B"), "#607D8B")),
                 bind_of(value_or(folder, "display_order", 0)), dims.is_expanded, dims.fence_width, dims.fence_height});
            local = state.conn.last_insert_rowid();
        }
        // A folder without a usable id gets no entry here, but a link can still reach it by name.
        if (const std::optional<std::string> key = id_key(value_or(folder, "id", nullptr)))
            maps.folder_ids[*key] = local;
        // If names differ only in case, the later folder wins this key.
        maps.folder_names[text_lower(display_text(name)).toStdString()] = local;
    }
}

// Nothing is returned both for a record without a usable folder id and for one whose folder wasn't
// mapped. Callers skip the record in either case.
std::optional<qint64> local_folder(const WorkspaceMaps &maps, const json &record)
{
    const std::optional<std::string> key = id_key(value_or(record, "virtual_folder_id", nullptr));
    if (!key)
        return std::nullopt;
    const auto found = maps.folder_ids.find(*key);
    return found == maps.folder_ids.end() ? std::nullopt : std::optional<qint64>(found->second);
}

void add_rules(ApplyState &state, const WorkspaceDiff &diff, const WorkspaceMaps &maps)
{
    for (const json &rule : diff.smart_rules) {
        const std::optional<qint64> folder = local_folder(maps, rule);
        if (!folder)
            continue;
        add_smart_rule_once(state.conn, *folder, rule);
    }
}

// Puts files into the mapped folders, adding a row to indexed_files for a path not yet known
// there. Entries without a folder, without a path or with a network path are dropped before
// anything is written or noted.
void add_entries(ApplyState &state, const WorkspaceDiff &diff, const WorkspaceMaps &maps)
{
    for (const json &entry : diff.virtual_folder_items) {
        const std::optional<qint64> folder = local_folder(maps, entry);
        const json path = value_or(entry, "original_path", nullptr);
        if (!folder || !truthy(path) || _is_unc_or_network_path(bind_of(path)))
            continue;
        const QString text = text_of(path);
        note_risk(state, text, json(""));
        // A path already indexed keeps its row, with its size, times and status; only the link to
        // the folder is added.
        std::optional<Row> file = state.conn.query_one(QStringLiteral("SELECT id FROM indexed_files WHERE original_path = ?"),
                                                       {text});
        // The file itself isn't looked at, so its size and times start at 0.
        if (!file) {
            const auto [filename, extension] = _derive_indexed_file_meta(path, value_or(entry, "filename", nullptr));
            state.conn.execute(QStringLiteral("INSERT OR IGNORE INTO indexed_files (original_path, filename, extension,"
                                              " size_bytes, mtime, ctime, status, item_uuid)"
                                              " VALUES (?, ?, ?, 0, 0, 0, 'ACTIVE', ?)"),
                               {text, filename, extension, new_uuid()});
            // Asked again rather than using the last row id, since an ignored insert creates no
            // row and would leave an older id there.
            file = state.conn.query_one(QStringLiteral("SELECT id FROM indexed_files WHERE original_path = ?"), {text});
        }
        // If the insert was ignored and the path still isn't found, the entry is left out instead
        // of being linked to nothing.
        if (file)
            state.conn.execute(QStringLiteral("INSERT OR IGNORE INTO virtual_folder_items (virtual_folder_id, file_id,"
                                              " manual_order) VALUES (?, ?, ?)"),
                               {*folder, file->value(u"id"), bind_of(value_or(entry, "manual_order", 0))});
    }
}

// Adds, updates and removes desktop items as chosen. Additions and updates are chosen by position
// in the diff's lists, so these must keep the order they had when the choice was made; removals
// are chosen by local row id.
void add_items(ApplyState &state, qint64 workspace_id, const WorkspaceDiff &diff, const WorkspaceImportSelection &chosen,
               const WorkspaceMaps &maps)
{
    for (int position = 0; position < int(diff.to_add.size()); ++position) {
        if (!is_selected(chosen.add_indices, position))
            continue;
        const json &item = diff.to_add[size_t(position)];
        const QString target = target_of(item, maps);
        // The item gets a fresh uuid, whatever the file says.
        state.conn.execute(QStringLiteral("INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path,"
                                          " pos_x, pos_y, icon_path, item_uuid) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                           {workspace_id, bind_of(value_or(item, "item_type", "FILE")), bind_of(value_or(item, "name", "Item")),
                            target, bind_of(value_or(item, "pos_x", 40)), bind_of(value_or(item, "pos_y", 40)), icon_of(item),
                            new_uuid()});
        note_risk(state, target, value_or(item, "item_type", ""));
    }
    for (int position = 0; position < int(diff.to_update.size()); ++position) {
        const json &item = diff.to_update[size_t(position)];
        const json local_id = value_or(item, "local_item_id", nullptr);
        // Without a local id there is no row to update, so null and 0 are skipped even when the
        // position is chosen.
        if (!is_selected(chosen.update_indices, position) || !truthy(local_id))
            continue;
        const QString target = target_of(item, maps);
        // The workspace_id condition keeps an id from another workspace from changing anything
        // there. The item's uuid isn't touched, but a network icon path clears the icon it had.
        state.conn.execute(QStringLiteral("UPDATE workspace_desktop_items SET item_type = ?, name = ?, target_path = ?,"
                                          " pos_x = ?, pos_y = ?, icon_path = ? WHERE id = ? AND workspace_id = ?"),
                           {bind_of(value_or(item, "item_type", "FILE")), bind_of(value_or(item, "name", "Item")), target,
                            bind_of(value_or(item, "pos_x", 40)), bind_of(value_or(item, "pos_y", 40)), icon_of(item),
                            bind_of(local_id), workspace_id});
        note_risk(state, target, value_or(item, "item_type", ""));
    }
    // Here no set means that nothing is removed, the opposite of is_selected, so a deletion has to
    // be asked for by id.
    if (chosen.remove_ids)
        for (qint64 id : *chosen.remove_ids)
            state.conn.execute(QStringLiteral("DELETE FROM workspace_desktop_items WHERE id = ? AND workspace_id = ?"),
                               {id, workspace_id});
}

// Writes one workspace: its own row first, because the folders and items need its id, then the
// folders, and last what refers to them through the maps.
void apply_one(ApplyState &state, const WorkspaceDiff &diff, const WorkspaceImportSelection &chosen)
{
    const json &meta = diff.ws_metadata;
    const json wp_type = value_or(meta, "wallpaper_type", "COLOR");
    json wp_value = value_or(meta, "wallpaper_value", "#0D0F18");
    const bool missing = _is_incoming_wallpaper_missing(wp_type, wp_value);
    // Only image paths that aren't missing are normalized; colours and other types are stored as
    // read.
    if (!missing && wp_type == json("IMAGE") && truthy(wp_value) && wp_value.is_string())
        wp_value = normalize_wallpaper_value(QStringLiteral("IMAGE"), text_of(wp_value)).toStdString();
    qint64 workspace_id = 0;
    if (diff.status == QLatin1String("NEW")) {
        workspace_id = create_workspace(state, diff, wp_type, wp_value, missing);
    } else {
        // Any status other than NEW needs a local workspace. Without one, nothing of this diff is
        // written and the import goes on with the next.
        if (!diff.local_ws_id || *diff.local_ws_id == 0)
            return;
        workspace_id = *diff.local_ws_id;
        update_workspace(state, workspace_id, meta, wp_type, wp_value, missing);
    }
    WorkspaceMaps maps;
    add_folders(state, workspace_id, diff, maps);
    add_rules(state, diff, maps);
    add_entries(state, diff, maps);
    add_items(state, workspace_id, diff, chosen, maps);
}

void store_untrusted(ApplyState &state)
{
    store_untrusted_targets(state.conn, state.untrusted);
}

} // namespace

// Returns true once the whole import is written. The helpers let their errors escape, so a failure
// in any workspace ends the callback and abandons the others too; the three kinds caught here are
// logged and give false, while other exceptions reach the caller.
bool BackupManager::apply_kestrune_import(const QList<WorkspaceDiff> &diffs, const ImportSelections &selections)
{
    try {
        m_db_manager->transaction([&](Connection &conn) {
            ApplyState state{conn, {}, {}};
            // All local names are read before the first workspace is written, including those of
            // workspaces about to be updated.
            for (const Row &row : conn.query_all(QStringLiteral("SELECT name FROM workspaces")))
                state.taken_names.insert(text_lower(row.value(u"name").toString()));
            for (const WorkspaceDiff &diff : diffs) {
                // Choices are looked up by the diff's uuid; one without an entry gets a
                // default-built selection, whose import_workspace then decides.
                const WorkspaceImportSelection chosen = selections.value(diff.ws_uuid);
                if (chosen.import_workspace)
                    apply_one(state, diff, chosen);
            }
            // Still inside the transaction, so the noted targets are stored together with the rows
            // that use them.
            store_untrusted(state);
        });
        // Whole workspaces came in: target sync reads every row again.
        m_db_manager->target_notes().note_everything();
        return true;
    } catch (const DatabaseError &error) {
        qCCritical(lcBackup).noquote() << QStringLiteral("Kestrune workspace import failed, rolled back: ") + error.message();
    } catch (const ContentError &error) {
        qCCritical(lcBackup).noquote() << QStringLiteral("Kestrune workspace import failed, rolled back: ")
                                              + QString::fromUtf8(error.what());
    } catch (const nlohmann::ordered_json::exception &error) {
        qCCritical(lcBackup).noquote() << QStringLiteral("Kestrune workspace import failed, rolled back: ")
                                              + QString::fromUtf8(error.what());
    }
    return false;
}

} // namespace kestrune::core
