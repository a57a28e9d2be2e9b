// Restoring a full backup: a merge in one transaction. Nothing here is
// deleted; every row of the file is matched against the rows already
// there and updated in place or added, and every id of the file is mapped
// to the local id before anything refers to it.

#include "core/sharing/backup.h"

#include "base/netpath.h"
#include "base/textnum.h"
#include "core/sharing/backup_json.h"
#include "core/sharing/backup_restore_folders.h"
#include "core/sharing/backup_rows.h"
#include "core/sharing/backup_values.h"
#include "core/storage/database.h"
#include "core/sharing/import_file.h"
#include "core/sharing/import_risk.h"
#include "core/wallpaper/wallpaper_refs.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace kestrune::core {

namespace {

using json = nlohmann::ordered_json;

// A list of the file: missing counts as empty, anything else than a list
// (null included) is an error, and so is an entry that is no object.
const json &restore_list(const json &data, const char *key)
{
    static const json empty = json::array();
    const auto found = data.find(key);
    if (found == data.end())
        return empty;
    if (!found->is_array())
        throw ContentError("TypeError", QStringLiteral("'%1' is not a list").arg(QString::fromLatin1(key)));
    for (const json &entry : *found)
        if (!entry.is_object())
            throw ContentError("AttributeError", QStringLiteral("an entry of '%1' is not an object").arg(QString::fromLatin1(key)));
    return *found;
}

using IdMap = std::unordered_map<std::string, qint64>;

// Translates an id of the file to the local one. Nothing comes back both for a value that yields
// no key and for an id that was not restored; callers treat the two alike.
std::optional<qint64> mapped(const IdMap &map, const json &id)
{
    const std::optional<std::string> key = id_key(id);
    if (!key)
        return std::nullopt;
    const auto found = map.find(*key);
    return found == map.end() ? std::nullopt : std::optional<qint64>(found->second);
}

std::optional<qint64> mapped_number(const IdMap &map, const QString &text)
{
    // Ids inside setting keys and link targets are text, while the map is keyed through id_key.
    // Going through a JSON number gives "7" the same key as a numeric id 7 in the file.
    const std::optional<qint64> number = integer_text(text);
    return number ? mapped(map, json(*number)) : std::nullopt;
}

// The state of one restore, handed to each step inside the transaction. The steps depend on their
// order: the workspace map must be filled before folders are placed, and the folder map before
// rules, folder entries and item targets are translated.
struct Restore
{
    Connection &conn;
    const RestoreOptions &options;
    IdMap ws_old_to_new;
    IdMap vf_old_to_new;
    // Local desktop items already claimed by an entry of this file, whether updated or newly
    // added.
    std::unordered_set<qint64> matched_items;
    // Targets from an outside file that were classed as risky, gathered on the way and stored in
    // one go at the end.
    std::set<QString> untrusted;
};

// Kept as JSON rather than text, so that a value of another type still reaches bind_of as the file
// has it.
struct Wallpaper
{
    json type;
    json value;
};

Wallpaper wallpaper_of(const json &entry)
{
    Wallpaper wallpaper{value_or(entry, "wallpaper_type", "COLOR"), value_or(entry, "wallpaper_value", "#0D0F18")};
    const QString type = wallpaper.type.is_string() ? QString::fromStdString(wallpaper.type.get<std::string>()) : QString();
    if (wallpaper.value.is_string())
        wallpaper.value = normalize_wallpaper_value(type, text_of(wallpaper.value)).toStdString();
    // An image on a network path is replaced by the default colour, whatever the origin of the
    // backup, so the path never reaches the workspaces table. The value is normalized first, so
    // the test sees the form that would be stored.
    if (type.toUpper() == QLatin1String("IMAGE") && _is_unc_or_network_path(bind_of(wallpaper.value))) {
        wallpaper.type = "COLOR";
        wallpaper.value = "#0D0F18";
    }
    return wallpaper;
}

QVariantList workspace_values(const json &entry, const Wallpaper &wallpaper)
{
    // The order must match the placeholders of both the UPDATE and the INSERT in
    // restore_workspace. The name is not in the list because the two statements treat it
    // differently.
    return {bind_of(value_or(entry, "description", "")), bind_of(value_or(entry, "icon", "\xF0\x9F\x93\x81")),
            bind_of(value_or(entry, "color", "#4A90E2")), bind_of(value_or(entry, "display_order", 0)),
            bind_of(wallpaper.type), bind_of(wallpaper.value)};
}

// Matches by uuid first and by name second, and returns the local id for the caller to map. A uuid
// match may rename the local workspace; a name match keeps its name and id and takes over the
// other values.
std::optional<qint64> restore_workspace(Restore &restore, const json &entry)
{
    const json uuid_value = value_or(entry, "uuid", nullptr);
    // An entry without a uuid gets a new one, which no local row has, so it falls through to the
    // insert and its match by name.
    const QString ws_uuid = truthy(uuid_value) ? display_text(uuid_value) : new_uuid();
    const Wallpaper wallpaper = wallpaper_of(entry);
    const QVariantList values = workspace_values(entry, wallpaper);
    const std::optional<Row> found =
        restore.conn.query_one(QStringLiteral("SELECT id FROM workspaces WHERE uuid = ?"), {ws_uuid});
    if (found) {
        const qint64 id = found->value(u"id").toLongLong();
        const json name_value = value_or(entry, "name", nullptr);
        QString name = textnum::strip(truthy(name_value) ? display_text(name_value) : QStringLiteral("Workspace"));
        if (name.isEmpty())
            name = QStringLiteral("Workspace");
        // The new name may already belong to another workspace, differing perhaps only in case.
        // The row's own id is excluded, so restoring an unchanged name does not count as a clash.
        if (restore.conn.query_one(QStringLiteral("SELECT id FROM workspaces WHERE lower(name) = lower(?) AND id != ?"),
                                   {name, id})) {
            // Lowercased names of all the other workspaces, from which a free variant of the name
            // is picked.
            QSet<QString> taken;
            for (const Row &row : restore.conn.query_all(QStringLiteral("SELECT name FROM workspaces WHERE id != ?"), {id}))
                taken.insert(text_lower(row.value(u"name").toString()));
            name = BackupManager::_disambiguate_name(name, taken);
        }
        restore.conn.execute(QStringLiteral("UPDATE workspaces SET name = ?, description = ?, icon = ?, color = ?,"
                                            " display_order = ?, wallpaper_type = ?, wallpaper_value = ? WHERE id = ?"),
                             QVariantList{name} + values + QVariantList{id});
        return id;
    }
    const QVariant name = bind_of(value_or(entry, "name", nullptr));
    // When the name exists, the row is updated instead of added. Its uuid is replaced only when
    // null or empty: a local "" takes the file's uuid, while a local "abc" stays "abc", so a later
    // restore of this file finds that row by name again.
    restore.conn.execute(QStringLiteral("INSERT INTO workspaces (uuid, name, description, icon, color, display_order,"
                                        " wallpaper_type, wallpaper_value) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"
                                        " ON CONFLICT(name) DO UPDATE SET description = excluded.description,"
                                        " icon = excluded.icon, color = excluded.color,"
                                        " display_order = excluded.display_order,"
                                        " wallpaper_type = excluded.wallpaper_type,"
                                        " wallpaper_value = excluded.wallpaper_value,"
                                        " uuid = COALESCE(NULLIF(workspaces.uuid, ''), excluded.uuid)"),
                         QVariantList{ws_uuid, name} + values);
    // Read back by name because the statement may have updated an old row, in which case
    // last_insert_rowid would not give its id.
    const std::optional<Row> local = restore.conn.query_one(QStringLiteral("SELECT id FROM workspaces WHERE name = ?"), {name});
    return local ? std::optional<qint64>(local->value(u"id").toLongLong()) : std::nullopt;
}

// The local workspace of a folder or an item: by the file's id, else by
// the exact name.
std::optional<qint64> workspace_of(Restore &restore, const json &entry)
{
    if (const std::optional<qint64> id = mapped(restore.ws_old_to_new, value_or(entry, "workspace_id", nullptr)))
        return id;
    const json name = value_or(entry, "workspace_name", nullptr);
    // With neither a known id nor a name the entry has no home, and the callers skip it.
    if (!truthy(name))
        return std::nullopt;
    const std::optional<Row> row =
        restore.conn.query_one(QStringLiteral("SELECT id FROM workspaces WHERE name = ?"), {bind_of(name)});
    return row ? std::optional<qint64>(row->value(u"id").toLongLong()) : std::nullopt;
}

// `match` is the local folder the entry updates; without one it is added
// at the top level, and its parent is set once every folder is in.
void restore_folder(Restore &restore, const json &entry, std::optional<qint64> match)
{
    // A folder without a local workspace is skipped and its id stays out of the map, so the rules,
    // entries and child links that refer to it drop out later as well.
    const std::optional<qint64> workspace = workspace_of(restore, entry);
    if (!workspace)
        return;
    const QVariant name = bind_of(value_or(entry, "name", nullptr));
    const FenceDims dims = _normalize_fence_dims(entry);
    // Shared by both statements below, so the order has to fit the columns of each.
    const QVariantList values{bind_of(value_or(entry, "folder_type", "MANUAL")), bind_of(value_or(entry, "icon", "folder_default")),
                              bind_of(value_or(entry, "color", "#607D8B")), bind_of(value_or(entry, "display_order", 0)),
                              dims.is_expanded, dims.fence_width, dims.fence_height};
    qint64 folder = 0;
    if (match) {
        folder = *match;
        // Name, workspace and parent are left as they are; only restore_parents moves a matched
        // folder.
        restore.conn.execute(QStringLiteral("UPDATE virtual_folders SET folder_type = ?, icon = ?, color = ?,"
                                            " display_order = ?, is_expanded = ?, fence_width = ?, fence_height = ?"
                                            " WHERE id = ?"),
                             values + QVariantList{folder});
    } else {
        restore.conn.execute(QStringLiteral("INSERT INTO virtual_folders (workspace_id, parent_id, name, folder_type, icon,"
                                            " color, display_order, is_expanded, fence_width, fence_height)"
                                            " VALUES (?, NULL, ?, ?, ?, ?, ?, ?, ?, ?)"),
                             QVariantList{*workspace, name} + values);
        // Must follow the insert directly, before another insert on this connection changes the
        // value.
        folder = restore.conn.last_insert_rowid();
    }
    const auto id = entry.find("id");
    // A missing id fails the whole restore, even though the row was just written; the exception
    // leaves the transaction and undoes it.
    if (id == entry.end())
        throw ContentError("KeyError", QStringLiteral("'id'"));
    // An id that yields no key, unlike a missing one, is accepted: the folder stays, but nothing
    // in the file can refer to it.
    if (const std::optional<std::string> old = id_key(*id))
        restore.vf_old_to_new[*old] = folder;
}

// The parent of every local folder.
std::unordered_map<qint64, std::optional<qint64>> stored_parents(Connection &conn)
{
    std::unordered_map<qint64, std::optional<qint64>> parents;
    for (const Row &row : conn.query_all(QStringLiteral("SELECT id, parent_id FROM virtual_folders"))) {
        const QVariant parent = row.value(u"parent_id");
        // An empty optional means top level, which differs from a folder that is not in the map at
        // all.
        parents[row.value(u"id").toLongLong()] = parent.isNull() ? std::nullopt : std::optional<qint64>(parent.toLongLong());
    }
    return parents;
}

// A parent that would close a loop is not set: the folder stays where it
// was, or goes to the top level, so every folder stays reachable from the
// top and no walk down the tree runs in a circle.
void restore_parents(Restore &restore, const json &folders)
{
    std::vector<FolderParent> wanted;
    for (const json &entry : folders) {
        const std::optional<qint64> self = mapped(restore.vf_old_to_new, value_or(entry, "id", nullptr));
        const std::optional<qint64> parent = mapped(restore.vf_old_to_new, value_or(entry, "parent_id", nullptr));
        // Entries without a parent, with an unknown one or naming themselves ask for no change. So
        // a matched folder that sits at the top level in the file keeps its local parent.
        if (self && parent && *self != *parent)
            wanted.push_back({*self, *parent});
    }
    if (wanted.empty())
        return;
    // The stored parents are read only now, when the new folders are in the table with a null
    // parent, so the loop check covers old and new folders together. An empty parent is written as
    // NULL.
    for (const FolderParent &write : parents_without_loops(stored_parents(restore.conn), wanted))
        restore.conn.execute(QStringLiteral("UPDATE virtual_folders SET parent_id = ? WHERE id = ?"),
                             {write.parent ? QVariant(*write.parent) : QVariant(), write.folder});
}

void restore_rule(Restore &restore, const json &entry)
{
    const std::optional<qint64> folder = mapped(restore.vf_old_to_new, value_or(entry, "virtual_folder_id", nullptr));
    if (!folder)
        return;
    add_smart_rule_once(restore.conn, *folder, entry);
}

void note_untrusted(Restore &restore, const QString &target, const json &item_type)
{
    // Applies only to files from outside. The target is noted without surrounding blanks, and the
    // set keeps one copy however many entries share it.
    if (restore.options.from_outside && !classify_import_target_risk(json(target.toStdString()), item_type).isEmpty())
        restore.untrusted.insert(textnum::strip(target));
}

// Puts one file into one restored folder. The row in indexed_files comes first because the folder
// entry refers to it by id; a path already indexed is reused.
void restore_entry(Restore &restore, const json &raw)
{
    // Done before any field is read, so the stripped fields cannot reach the database from here.
    const json entry = _strip_private_tracking_fields(raw);
    const std::optional<qint64> folder = mapped(restore.vf_old_to_new, value_or(entry, "virtual_folder_id", nullptr));
    const json path = value_or(entry, "original_path", nullptr);
    if (!folder || !truthy(path))
        return;
    // In a file from outside, a network path drops the whole entry, before anything is written for
    // it. In other backups such paths are kept.
    if (restore.options.from_outside && _is_unc_or_network_path(bind_of(path)))
        return;
    const QVariant bound_path = bind_of(path);
    if (path.is_string())
        note_untrusted(restore, text_of(path), json(""));
    const QString find = QStringLiteral("SELECT id FROM indexed_files WHERE original_path = ?");
    // A file already indexed keeps its stored name, size, times and status; the backup does not
    // overwrite them.
    std::optional<Row> file = restore.conn.query_one(find, {bound_path});
    if (!file) {
        const auto [filename, extension] = _derive_indexed_file_meta(path, value_or(entry, "filename", nullptr));
        // Size and times start at 0, as the file itself is not looked at here.
        restore.conn.execute(QStringLiteral("INSERT OR IGNORE INTO indexed_files (original_path, filename, extension,"
                                            " size_bytes, mtime, ctime, status, item_uuid)"
                                            " VALUES (?, ?, ?, 0, 0, 0, 'ACTIVE', ?)"),
                             {bound_path, filename, extension, new_uuid()});
        file = restore.conn.query_one(find, {bound_path});
        // OR IGNORE can refuse the row without an error, so its presence is checked; without it
        // there is no id to link and only this entry is skipped.
        if (!file)
            return;
    }
    // A file already in the folder keeps its present order where a unique constraint refuses the
    // second row.
    restore.conn.execute(QStringLiteral("INSERT OR IGNORE INTO virtual_folder_items (virtual_folder_id, file_id, manual_order)"
                                        " VALUES (?, ?, ?)"),
                         {*folder, file->value(u"id"), bind_of(value_or(entry, "manual_order", 0))});
}

QString mapped_target(const Restore &restore, const QString &target)
{
    for (const auto &[scheme, map] : {std::pair<const char *, const IdMap *>{"virtual://", &restore.vf_old_to_new},
                                      std::pair<const char *, const IdMap *>{"workspace://", &restore.ws_old_to_new}}) {
        if (!target.startsWith(QLatin1String(scheme)))
            continue;
        if (const std::optional<qint64> local = mapped_number(*map, remove_all(target, scheme)))
            return QLatin1String(scheme) + QString::number(*local);
        // The id is unknown or not a number; the link is kept as written and the item is still
        // restored.
        return target;
    }
    return target;
}

// Updates or adds one desktop item. It needs both id maps complete, since an item may point at a
// folder or workspace that stands anywhere in the file.
void restore_item(Restore &restore, const json &raw)
{
    const json entry = _strip_private_tracking_fields(raw);
    const std::optional<qint64> workspace = workspace_of(restore, entry);
    if (!workspace)
        return;
    const json target_value = value_or(entry, "target_path", "");
    // A missing target counts as empty text, but one of another type fails the whole restore.
    if (!target_value.is_string())
        throw ContentError("TypeError", QStringLiteral("target_path is not text"));
    // Translated before the lookup, because local rows hold local ids; comparing the file's own
    // link would miss them and add duplicates.
    const QString target = mapped_target(restore, text_of(target_value));
    const json icon = value_or(entry, "icon_path", nullptr);
    // An icon on a network path is stored as NULL whatever the origin of the backup; the item
    // itself stays.
    const QVariant icon_bound = _is_unc_or_network_path(bind_of(icon)) ? QVariant() : bind_of(icon);
    const QVariantList values{bind_of(value_or(entry, "item_type", "FILE")), bind_of(value_or(entry, "name", nullptr)),
                              bind_of(value_or(entry, "pos_x", 40)), bind_of(value_or(entry, "pos_y", 40)), icon_bound};
    // Each local item takes at most one entry of the file, so two items
    // that share a target stay two.
    std::optional<qint64> match;
    // Ordered by id so that the pairing is stable. With local items 4 and 9 on one target, the
    // first entry takes 4, the second 9, and a third is added as a new row.
    for (const Row &row : restore.conn.query_all(
             QStringLiteral("SELECT id FROM workspace_desktop_items WHERE workspace_id = ? AND target_path = ? ORDER BY id"),
             {*workspace, target}))
        if (!restore.matched_items.count(row.value(u"id").toLongLong())) {
            match = row.value(u"id").toLongLong();
            break;
        }
    if (match) {
        restore.conn.execute(QStringLiteral("UPDATE workspace_desktop_items SET item_type = ?, name = ?, pos_x = ?,"
                                            " pos_y = ?, icon_path = ? WHERE id = ?"),
                             values + QVariantList{*match});
    } else {
        restore.conn.execute(QStringLiteral("INSERT INTO workspace_desktop_items (item_type, name, pos_x, pos_y, icon_path,"
                                            " workspace_id, target_path, item_uuid) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                             values + QVariantList{*workspace, target, new_uuid()});
        match = restore.conn.last_insert_rowid();
    }
    // Added rows are noted too; otherwise the next entry with the same target would match the row
    // just added and overwrite it.
    restore.matched_items.insert(*match);
    // Checks the translated target, the one that was stored.
    note_untrusted(restore, target, value_or(entry, "item_type", ""));
}

void upsert_setting(Connection &conn, const QString &key, const QVariant &value)
{
    conn.execute(QStringLiteral("INSERT INTO user_settings (key, value, updated_at) VALUES (?, ?, CURRENT_TIMESTAMP)"
                                " ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at"),
                 {key, value});
}

// Strings are bound as they are; numbers, booleans and other values are turned into text first.
QVariant setting_value(const json &value)
{
    // A null is no text: the column refuses it, and the restore with it.
    return value.is_string() || value.is_null() ? bind_of(value) : QVariant(display_text(value));
}

// Writes the file's settings over the local ones and leaves keys absent from the file alone. Keys
// and values that carry a workspace id are translated, so the workspaces must be mapped before
// this runs.
void restore_settings(Restore &restore, const json &data)
{
    const auto found = data.find("user_settings");
    if (found == data.end() || !truthy(*found))
        return;
    if (!found->is_object())
        throw ContentError("AttributeError", QStringLiteral("user_settings is not an object"));
    std::optional<QString> restored_startup_id;
    for (const auto &[raw_key, value] : found->items()) {
        QString key = QString::fromStdString(raw_key);
        // The file's values for these two are ignored. The list of untrusted targets is built from
        // this restore instead and written afterwards by store_restored_untrusted.
        if (key == QLatin1String("dock_autostart") || key == QLatin1String(IMPORTED_UNTRUSTED_TARGETS_KEY))
            continue;
        QVariant stored = setting_value(value);
        bool per_workspace = false;
        for (const char *prefix : {"ws_seeded_", "ws_sort_by_", "ws_auto_sort_"}) {
            if (!key.startsWith(QLatin1String(prefix)))
                continue;
            per_workspace = true;
            // The rest of the key is a workspace id of the file: with 7 mapped to 12,
            // "ws_sort_by_7" becomes "ws_sort_by_12". For an unknown id the key is emptied, and
            // the setting is dropped below rather than attached to an unrelated local workspace.
            const std::optional<qint64> local = mapped_number(restore.ws_old_to_new, key.mid(qsizetype(qstrlen(prefix))));
            key = local ? QLatin1String(prefix) + QString::number(*local) : QString();
            break;
        }
        if (per_workspace && key.isEmpty())
            continue;
        if (!per_workspace && key == QLatin1String("startup_workspace_id")) {
            const QString text = truthy(value) ? textnum::strip(display_text(value)) : QString();
            // Here the id is in the value, not in the key, and it is translated the same way.
            const std::optional<qint64> local = text.isEmpty() ? std::nullopt : mapped_number(restore.ws_old_to_new, text);
            stored = local ? QString::number(*local) : QString();
            restored_startup_id = stored.toString();
        }
        upsert_setting(restore.conn, key, stored);
    }
    const auto mode = found->find("startup_workspace_mode");
    // The mode "specific" needs a workspace to open. If the file names none, or one that was not
    // restored, the mode becomes "last_used". This runs after the loop, so it replaces the mode
    // stored there regardless of the order of the keys.
    if (mode != found->end() && *mode == json("specific") && restored_startup_id.value_or(QString()).isEmpty())
        upsert_setting(restore.conn, QStringLiteral("startup_workspace_mode"), QStringLiteral("last_used"));
}

void store_restored_untrusted(Restore &restore)
{
    store_untrusted_targets(restore.conn, restore.untrusted);
}

bool is_backup_format(const json &document)
{
    const auto format = document.find("format");
    // Compared as JSON strings, so case matters and a format of another type never matches.
    return format != document.end()
        && (*format == json(BACKUP_FILE_FORMAT) || *format == json(LEGACY_BACKUP_FILE_FORMAT));
}

} // namespace

// Reads the file, then leaves format check and restore to import_backup_document. A file that
// cannot be read is logged and gives false without touching the database.
bool BackupManager::import_backup_json(const QString &import_path, const RestoreOptions &options)
{
    const ImportRead read = read_import_file(import_path);
    if (!read.document) {
        log_import_read_failure(read, import_path, ImportFileKind::Backup);
        return false;
    }
    return import_backup_document(*read.document, import_path, options);
}

// Turns the expected failures of _restore, from the database, the content or the JSON library,
// into a log line and false. Exceptions of other types pass through to the caller.
bool BackupManager::import_backup_document(const json &document, const QString &import_path, const RestoreOptions &options)
{
    if (!document.is_object() || !is_backup_format(document)) {
        qCCritical(lcBackup).noquote() << QStringLiteral("Invalid backup format in ") + import_path;
        return false;
    }
    try {
        _restore(document, options);
    } catch (const DatabaseError &error) {
        qCCritical(lcBackup).noquote() << QStringLiteral("Restore failed, nothing was changed: ") + error.message();
        return false;
    } catch (const ContentError &error) {
        qCCritical(lcBackup).noquote() << QStringLiteral("Restore failed, nothing was changed: ")
                                              + QString::fromUtf8(error.what());
        return false;
    } catch (const nlohmann::ordered_json::exception &error) {
        qCCritical(lcBackup).noquote() << QStringLiteral("Restore failed, nothing was changed: ")
                                              + QString::fromUtf8(error.what());
        return false;
    }
    qCInfo(lcBackup).noquote() << QStringLiteral("Restored backup successfully from ") + import_path;
    return true;
}

// Throws on failure and leaves the reporting to import_backup_document. The lists are references
// into the document, so it must stay alive and unchanged until the transaction ends.
void BackupManager::_restore(const json &data, const RestoreOptions &options)
{
    // The shape is checked whole before the transaction opens.
    const json &workspaces = restore_list(data, "workspaces");
    const json &folders = restore_list(data, "virtual_folders");
    const json &rules = restore_list(data, "smart_rules");
    const json &entries = restore_list(data, "virtual_folder_items");
    const json &items = restore_list(data, "desktop_items");
    // Checked here as well as in restore_settings, so that a wrong type is found before the first
    // row is written.
    if (const auto settings = data.find("user_settings");
        settings != data.end() && truthy(*settings) && !settings->is_object())
        throw ContentError("AttributeError", QStringLiteral("user_settings is not an object"));

    m_db_manager->transaction([&](Connection &conn) {
        // Starts with empty maps and sets and lives only as long as the transaction body, so no id
        // from one restore can leak into the next.
        Restore restore{conn, options, {}, {}, {}, {}};
        for (const json &entry : workspaces) {
            const std::optional<qint64> local = restore_workspace(restore, entry);
            const json id = value_or(entry, "id", nullptr);
            // Entries without a usable id are restored but not mapped. If two entries share an id,
            // the later one wins.
            if (local && !id.is_null())
                if (const std::optional<std::string> key = id_key(id))
                    restore.ws_old_to_new[*key] = *local;
        }
        // Makes sure a workspace is active after the merge: if none is marked, the one with the
        // lowest id is chosen. An existing choice is kept.
        if (!conn.query_one(QStringLiteral("SELECT id FROM workspaces WHERE is_active = 1")))
            conn.execute(QStringLiteral("UPDATE workspaces SET is_active = 1 WHERE id = (SELECT MIN(id) FROM workspaces)"));
        // Settled for all folders before the first is written, so a folder added by this restore
        // cannot be taken as the match of a later entry. The result is read by the index of the
        // entry.
        const std::vector<std::optional<qint64>> matches = match_restored_folders(
            conn, folders, [&restore](const json &entry) { return workspace_of(restore, entry); });
        for (size_t i = 0; i < folders.size(); ++i)
            restore_folder(restore, folders[i], matches[i]);
        // Only after all folders are mapped, so a child may stand before its parent in the file.
        restore_parents(restore, folders);
        for (const json &entry : rules)
            restore_rule(restore, entry);
        for (const json &entry : entries)
            restore_entry(restore, entry);
        for (const json &entry : items)
            restore_item(restore, entry);
        restore_settings(restore, data);
        // Comes last because restore_entry and restore_item fill the set. Being inside the
        // transaction, the list is stored together with the rows it speaks of, or not at all.
        store_restored_untrusted(restore);
    });
    // A backup came back whole: target sync reads every row again.
    m_db_manager->target_notes().note_everything();
}

} // namespace kestrune::core
