#pragma once

// Backups and shared workspace files. A full backup holds every workspace
// with its virtual folders, folder entries, desktop items, smart rules and
// the settings; a workspace file (".kestrune") holds chosen workspaces with
// the same rows, to be reviewed and merged into another installation.
//
// The two writers throw every failure to their caller; the readers and the
// appliers report an expected failure by their result, log one line on
// "kestrune.core.backup" and leave the database as it was. Every write runs
// in one transaction: it lands whole or not at all.
//
// Rows read from files stay JSON objects (insertion-ordered) all the way to
// the statement that stores them: what a file holds decides which defaults
// apply (a missing key) and which errors stop the work (a value of the
// wrong type), so no field is converted before a step asks for it.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace kestrune::core {

class DatabaseManager;
class WorkWatch;

// The review of one incoming workspace: new here or the same (by uuid) as
// a local one, the name it gets, and which desktop items an import would
// add, update and remove. Built by the analysis, read unchanged by the
// import dialog and the apply step.
struct WorkspaceDiff
{
    QString ws_uuid{};
    QString incoming_name{};
    QString resolved_name{};
    QString status{}; // "NEW" or "EXISTING"
    std::optional<qint64> local_ws_id{};
    nlohmann::ordered_json ws_metadata = nlohmann::ordered_json::object();
    nlohmann::ordered_json to_add = nlohmann::ordered_json::array();
    nlohmann::ordered_json to_update = nlohmann::ordered_json::array();
    nlohmann::ordered_json to_remove = nlohmann::ordered_json::array();
    nlohmann::ordered_json virtual_folders = nlohmann::ordered_json::array();
    nlohmann::ordered_json virtual_folder_items = nlohmann::ordered_json::array();
    nlohmann::ordered_json smart_rules = nlohmann::ordered_json::array();
    std::optional<QString> wallpaper_warning{};
};

// What the user ticked for one incoming workspace. A missing set means
// "the default": every addition, every update, no removal.
struct WorkspaceImportSelection
{
    bool import_workspace = true;
    std::optional<QSet<int>> add_indices{};
    std::optional<QSet<int>> update_indices{};
    std::optional<QSet<qint64>> remove_ids{};
};
// Keyed by `WorkspaceDiff::ws_uuid`; a workspace missing from the map is
// imported with the defaults.
using ImportSelections = QHash<QString, WorkspaceImportSelection>;

// How far a restored file is trusted.
struct RestoreOptions
{
    // A file picked from anywhere (not one of our saved backups): its risky
    // targets are recorded for a question before their first launch and its
    // folder entries on other machines are skipped, as an import does.
    bool from_outside = false;
};

class BackupManager
{
public:
    explicit BackupManager(std::shared_ptr<DatabaseManager> db_manager);
    DatabaseManager *db_manager() const { return m_db_manager.get(); }

    // Writes the workspaces (all when `workspace_ids` is absent) with their
    // folders, entries, rules and items. False, writing nothing, when no
    // workspace matched. Database and file errors are thrown.
    bool export_workspaces_kestrune(const QString &export_path,
                                    const std::optional<QList<qint64>> &workspace_ids = std::nullopt);
    // One diff per incoming workspace of a workspace file or a full backup;
    // nothing (logged) when the file cannot be read or its content is bad.
    // Linear in the file's size: each folder and item goes to one
    // workspace at most. With a `watch` it says how far it got and ends
    // with nothing (logging nothing) soon after a stop is asked for.
    std::optional<QList<WorkspaceDiff>> analyze_kestrune_file(const QString &import_path, WorkWatch *watch = nullptr);
    // The same for a document that was already read (on a worker); pass
    // it by move, its rows go into the diffs.
    std::optional<QList<WorkspaceDiff>> analyze_kestrune_document(nlohmann::ordered_json document,
                                                                  const QString &import_path,
                                                                  WorkWatch *watch = nullptr);
    // Writes what the selections keep, in one transaction; false (logged)
    // when it was rolled back.
    bool apply_kestrune_import(const QList<WorkspaceDiff> &diffs, const ImportSelections &selections = {});

    // Writes a full backup, creating missing folders; throws on failure.
    // False, leaving no file at `export_path`, once `stopped` says so (it
    // is asked from time to time while the rows are read, and after the
    // write).
    bool export_backup_json(const QString &export_path, const std::function<bool()> &stopped = {});
    // Checks and merges a full backup in one transaction; nothing is ever
    // deleted. False (logged) when nothing was changed.
    bool import_backup_json(const QString &import_path, const RestoreOptions &options = {});
    bool import_backup_document(const nlohmann::ordered_json &document, const QString &import_path,
                                const RestoreOptions &options = {});

    // A name whose lower-cased form is not in `taken_lower_names`.
    static QString _disambiguate_name(const QString &desired_name, const QSet<QString> &taken_lower_names);

private:
    // Takes the rows out of `document`.
    std::optional<QList<WorkspaceDiff>> _analyze_kestrune_file_unchecked(nlohmann::ordered_json &document,
                                                                         WorkWatch *watch);
    void _restore(const nlohmann::ordered_json &data, const RestoreOptions &options);

    std::shared_ptr<DatabaseManager> m_db_manager;
};

// "Kestrune Backups" in the user's documents folder (in `base_home`'s
// "Documents" when given); created when `create` is set.
QString get_backups_dir(bool create = true, const std::optional<QString> &base_home = std::nullopt);

} // namespace kestrune::core
