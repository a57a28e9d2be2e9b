#pragma once

// Backups and shared workspace files. A full backup holds every workspace,
// its desktop items and the settings; a workspace file (".kestrune") holds
// chosen workspaces with their desktop items, to be reviewed and merged
// into another installation. Files are JSON, written to a temporary name
// and renamed into place. Every operation reports failure by its result
// and logs why; nothing is thrown to the caller.
//
// Carried so far: workspaces and their desktop items (and the settings in
// a full backup). Virtual folders, their entries and smart rules are not
// written or read yet.

#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>

namespace kestrune::core {

class DatabaseManager;

// One desktop item as a file carries it.
struct IncomingItem
{
    QString item_type = QStringLiteral("FILE");
    QString name = QStringLiteral("Item");
    QString target_path{};
    qint64 pos_x = 40;
    qint64 pos_y = 40;
    std::optional<QString> icon_path{};
};

// The analysis of one incoming workspace: whether it is new here or the
// same (by uuid) as a local one, the name it would get, and the items that
// the local workspace lacks.
struct WorkspaceDiff
{
    QString ws_uuid{};
    QString incoming_name{};
    QString resolved_name{};
    QString status{}; // "NEW" or "EXISTING"
    std::optional<qint64> local_ws_id{};
    QString description{};
    QString icon = QStringLiteral("workspace_default");
    QString color = QStringLiteral("#4A90E2");
    QString wallpaper_type = QStringLiteral("COLOR");
    QString wallpaper_value = QStringLiteral("#0D0F18");
    QList<IncomingItem> to_add{};
};

// The user's choice for one incoming workspace; absent from the map means
// everything of it.
struct WorkspaceImportSelection
{
    bool import_workspace = true;
    // Indices into `to_add`; nothing means all.
    std::optional<QList<int>> add_indices{};
};
using ImportSelections = QHash<QString, WorkspaceImportSelection>;

class BackupManager
{
public:
    explicit BackupManager(std::shared_ptr<DatabaseManager> db_manager);
    DatabaseManager *db_manager() const { return m_db_manager.get(); }

    // Writes the given workspaces (in display order) with their desktop
    // items; false when none of the ids is a workspace or writing failed.
    bool export_workspaces_kestrune(const QString &export_path, const QList<qint64> &workspace_ids);
    // One diff per incoming workspace of a workspace file or a full backup;
    // nothing when the file cannot be read or is of another kind.
    std::optional<QList<WorkspaceDiff>> analyze_kestrune_file(const QString &import_path);
    // The same for a document read_import_file gave (on a worker); `source`
    // names it in the log.
    std::optional<QList<WorkspaceDiff>> analyze_kestrune_document(const nlohmann::ordered_json &document,
                                                                  const QString &source);
    // Adds what the selections keep, in one transaction: all or nothing.
    bool apply_kestrune_import(const QList<WorkspaceDiff> &diffs, const ImportSelections &selections);

    // Writes a full backup, creating missing folders.
    bool export_backup_json(const QString &export_path);
    // Restores a full backup in one transaction: its workspaces replace the
    // local ones of the same uuid (items included) or are added, its
    // settings are stored; workspaces it does not name stay.
    bool import_backup_json(const QString &import_path);
    bool import_backup_document(const nlohmann::ordered_json &document, const QString &source);

private:
    std::shared_ptr<DatabaseManager> m_db_manager;
};

// "Kestrune Backups" in the user's documents folder (in `base_home`'s
// "Documents" when given); created when `create` is set.
QString get_backups_dir(bool create = true, const std::optional<QString> &base_home = std::nullopt);

} // namespace kestrune::core
