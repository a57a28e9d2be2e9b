// Writing full backups and workspace files.

#include "core/backup.h"

#include "core/backup_json.h"
#include "core/database.h"
#include "platform/native/xdg_folders.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace kestrune::core {

namespace {

using json = nlohmann::ordered_json;

// Both exports select this list, and workspace_json reads the values back under these column
// names, so the two must change together. The id is also what items_of and the filter by chosen
// ids work with.
const QString kWorkspaceColumns = QStringLiteral(
    "id, uuid, name, description, icon, color, display_order, wallpaper_type, wallpaper_value");

// The desktop items of the listed workspace rows, each naming its workspace.
json items_of(Connection &conn, const QList<Row> &workspaces)
{
    // Starting from an array rather than a null value makes a document without items carry an
    // empty list.
    json items = json::array();
    for (const Row &workspace : workspaces) {
        // One query per workspace keeps the items grouped in the order of the workspaces, and by
        // id within each. An item row knows its workspace only by id, so the uuid and name are
        // handed over from the workspace row.
        const QList<Row> rows = conn.query_all(
            QStringLiteral("SELECT id, workspace_id, item_type, name, target_path, pos_x, pos_y, icon_path"
                           " FROM workspace_desktop_items WHERE workspace_id = ? ORDER BY id"),
            {workspace.value(u"id")});
        for (const Row &row : rows)
            items.push_back(item_json(row, workspace.value(u"uuid").toString(), workspace.value(u"name").toString()));
    }
    return items;
}

json workspaces_of(const QList<Row> &rows)
{
    json list = json::array();
    for (const Row &row : rows)
        list.push_back(workspace_json(row));
    return list;
}

json document_head(const char *format)
{
    // The ordered JSON type keeps keys in the order they are added, so these three stand at the
    // top of the file and the lists follow. The import decides by "format" whether it takes a file
    // at all.
    json document = json::object();
    document["format"] = format;
    document["version"] = 1;
    document["created_at"] = text_json(backup_timestamp());
    return document;
}

} // namespace

BackupManager::BackupManager(std::shared_ptr<DatabaseManager> db_manager)
    : m_db_manager(std::move(db_manager))
{
}

bool BackupManager::export_workspaces_kestrune(const QString &export_path, const QList<qint64> &workspace_ids)
{
    try {
        json document = document_head(WORKSPACE_FILE_FORMAT);
        // The lambda's result comes back through connection(), which lets the emptiness check
        // happen before anything is written.
        const bool any = m_db_manager->connection([&](Connection &conn) {
            QList<Row> chosen;
            // Filtering the ordered query, instead of looking up each id, gives display order and
            // drops repeats: for ids 7, 3, 7 where 3 is displayed before 7, the file holds 3 and
            // then 7. An id that matches no row is passed over.
            for (const Row &row : conn.query_all(
                     QStringLiteral("SELECT %1 FROM workspaces ORDER BY display_order").arg(kWorkspaceColumns)))
                if (workspace_ids.contains(row.value(u"id").toLongLong()))
                    chosen << row;
            document["workspaces"] = workspaces_of(chosen);
            document["desktop_items"] = items_of(conn, chosen);
            return !chosen.isEmpty();
        });
        // Leaving here keeps an existing file at export_path as it was when nothing was chosen.
        if (!any) {
            qCWarning(lcBackup) << "No workspace to export among" << workspace_ids;
            return false;
        }
        return write_json_file(export_path, document);
    } catch (const std::exception &error) {
        qCWarning(lcBackup).noquote() << QStringLiteral("Workspace export failed: ") + QString::fromUtf8(error.what());
        return false;
    }
}

bool BackupManager::export_backup_json(const QString &export_path)
{
    try {
        json document = document_head(BACKUP_FILE_FORMAT);
        m_db_manager->connection([&](Connection &conn) {
            // Unlike the workspace export, an empty result is no failure here: the backup is then
            // written with empty lists and whatever settings there are.
            const QList<Row> workspaces = conn.query_all(
                QStringLiteral("SELECT %1 FROM workspaces ORDER BY display_order").arg(kWorkspaceColumns));
            document["workspaces"] = workspaces_of(workspaces);
            document["desktop_items"] = items_of(conn, workspaces);
            json settings = json::object();
            // Values go out as text whatever their column holds, because the restore stores string
            // values only and skips the others.
            for (const Row &row : conn.query_all(QStringLiteral("SELECT key, value FROM user_settings ORDER BY key")))
                settings[row.value(u"key").toString().toStdString()] = text_json(row.value(u"value").toString());
            document["user_settings"] = settings;
        });
        // mkpath also succeeds when the folder already exists, so false means that it really could
        // not be made.
        if (!QDir().mkpath(QFileInfo(export_path).absolutePath())) {
            qCWarning(lcBackup).noquote() << QStringLiteral("Cannot create the folder of ") + export_path;
            return false;
        }
        return write_json_file(export_path, document);
    } catch (const std::exception &error) {
        qCWarning(lcBackup).noquote() << QStringLiteral("Backup export failed: ") + QString::fromUtf8(error.what());
        return false;
    }
}

QString get_backups_dir(bool create, const std::optional<QString> &base_home)
{
    // The folder is chosen in three steps: a given base_home wins, then the documents folder the
    // desktop reports, then "Documents" under the home folder. For base_home "/tmp/u" the result
    // is "/tmp/u/Documents/Kestrune Backups".
    const QString documents = base_home ? *base_home + QStringLiteral("/Documents")
                                        : platform::xdg::known_user_folder(QStringLiteral("documents"))
                                              .value_or(QDir::homePath() + QStringLiteral("/Documents"));
    const QString folder = documents + QStringLiteral("/Kestrune Backups");
    // With create unset this function makes nothing on disk. The path is returned in either case
    // and does not tell whether the folder exists.
    if (create)
        QDir().mkpath(folder);
    return folder;
}

} // namespace kestrune::core
