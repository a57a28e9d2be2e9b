// Writing full backups and workspace files.

#include "core/sharing/backup.h"

#include "base/atomic_file.h"
#include "core/sharing/backup_json.h"
#include "core/sharing/backup_values.h"
#include "core/storage/database.h"
#include "platform/linux/xdg_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace kestrune::core {

namespace {

using json = nlohmann::ordered_json;

// The column names become the keys of the JSON rows, so renaming or dropping one changes the file
// format. The export code itself reads `id`, `uuid` and `name` back from these rows.
const QString kWorkspaceColumns = QStringLiteral(
    "id, uuid, name, description, icon, color, display_order, wallpaper_type, wallpaper_value");
// `workspace_id` has to stay in this list and in the item list: both exports use it to add the
// name of the owning workspace.
const QString kFolderColumns = QStringLiteral(
    "id, workspace_id, parent_id, name, folder_type, icon, color, display_order, is_expanded, fence_width,"
    " fence_height");
const QString kItemColumns = QStringLiteral(
    "id, workspace_id, item_type, name, target_path, pos_x, pos_y, icon_path");
const QString kRuleColumns = QStringLiteral("id, virtual_folder_id, field, operator, value, is_enabled");

// One "?" per id; the ids themselves are always bound.
QString placeholders_for(qsizetype count)
{
    QStringList marks;
    marks.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// Keeps the order and length of `ids`, so the values line up with the marks from
// placeholders_for(ids.size()).
QVariantList bound(const QList<qint64> &ids)
{
    QVariantList values;
    values.reserve(ids.size());
    for (qint64 id : ids)
        values << id;
    return values;
}

// A workspace row as a file holds it: an empty uuid gets a fresh one, for
// this file alone.
json workspace_object(const Row &row)
{
    json workspace = json_of(row);
    const QString uuid = row.value(u"uuid").toString();
    // The fresh uuid goes into the JSON only. The database row keeps its empty one, so a second
    // export of the same workspace carries a different uuid.
    if (uuid.isEmpty())
        workspace["uuid"] = new_uuid().toStdString();
    return workspace;
}

// Starts the five lists empty, so a table without rows still appears as `[]`. The JSON type keeps
// insertion order, which puts format, version and time at the head of the file.
json document_head(const char *format)
{
    json document = json::object();
    document["format"] = format;
    document["version"] = 1;
    document["created_at"] = iso_local_now().toStdString();
    for (const char *list : {"workspaces", "virtual_folders", "virtual_folder_items", "desktop_items", "smart_rules"})
        document[list] = json::array();
    return document;
}

// Creates missing ancestors as well; a folder that already exists counts as success.
void make_parent_folder(const QString &path)
{
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        throw std::runtime_error(("Cannot create the folder " + parent).toStdString());
}

// What link_workspace copies onto folders and items, kept by the database id of the workspace.
struct ExportedWorkspace
{
    std::string uuid;
    std::string name;
};

// The desktop item's link to a folder of the same file, when it has one.
void add_folder_link(json &item, const QString &target, const std::unordered_map<qint64, std::string> &folders)
{
    if (!target.startsWith(QLatin1String("virtual://")))
        return;
    if (const std::optional<qint64> number = integer_text(remove_all(target, "virtual://")))
        if (const auto found = folders.find(*number); found != folders.end())
            item["virtual_folder_name"] = found->second;
}

} // namespace

BackupManager::BackupManager(std::shared_ptr<DatabaseManager> db_manager)
    : m_db_manager(std::move(db_manager))
{
}

// Collects the rows in dependent order inside one connection call: workspaces give the ids for
// folders, folders give the ids and names for entries, rules and item links. The file is written
// only after the reading is over.
bool BackupManager::export_workspaces_kestrune(const QString &export_path,
                                               const std::optional<QList<qint64>> &workspace_ids)
{
    make_parent_folder(export_path);
    json document = document_head(WORKSPACE_FILE_FORMAT);
    // An absent list means every workspace, an empty one means none. Leaving here also keeps an
    // empty "IN ()" out of the query below.
    if (workspace_ids && workspace_ids->isEmpty())
        return false;
    // The return type is spelled out because the lambda returns a plain 0 in one place and a
    // qsizetype in the other.
    const qsizetype written = m_db_manager->connection([&](Connection &conn) -> qsizetype {
        const QList<Row> rows =
            workspace_ids ? conn.query_all(QStringLiteral("SELECT %1 FROM workspaces WHERE id IN (%2) ORDER BY display_order")
                                               .arg(kWorkspaceColumns, placeholders_for(workspace_ids->size())),
                                           bound(*workspace_ids))
                          : conn.query_all(QStringLiteral("SELECT %1 FROM workspaces ORDER BY display_order")
                                               .arg(kWorkspaceColumns));
        if (rows.isEmpty())
            return 0;
        // Filled from the rows found, not from the request, so an unknown id in `workspace_ids`
        // has no part in the later queries.
        QList<qint64> ids;
        std::unordered_map<qint64, ExportedWorkspace> taken;
        for (const Row &row : rows) {
            json workspace = workspace_object(row);
            const qint64 id = row.value(u"id").toLongLong();
            ids << id;
            // The uuid is read from the JSON, not from the row, because workspace_object may just
            // have made it. This has to come before the object is moved into the document.
            taken[id] = {workspace["uuid"].get<std::string>(), row.value(u"name").toString().toStdString()};
            document["workspaces"].push_back(std::move(workspace));
        }
        // Ids differ between databases, so folders and items also carry the uuid and name of their
        // workspace. An id that is not in `taken` gives two empty strings.
        const auto link_workspace = [&taken](json &object) {
            const auto found = taken.find(object["workspace_id"].get<qint64>());
            object["workspace_uuid"] = found != taken.end() ? found->second.uuid : std::string();
            object["workspace_name"] = found != taken.end() ? found->second.name : std::string();
        };
        const QString in_ids = placeholders_for(ids.size());
        QList<qint64> folder_ids;
        std::unordered_map<qint64, std::string> folder_names;
        for (const Row &row : conn.query_all(QStringLiteral("SELECT %1 FROM virtual_folders WHERE workspace_id IN (%2)"
                                                            " ORDER BY display_order, id")
                                                 .arg(kFolderColumns, in_ids),
                                             bound(ids))) {
            json folder = json_of(row);
            link_workspace(folder);
            const qint64 id = row.value(u"id").toLongLong();
            folder_ids << id;
            // Has to be complete before the entries, rules and desktop items below look up folder
            // names in it.
            folder_names[id] = row.value(u"name").toString().toStdString();
            document["virtual_folders"].push_back(std::move(folder));
        }
        // Without folders there are no entries or rules to ask for, and the id list would be
        // empty. Desktop items are read either way.
        if (!folder_ids.isEmpty()) {
            const QString in_folders = placeholders_for(folder_ids.size());
            // The inner join leaves out entries whose indexed file has no row. Path and file name
            // are exported instead of `file_id`, which means something in this database only.
            for (const Row &row : conn.query_all(
                     QStringLiteral("SELECT vfi.virtual_folder_id, vfi.manual_order, f.original_path, f.filename"
                                    " FROM virtual_folder_items vfi JOIN indexed_files f ON f.id = vfi.file_id"
                                    " WHERE vfi.virtual_folder_id IN (%1)")
                         .arg(in_folders),
                     bound(folder_ids))) {
                json entry = json_of(row);
                // The query is limited to `folder_ids`, and each of those has a name in the map,
                // so this lookup adds no empty entry.
                entry["virtual_folder_name"] = folder_names[row.value(u"virtual_folder_id").toLongLong()];
                document["virtual_folder_items"].push_back(std::move(entry));
            }
            for (const Row &row : conn.query_all(
                     QStringLiteral("SELECT %1 FROM smart_rules WHERE virtual_folder_id IN (%2)").arg(kRuleColumns, in_folders),
                     bound(folder_ids))) {
                json rule = json_of(row);
                rule["virtual_folder_name"] = folder_names[row.value(u"virtual_folder_id").toLongLong()];
                document["smart_rules"].push_back(std::move(rule));
            }
        }
        for (const Row &row : conn.query_all(
                 QStringLiteral("SELECT %1 FROM workspace_desktop_items WHERE workspace_id IN (%2) ORDER BY id")
                     .arg(kItemColumns, in_ids),
                 bound(ids))) {
            json item = json_of(row);
            link_workspace(item);
            // Comes after the folder loop on purpose: a link is named only when its folder was
            // read into `folder_names`.
            add_folder_link(item, row.value(u"target_path").toString(), folder_names);
            document["desktop_items"].push_back(std::move(item));
        }
        return rows.size();
    });
    // Zero means that no row matched the chosen ids, or that there are no workspaces; either way
    // no file is written.
    if (written == 0)
        return false;
    write_json_file(export_path, document);
    qCInfo(lcBackup).noquote() << QStringLiteral("Exported %1 workspace(s) to ").arg(written) + export_path;
    return true;
}

// Reads the tables into one document, turns it into text and writes that. A stop returns false,
// while a failure is thrown, so the caller can tell them apart.
bool BackupManager::export_backup_json(const QString &export_path, const std::function<bool()> &stopped)
{
    // Asked between the tables and every thousand rows: a stop ends the
    // reading within a moment.
    qsizetype rows_read = 0;
    // The counter runs on across the tables and the callback is asked at rows 1000, 2000 and so
    // on: after 600 folders it is first asked at the 400th folder entry. The order of the tests
    // matters, since without a callback nothing is counted or called.
    const auto stop_now = [&] { return stopped && ++rows_read % 1000 == 0 && stopped(); };
    const auto stop_between = [&] { return stopped && stopped(); };
    make_parent_folder(export_path);
    json document = document_head(BACKUP_FILE_FORMAT);
    document["user_settings"] = json::object();
    const bool whole = m_db_manager->connection([&](Connection &conn) {
        std::unordered_map<qint64, std::string> names;
        for (const Row &row : conn.query_all(QStringLiteral("SELECT %1 FROM workspaces").arg(kWorkspaceColumns))) {
            names[row.value(u"id").toLongLong()] = row.value(u"name").toString().toStdString();
            document["workspaces"].push_back(workspace_object(row));
        }
        // A row whose workspace is not in `names` gets an empty name and is still exported.
        const auto name_of = [&names](const Row &row) {
            const auto found = names.find(row.value(u"workspace_id").toLongLong());
            return found != names.end() ? found->second : std::string();
        };
        if (stop_between())
            return false;
        for (const Row &row : conn.query_all(QStringLiteral("SELECT %1 FROM virtual_folders").arg(kFolderColumns))) {
            if (stop_now())
                return false;
            json folder = json_of(row);
            folder["workspace_name"] = name_of(row);
            document["virtual_folders"].push_back(std::move(folder));
        }
        if (stop_between())
            return false;
        // Unlike the workspace export, entries and rules carry just the folder id here, without a
        // folder name.
        for (const Row &row : conn.query_all(
                 QStringLiteral("SELECT vfi.virtual_folder_id, vfi.manual_order, f.original_path, f.filename"
                                " FROM virtual_folder_items vfi JOIN indexed_files f ON f.id = vfi.file_id"))) {
            if (stop_now())
                return false;
            document["virtual_folder_items"].push_back(json_of(row));
        }
        if (stop_between())
            return false;
        for (const Row &row : conn.query_all(QStringLiteral("SELECT %1 FROM workspace_desktop_items").arg(kItemColumns))) {
            if (stop_now())
                return false;
            json item = json_of(row);
            item["workspace_name"] = name_of(row);
            document["desktop_items"].push_back(std::move(item));
        }
        if (stop_between())
            return false;
        for (const Row &row : conn.query_all(QStringLiteral("SELECT %1 FROM smart_rules").arg(kRuleColumns)))
            document["smart_rules"].push_back(json_of(row));
        // Settings become one object keyed by setting name, not a list of rows like the other
        // tables.
        for (const Row &row : conn.query_all(QStringLiteral("SELECT key, value FROM user_settings")))
            document["user_settings"][row.value(u"key").toString().toStdString()] = json_of(row.value(u"value"));
        return true;
    });
    // `whole` is false when a stop ended the reading early; the partly filled document is then
    // dropped before it reaches the disk.
    if (!whole || stop_between())
        return false;
    const QByteArray text = QByteArray::fromStdString(json_file_text(document));
    // The text now holds everything, so the JSON tree is released before the write instead of
    // staying in memory beside it.
    document = json();
    if (stop_between())
        return false;
    QString error;
    if (!write_file_atomically(export_path, text, &error))
        throw std::runtime_error(("Cannot write " + export_path + ": " + error).toStdString());
    // A stop that came while the file was written takes it away again: a
    // stopped backup leaves no file, whole or not.
    if (stop_between()) {
        QFile::remove(export_path);
        return false;
    }
    qCInfo(lcBackup).noquote() << QStringLiteral("Exported backup successfully to ") + export_path;
    return true;
}

QString get_backups_dir(bool create, const std::optional<QString> &base_home)
{
    // A given `base_home` bypasses the desktop's folder settings: "/tmp/h" leads to
    // "/tmp/h/Documents/Kestrune Backups". Otherwise the configured documents folder is used, or
    // "Documents" in the home folder when none is known.
    const QString documents = base_home ? *base_home + QStringLiteral("/Documents")
                                        : platform::xdg::known_user_folder(QStringLiteral("documents"))
                                              .value_or(QDir::homePath() + QStringLiteral("/Documents"));
    const QString folder = documents + QStringLiteral("/Kestrune Backups");
    // With `create` unset the path is returned whether or not the folder exists.
    if (create && !QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create the folder " + folder).toStdString());
    return folder;
}

} // namespace kestrune::core
