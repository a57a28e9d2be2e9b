// Reading workspace files and full backups: the review's analysis, the
// merge of what the user kept, and the restore.

#include "core/backup.h"

#include "core/backup_json.h"
#include "core/database.h"
#include "base/netpath.h"
#include "base/uuid_text.h"

#include <QRegularExpression>
#include <QSet>

namespace kestrune::core {

namespace {

using json = nlohmann::ordered_json;

// insert_item binds its values by position, so the column order here and the list there must stay
// in step.
const QString kInsertItemSql = QStringLiteral(
    "INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path, pos_x, pos_y, icon_path,"
    " item_uuid) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
// A new workspace is never the active one and goes to the end: with a highest display_order of 4,
// two inserts in one transaction get 5 and 6. COALESCE covers the empty table, where MAX is NULL,
// and gives 1. Inserting in file order thus keeps the order of the file.
const QString kInsertWorkspaceSql = QStringLiteral(
    "INSERT INTO workspaces (uuid, name, description, icon, color, wallpaper_type, wallpaper_value, is_active,"
    " display_order) VALUES (?, ?, ?, ?, ?, ?, ?, 0, (SELECT COALESCE(MAX(display_order), 0) + 1 FROM workspaces))");

// A colour from a file is kept only in the one form the program writes.
QString safe_color(const QString &color)
{
    // Static, so the pattern is compiled once. A name such as "red" or a short form such as "#FFF"
    // does not match and becomes the default colour.
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    return hex.match(color).hasMatch() ? color : QStringLiteral("#4A90E2");
}

// The file's workspaces and items; nothing unless the format is one of
// `formats` and the workspaces form a list.
struct FileContent
{
    // The three members are copies, so they do not depend on the document they came from. Their
    // kinds are settled by content_of: two arrays and an object, though what the arrays contain is
    // still unchecked.
    json workspaces;
    json items;
    json settings;
};

std::optional<FileContent> content_of(const json &document, const QString &source, const QStringList &formats)
{
    // json_text gives an empty text for a missing or non-text format, and also when the document
    // is no object at all, so such files are refused by the check below.
    const QString format = json_text(document, "format");
    if (!formats.contains(format)) {
        qCWarning(lcBackup).noquote() << QStringLiteral("Not a Kestrune file (format \"%1\"): ").arg(format) + source;
        return std::nullopt;
    }
    const auto workspaces = document.find("workspaces");
    if (workspaces == document.end() || !workspaces->is_array()) {
        qCWarning(lcBackup).noquote() << QStringLiteral("No workspace list in ") + source;
        return std::nullopt;
    }
    // Only the workspace list is required. Settings or items that are missing or of the wrong kind
    // count as empty, and the file is still accepted.
    FileContent content{*workspaces, json::array(), json::object()};
    if (const auto settings = document.find("user_settings"); settings != document.end() && settings->is_object())
        content.settings = *settings;
    if (const auto items = document.find("desktop_items"); items != document.end() && items->is_array())
        content.items = *items;
    return content;
}

const QStringList &workspace_file_formats()
{
    // The analysis accepts full backups too, so single workspaces can be merged out of one.
    static const QStringList formats{QString::fromLatin1(WORKSPACE_FILE_FORMAT), QString::fromLatin1(BACKUP_FILE_FORMAT),
                                     QString::fromLatin1(LEGACY_BACKUP_FILE_FORMAT)};
    return formats;
}

const QStringList &backup_file_formats()
{
    // A plain workspace file is refused for a restore, which deletes the items of a matching local
    // workspace; such a file can only be merged.
    static const QStringList formats{QString::fromLatin1(BACKUP_FILE_FORMAT),
                                     QString::fromLatin1(LEGACY_BACKUP_FILE_FORMAT)};
    return formats;
}

// The items the file gives the workspace (by its uuid, else by its id);
// unknown kinds and network targets are left out.
QList<IncomingItem> items_for(const json &items, const json &workspace)
{
    const QString uuid = json_text(workspace, "uuid");
    // The fallbacks here and below differ on purpose of the comparison: a workspace without an id
    // gives -1 and an item without a workspace_id gives -2, so two missing values never count as a
    // match.
    const qint64 id = json_integer(workspace, "id", -1);
    QList<IncomingItem> found;
    for (const json &object : items) {
        if (!object.is_object())
            continue;
        const bool mine = uuid.isEmpty() ? json_integer(object, "workspace_id", -2) == id
                                         : json_text(object, "workspace_uuid") == uuid;
        // An entry of another workspace and an entry that item_from_json refuses both end up as
        // nothing here and are dropped without failing the file.
        std::optional<IncomingItem> item = mine ? item_from_json(object) : std::nullopt;
        if (item && !is_network_path(item->target_path))
            found << *item;
    }
    return found;
}

QString disambiguated(const QString &base, QSet<QString> &taken)
{
    // Names are compared without regard to case, so `taken` must hold lower-case names. With
    // "work" and "work (2)" taken, "Work" becomes "Work (3)".
    const QString stem = base.trimmed().isEmpty() ? QStringLiteral("Workspace") : base.trimmed();
    QString name = stem;
    for (int n = 2; taken.contains(name.toLower()); ++n)
        name = QStringLiteral("%1 (%2)").arg(stem).arg(n);
    // Recording the result makes the next incoming workspace avoid it as well.
    taken.insert(name.toLower());
    return name;
}

bool already_there(Connection &conn, qint64 workspace_id, const IncomingItem &item)
{
    // Position and icon are left out of the comparison, so an item the user has moved or given
    // another icon still counts as present. A different name or target makes it another item.
    return conn
        .query_one(QStringLiteral("SELECT id FROM workspace_desktop_items WHERE workspace_id = ? AND item_type = ?"
                                  " AND name = ? AND target_path = ?"),
                   {workspace_id, item.item_type, item.name, item.target_path})
        .has_value();
}

WorkspaceDiff diff_of(Connection &conn, const json &workspace, const json &items, QSet<QString> &taken)
{
    WorkspaceDiff diff;
    diff.ws_uuid = json_text(workspace, "uuid");
    // A uuid that is missing or not canonical is replaced, so the lookup below finds no local
    // workspace and the diff becomes NEW. The uuid is also the key of the user's selections; as it
    // is drawn anew at each analysis, selections fit only the diffs they were made for.
    if (!is_canonical_uuid(diff.ws_uuid))
        diff.ws_uuid = new_uuid();
    diff.incoming_name = json_text(workspace, "name").trimmed();
    if (diff.incoming_name.isEmpty())
        diff.incoming_name = QStringLiteral("Workspace");
    diff.description = json_text(workspace, "description");
    // The current values of `diff`, set by its initialisers, serve as fallbacks, so a missing key
    // leaves the default in place.
    diff.icon = json_text(workspace, "icon", diff.icon);
    diff.color = safe_color(json_text(workspace, "color", diff.color));
    diff.wallpaper_type = json_text(workspace, "wallpaper_type", diff.wallpaper_type);
    diff.wallpaper_value = json_text(workspace, "wallpaper_value", diff.wallpaper_value);
    // Items are looked up by the uuid written in the file, not by diff.ws_uuid, so they are still
    // found when that one has just been replaced.
    const QList<IncomingItem> incoming = items_for(items, workspace);
    const std::optional<Row> local =
        conn.query_one(QStringLiteral("SELECT id, name FROM workspaces WHERE uuid = ?"), {diff.ws_uuid});
    if (!local) {
        diff.status = QStringLiteral("NEW");
        diff.resolved_name = disambiguated(diff.incoming_name, taken);
        diff.to_add = incoming;
        return diff;
    }
    // An existing workspace keeps its local name. The description, colours and wallpaper read
    // above stay in the diff, but apply_kestrune_import adds only items to such a workspace.
    diff.status = QStringLiteral("EXISTING");
    diff.local_ws_id = local->value(u"id").toLongLong();
    diff.resolved_name = local->value(u"name").toString();
    for (const IncomingItem &item : incoming)
        if (!already_there(conn, *diff.local_ws_id, item))
            diff.to_add << item;
    return diff;
}

void insert_item(Connection &conn, qint64 workspace_id, const IncomingItem &item)
{
    // Each inserted item gets a uuid of its own, also when the same file is imported twice. A
    // missing icon is bound as an invalid QVariant, which stores NULL and not an empty text.
    conn.execute(kInsertItemSql, {workspace_id, item.item_type, item.name, item.target_path, item.pos_x, item.pos_y,
                                  item.icon_path ? QVariant(*item.icon_path) : QVariant(), new_uuid()});
}

bool uuid_in_use(Connection &conn, const QString &uuid)
{
    return conn.query_one(QStringLiteral("SELECT id FROM workspaces WHERE uuid = ?"), {uuid}).has_value();
}

qint64 insert_workspace(Connection &conn, const WorkspaceDiff &diff, const QString &name)
{
    // The check is made at insert time because the analysis may be outdated by then. Two NEW diffs
    // with one uuid are such a case: the first insert takes it and the second workspace gets a
    // fresh one.
    const QString uuid = is_canonical_uuid(diff.ws_uuid) && !uuid_in_use(conn, diff.ws_uuid) ? diff.ws_uuid : new_uuid();
    conn.execute(kInsertWorkspaceSql, {uuid, name, diff.description, diff.icon, diff.color, diff.wallpaper_type,
                                       diff.wallpaper_value});
    // This must directly follow the insert on the same connection, since any later insert would
    // change the value.
    return conn.last_insert_rowid();
}

// Restores one workspace of a backup: same uuid replaced, else added.
void restore_workspace(Connection &conn, const json &workspace, const json &items)
{
    // diff_of is used here only for the fields and the local id. The empty set and the empty item
    // list switch off its renaming and its comparison of items, neither of which a restore wants.
    QSet<QString> none;
    WorkspaceDiff diff = diff_of(conn, workspace, json::array(), none);
    // The name in the file wins. diff.resolved_name would be the local name for a workspace that
    // exists here, and the restore would not bring the saved one back.
    const QString name = json_text(workspace, "name").trimmed().isEmpty() ? diff.incoming_name
                                                                         : json_text(workspace, "name").trimmed();
    qint64 id = 0;
    if (diff.local_ws_id) {
        id = *diff.local_ws_id;
        // The row is updated in place, so it keeps its id, its display order and its active state.
        conn.execute(QStringLiteral("UPDATE workspaces SET name = ?, description = ?, icon = ?, color = ?,"
                                    " wallpaper_type = ?, wallpaper_value = ?, updated_at = CURRENT_TIMESTAMP"
                                    " WHERE id = ?"),
                     {name, diff.description, diff.icon, diff.color, diff.wallpaper_type, diff.wallpaper_value, id});
        // The old items must go before the loop below adds the saved ones; the other way round, it
        // would delete those too.
        conn.execute(QStringLiteral("DELETE FROM workspace_desktop_items WHERE workspace_id = ?"), {id});
    } else {
        id = insert_workspace(conn, diff, name);
    }
    for (const IncomingItem &item : items_for(items, workspace))
        insert_item(conn, id, item);
}

} // namespace

std::optional<QList<WorkspaceDiff>> BackupManager::analyze_kestrune_file(const QString &import_path)
{
    const std::optional<json> document = read_json_file(import_path);
    if (!document)
        return std::nullopt;
    return analyze_kestrune_document(*document, import_path);
}

std::optional<QList<WorkspaceDiff>> BackupManager::analyze_kestrune_document(const json &document, const QString &source)
{
    try {
        const std::optional<FileContent> content = content_of(document, source, workspace_file_formats());
        if (!content)
            return std::nullopt;
        return m_db_manager->connection([&](Connection &conn) {
            // The set starts with all local names and is passed on from one workspace to the next.
            // With a local "Work" and two new workspaces called "work", the diffs propose "work
            // (2)" and "work (3)".
            QSet<QString> taken;
            for (const Row &row : conn.query_all(QStringLiteral("SELECT name FROM workspaces")))
                taken.insert(row.value(u"name").toString().toLower());
            QList<WorkspaceDiff> diffs;
            // Entries that are no objects are skipped, so a position in the result need not be the
            // position in the file.
            for (const json &workspace : content->workspaces)
                if (workspace.is_object())
                    diffs << diff_of(conn, workspace, content->items, taken);
            return diffs;
        });
    } catch (const std::exception &error) {
        qCWarning(lcBackup).noquote() << QStringLiteral("Cannot analyse ") + source + QStringLiteral(": ")
                                             + QString::fromUtf8(error.what());
        return std::nullopt;
    }
}

bool BackupManager::apply_kestrune_import(const QList<WorkspaceDiff> &diffs, const ImportSelections &selections)
{
    try {
        // An exception from any insert leaves the lambda and undoes the whole import, including
        // workspaces already handled.
        m_db_manager->transaction([&](Connection &conn) {
            for (const WorkspaceDiff &diff : diffs) {
                // For a uuid that is not in the map, value() returns a default selection: import
                // the workspace, with no index list.
                const WorkspaceImportSelection selection = selections.value(diff.ws_uuid);
                if (!selection.import_workspace)
                    continue;
                const qint64 target = diff.status == QStringLiteral("EXISTING") && diff.local_ws_id
                                          ? *diff.local_ws_id
                                          : insert_workspace(conn, diff, diff.resolved_name);
                // A missing list and an empty one differ: missing takes every item, while empty
                // adds a new workspace without items, or changes nothing in an existing one.
                QList<int> indices = selection.add_indices.value_or(QList<int>());
                if (!selection.add_indices)
                    for (int i = 0; i < diff.to_add.size(); ++i)
                        indices << i;
                for (int index : indices)
                    if (index >= 0 && index < diff.to_add.size())
                        insert_item(conn, target, diff.to_add.at(index));
            }
        });
        return true;
    } catch (const std::exception &error) {
        qCWarning(lcBackup).noquote() << QStringLiteral("Workspace import failed: ") + QString::fromUtf8(error.what());
        return false;
    }
}

bool BackupManager::import_backup_json(const QString &import_path)
{
    const std::optional<json> document = read_json_file(import_path);
    // An unreadable file ends here, before the database is touched.
    return document && import_backup_document(*document, import_path);
}

bool BackupManager::import_backup_document(const json &document, const QString &source)
{
    try {
        const std::optional<FileContent> content = content_of(document, source, backup_file_formats());
        if (!content)
            return false;
        // Workspaces and settings share one transaction, so a failing setting also takes back the
        // workspaces restored before it.
        m_db_manager->transaction([&](Connection &conn) {
            // Each step sees the rows of the earlier ones, so when two entries carry the same
            // uuid, the later one replaces the first.
            for (const json &workspace : content->workspaces)
                if (workspace.is_object())
                    restore_workspace(conn, workspace, content->items);
            // Settings are merged by key: those in the file overwrite, local ones it does not name
            // stay. A value that is no string is skipped.
            for (const auto &[key, value] : content->settings.items())
                if (value.is_string())
                    conn.execute(QStringLiteral("INSERT OR REPLACE INTO user_settings (key, value) VALUES (?, ?)"),
                                 {QString::fromStdString(key), QString::fromStdString(value.get<std::string>())});
        });
        return true;
    } catch (const std::exception &error) {
        qCWarning(lcBackup).noquote() << QStringLiteral("Restore failed: ") + QString::fromUtf8(error.what());
        return false;
    }
}

} // namespace kestrune::core
