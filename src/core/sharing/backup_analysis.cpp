// The review of an incoming workspace file or full backup: what importing
// each of its workspaces would change here. Reads only.

#include "core/sharing/backup.h"

#include "base/textnum.h"
#include "core/sharing/backup_analysis_index.h"
#include "core/sharing/backup_json.h"
#include "core/sharing/backup_rows.h"
#include "core/sharing/backup_values.h"
#include "core/storage/database.h"
#include "core/sharing/import_file.h"
#include "core/sharing/import_risk.h"
#include "core/sharing/work_watch.h"

#include <QHash>

#include <algorithm>

#include <unordered_map>

namespace kestrune::core {

namespace {

using json = nlohmann::ordered_json;

const QString kVirtualScheme = QStringLiteral("virtual://");

// Thrown at a check when the one waiting asked the analysis to stop.
struct Stopped
{
};

// Looks at the stop request at every workspace and every thousand
// records, and says how far the analysis got.
class Checks
{
public:
    // A total of at least 1 keeps `m_total - 1` in now() from going below zero for an empty file.
    Checks(WorkWatch *watch, qint64 total)
        : m_watch(watch)
        , m_total(std::max<qint64>(total, 1))
    {
    }

    // Called once per record in each pass. The thousandth call since the last check runs now(),
    // which may throw Stopped, so callers must be ready to be left at this point.
    void record()
    {
        ++m_done;
        if (++m_since >= 1000)
            now();
    }

    void now()
    {
        // Reset by direct calls as well, so the thousand is counted from the last check, whatever
        // caused it.
        m_since = 0;
        if (!m_watch)
            return;
        if (m_watch->stopped())
            throw Stopped{};
        // Held one below the total, so that only finished() reports completion: with a total of
        // 10, ten done records are still shown as 9 of 10.
        m_watch->report(std::min(m_done, m_total - 1), m_total);
    }

    void finished()
    {
        if (m_watch)
            m_watch->report(m_total, m_total);
    }

private:
    // May be null, in which case records are counted but nothing is reported or stopped.
    WorkWatch *m_watch;
    qint64 m_total;
    qint64 m_done = 0;
    int m_since = 0;
};

// The list at `key` when it is one; entries that are not objects are
// skipped. Taken out of the document, which the analysis consumes.
std::vector<json> take_list(json &document, const char *key, bool strip, Checks &checks)
{
    std::vector<json> objects;
    const auto found = document.find(key);
    if (found == document.end() || !found->is_array())
        return objects;
    objects.reserve(found->size());
    for (json &entry : *found) {
        // Counted before the type test, because list_size counted the skipped entries in the total
        // too.
        checks.record();
        if (!entry.is_object())
            continue;
        objects.push_back(std::move(entry));
        // The fields are erased from the stored copy: `entry` was moved from in the line above and
        // holds nothing more.
        if (strip)
            for (const char *tracking : PRIVATE_TRACKING_FIELDS)
                objects.back().erase(tracking);
    }
    // Drops the emptied shells. The key stays in the document as an empty list, so the sizes must
    // be counted before this function runs.
    found->clear();
    return objects;
}

// A missing key or a value that is not a list counts as 0, matching what take_list makes of it.
qint64 list_size(const json &document, const char *key)
{
    const auto found = document.find(key);
    return found != document.end() && found->is_array() ? qint64(found->size()) : 0;
}

// The folder number behind "virtual://" in a target, when it reads.
std::optional<qint64> folder_number(const QString &target)
{
    return integer_text(remove_all(target, "virtual://"));
}

// `id` stays JSON because a file may hold something other than a number there; WorkspaceLinks
// receives it as it was read.
struct IncomingWorkspace
{
    json id;
    QString uuid;
    QString name;
};

// `row` is later moved into `to_remove` if the item stays unmatched, so it has to hold what the
// review needs to show.
struct LocalItem
{
    json row;
    QString target;      // trimmed
    QString folder_name; // for "virtual://" targets
    bool matched = false;
};

// Shared by the steps of one analysis. It refers to the connection and the checks without owning
// them, so it must not outlive the connection call it is made in.
struct Analysis
{
    Connection &conn;
    Checks &checks;
    QHash<QString, Row> local_by_uuid;
    FreeNames names;
    std::unordered_map<std::string, QString> folder_names;
    QSet<QString> given_uuids;
};

void fill_folder_name(json &item, const std::unordered_map<std::string, QString> &folder_names)
{
    const QString target = text_field(item, "target_path");
    if (!target.startsWith(kVirtualScheme) || !text_field(item, "virtual_folder_name").isEmpty())
        return;
    if (const std::optional<qint64> number = folder_number(target))
        if (const auto found = folder_names.find(id_key(*number)); found != folder_names.end())
            item["virtual_folder_name"] = found->second.toStdString();
}

// Returns the items in ascending id order, which LocalIndex relies on to pick the lowest id first.
std::vector<LocalItem> local_items_of(Connection &conn, qint64 workspace_id)
{
    std::unordered_map<std::string, QString> local_folders;
    for (const Row &row : conn.query_all(QStringLiteral("SELECT id, name FROM virtual_folders WHERE workspace_id = ?"),
                                         {workspace_id}))
        local_folders[id_key(row.value(u"id").toLongLong())] = row.value(u"name").toString();
    std::vector<LocalItem> items;
    for (const Row &row : conn.query_all(
             QStringLiteral("SELECT id, workspace_id, item_type, name, target_path, pos_x, pos_y, icon_path"
                            " FROM workspace_desktop_items WHERE workspace_id = ? ORDER BY id ASC"),
             {workspace_id})) {
        LocalItem item{json_of(row), textnum::strip(row.value(u"target_path").toString()), QString(), false};
        const QString stored = row.value(u"target_path").toString();
        if (stored.startsWith(kVirtualScheme)) {
            const std::optional<qint64> number = folder_number(stored);
            const auto found = number ? local_folders.find(id_key(*number)) : local_folders.end();
            // When the number does not read or its folder is gone, the item's own name stands in
            // for the folder name. keys_of falls back the same way, so both sides remain
            // comparable.
            item.folder_name = found != local_folders.end() ? found->second : row.value(u"name").toString();
            // Also put into the row, so that an item listed for removal shows its folder name.
            item.row["virtual_folder_name"] = item.folder_name.toStdString();
        }
        items.push_back(std::move(item));
    }
    return items;
}

struct IncomingKeys
{
    QString target;
    QString name;
    QString type;
    QString folder_name;
};

// Prepares an incoming item for LocalIndex::match and changed(). An absent type becomes "FILE", as
// it does for local items in the index; without that the name pass would miss such pairs.
IncomingKeys keys_of(const json &item)
{
    IncomingKeys keys;
    keys.target = textnum::strip(text_field(item, "target_path"));
    keys.name = textnum::strip(text_field(item, "name"));
    keys.type = textnum::strip(text_field(item, "item_type"));
    if (keys.type.isEmpty())
        keys.type = QStringLiteral("FILE");
    keys.folder_name = text_field(item, "virtual_folder_name");
    if (keys.folder_name.isEmpty())
        keys.folder_name = keys.name;
    return keys;
}

// The local items by the keys the two passes compare, each list in
// ascending id order. Matching through them gives exactly the item a scan
// in id order would: the lowest unmatched one that qualifies.
class LocalIndex
{
public:
    // Keeps a reference to `locals` and stores positions in it. The vector must not grow, shrink
    // or be reordered while the index is in use; changing `matched` is expected.
    explicit LocalIndex(std::vector<LocalItem> &locals)
        : m_locals(locals)
    {
        // Walking up from 0 leaves each list of positions in ascending order, which first_free
        // needs.
        for (int i = 0; i < int(locals.size()); ++i) {
            const LocalItem &local = locals[size_t(i)];
            const bool folder_link = local.target.startsWith(kVirtualScheme);
            (folder_link ? m_folder_targets : m_plain_targets)[text_lower(local.target)].ids.push_back(i);
            if (folder_link) {
                const QString name = local.folder_name.isEmpty() ? text_of(local.row["name"]) : local.folder_name;
                m_folders[text_lower(name)].ids.push_back(i);
            }
            QString type = text_of(local.row["item_type"]);
            if (type.isEmpty())
                type = QStringLiteral("FILE");
            // The separator keeps type and name apart: without it "AB" with "c" and "A" with "bc"
            // could share a key. The name is compared without regard to case, the type with it.
            m_names[type + QChar(0x1f) + text_lower(textnum::strip(text_of(local.row["name"])))].ids.push_back(i);
        }
    }

    // Finds a partner by target first and by type and name second. It does not mark the result:
    // the caller has to set `matched`, or the next item could get the same partner.
    LocalItem *match(const IncomingKeys &in)
    {
        int found = -1;
        if (in.target.startsWith(kVirtualScheme)) {
            found = lowest(first_free(m_folders, text_lower(in.folder_name)),
                           first_free(m_plain_targets, text_lower(in.target)));
        } else if (!in.target.isEmpty()) {
            const QString target = text_lower(in.target);
            found = lowest(first_free(m_plain_targets, target), first_free(m_folder_targets, target));
        }
        // Reached also when a target was given but matched nothing. An item that kept its type and
        // name but points elsewhere is thus reviewed as an update, not as an addition and a
        // removal.
        if (found < 0)
            found = first_free(m_names, in.type + QChar(0x1f) + text_lower(in.name));
        return found < 0 ? nullptr : &m_locals[size_t(found)];
    }

private:
    struct Bucket
    {
        std::vector<int> ids;
        size_t cursor = 0; // every id before it is matched
    };
    using Buckets = QHash<QString, Bucket>;

    int first_free(Buckets &buckets, const QString &key)
    {
        const auto found = buckets.find(key);
        if (found == buckets.end())
            return -1;
        Bucket &bucket = *found;
        // `matched` is never set back, so the cursor only moves forward and passes each position
        // once. With positions 2, 5, 9 and the first two matched, it stops at 9 and later calls
        // start there.
        while (bucket.cursor < bucket.ids.size() && m_locals[size_t(bucket.ids[bucket.cursor])].matched)
            ++bucket.cursor;
        return bucket.cursor < bucket.ids.size() ? bucket.ids[bucket.cursor] : -1;
    }

    // -1 stands for no match, so a plain minimum would prefer "none" to a real position.
    static int lowest(int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

    std::vector<LocalItem> &m_locals;
    Buckets m_plain_targets;
    Buckets m_folder_targets;
    Buckets m_folders;
    Buckets m_names;
};

bool changed(const LocalItem &local, const json &incoming, const IncomingKeys &in)
{
    // Matching ignores case but this test does not, so a rename from "notes" to "Notes" counts as
    // a change.
    if (textnum::strip(text_of(local.row["name"])) != in.name)
        return true;
    // An item without a position is compared as if it lay at 40, 40, so it differs only from a
    // local item placed elsewhere.
    if (whole_number(local.row["pos_x"]) != whole_number(value_or(incoming, "pos_x", 40))
        || whole_number(local.row["pos_y"]) != whole_number(value_or(incoming, "pos_y", 40)))
        return true;
    const QString stored = text_of(local.row["target_path"]);
    const bool both_folders = in.target.startsWith(kVirtualScheme) && stored.startsWith(kVirtualScheme);
    return !both_folders && textnum::strip(stored) != in.target;
}

// Needs `local_ws_id` to be set. Sorts the incoming items into additions and updates, drops the
// unchanged ones and lists the unmatched local items for removal.
void compare_with_local(WorkspaceDiff &diff, Analysis &analysis, json &incoming_items)
{
    std::vector<LocalItem> locals = local_items_of(analysis.conn, *diff.local_ws_id);
    LocalIndex index(locals);
    for (json &item : incoming_items) {
        analysis.checks.record();
        const IncomingKeys in = keys_of(item);
        LocalItem *local = index.match(in);
        if (!local) {
            diff.to_add.push_back(std::move(item));
            continue;
        }
        // Set before the comparison, so an unchanged item is also taken: otherwise it would end up
        // in `to_remove` below.
        local->matched = true;
        if (!changed(*local, item, in))
            continue;
        // The update is the incoming item with the local id and old values added, which lets the
        // review show both states. `in` holds its own strings and is not affected by the move.
        json update = std::move(item);
        update["local_item_id"] = local->row["id"];
        update["old_name"] = local->row["name"];
        update["old_target_path"] = local->row["target_path"];
        update["old_pos_x"] = local->row["pos_x"];
        update["old_pos_y"] = local->row["pos_y"];
        diff.to_update.push_back(std::move(update));
    }
    // Has to wait until the last incoming item was matched. Moving the rows out is fine by then,
    // as the index is not asked again.
    for (LocalItem &local : locals)
        if (!local.matched)
            diff.to_remove.push_back(std::move(local.row));
}

IncomingWorkspace incoming_of(const json &workspace)
{
    IncomingWorkspace in;
    in.id = value_or(workspace, "id", nullptr);
    const json uuid = value_or(workspace, "uuid", nullptr);
    // A null or missing uuid becomes an empty string, which diff_of replaces with a fresh uuid.
    in.uuid = uuid.is_null() ? QString() : textnum::strip(display_text(uuid));
    const json name = value_or(workspace, "name", nullptr);
    in.name = name.is_null() ? QString() : textnum::strip(display_text(name));
    if (in.name.isEmpty())
        in.name = QStringLiteral("Workspace");
    return in;
}

struct IncomingLists
{
    std::vector<json> workspaces, folders, entries, items, rules;
};

// The diff of one incoming workspace before its records come in: its
// identity, its name and whether it is new here.
WorkspaceDiff diff_of(Analysis &analysis, json &workspace, const IncomingWorkspace &in)
{
    WorkspaceDiff diff;
    diff.incoming_name = in.name;
    // The wallpaper fields have to be read before the workspace is moved into `ws_metadata` below.
    if (_is_incoming_wallpaper_missing(value_or(workspace, "wallpaper_type", "COLOR"),
                                       value_or(workspace, "wallpaper_value", "#0D0F18")))
        diff.wallpaper_warning = QStringLiteral("wallpaper not found");
    diff.ws_metadata = std::move(workspace);
    // Selections are keyed by this uuid, so it must be unique within the file. If two workspaces
    // carry the same one, the first keeps it and the second gets a fresh uuid and is then looked
    // up under that.
    diff.ws_uuid = in.uuid.isEmpty() || analysis.given_uuids.contains(in.uuid) ? new_uuid() : in.uuid;
    analysis.given_uuids.insert(diff.ws_uuid);

    const auto local = analysis.local_by_uuid.constFind(diff.ws_uuid);
    if (local == analysis.local_by_uuid.constEnd()) {
        diff.status = QStringLiteral("NEW");
        // The claimed name counts as taken for the workspaces that follow. An existing workspace
        // claims nothing and keeps its local name.
        diff.resolved_name = analysis.names.claim(in.name);
        return diff;
    }
    diff.status = QStringLiteral("EXISTING");
    diff.local_ws_id = local->value(u"id").toLongLong();
    diff.resolved_name = local->value(u"name").toString();
    return diff;
}

// Every record at most once, moved into the workspace it belongs to, in
// file order: one pass over each list whatever the number of workspaces.
// The items go to `to_add` first; an existing workspace sorts them after.
void link_records(QList<WorkspaceDiff> &diffs, const WorkspaceLinks &workspaces, IncomingLists &lists,
                  Analysis &analysis)
{
    // Only folders that found a workspace are entered here, so entries and rules of an ownerless
    // folder are dropped with it.
    FolderLinks folders;
    for (json &folder : lists.folders) {
        analysis.checks.record();
        const int owner = workspaces.owner_of(folder);
        if (owner == WorkspaceLinks::kNone)
            continue;
        // The id must be read before the folder is moved away. A folder without a usable id is
        // still kept, but no entry or rule can be linked to it.
        if (const std::optional<std::string> key = id_key(value_or(folder, "id", nullptr)))
            folders.add(*key, owner);
        diffs[owner].virtual_folders.push_back(std::move(folder));
    }
    // The member pointer names the list to fill, so entries and rules share one pass; both find
    // their workspace through their folder, not directly.
    const auto by_folder = [&](std::vector<json> &records, json WorkspaceDiff::*into) {
        for (json &record : records) {
            analysis.checks.record();
            const int owner = folders.owner_of(value_or(record, "virtual_folder_id", nullptr));
            if (owner != FolderLinks::kNone)
                (diffs[owner].*into).push_back(std::move(record));
        }
    };
    by_folder(lists.entries, &WorkspaceDiff::virtual_folder_items);
    by_folder(lists.rules, &WorkspaceDiff::smart_rules);
    for (json &item : lists.items) {
        analysis.checks.record();
        const int owner = workspaces.owner_of(item);
        if (owner == WorkspaceLinks::kNone)
            continue;
        // Done while the names of the file's own folders are at hand: later the number alone could
        // not be compared with local folders.
        fill_folder_name(item, analysis.folder_names);
        diffs[owner].to_add.push_back(std::move(item));
    }
}

// The string test has to come before get_ref, which throws for another type.
bool accepted_format(const json &document)
{
    const auto format = document.find("format");
    if (format == document.end() || !format->is_string())
        return false;
    const std::string &text = format->get_ref<const std::string &>();
    return text == WORKSPACE_FILE_FORMAT || text == BACKUP_FILE_FORMAT || text == LEGACY_BACKUP_FILE_FORMAT;
}

} // namespace

// `taken_lower_names` must hold lower-cased names. With "work" and "work (2)" taken, " Work " is
// trimmed and becomes "Work (3)"; a free name is returned without a number.
QString BackupManager::_disambiguate_name(const QString &desired_name, const QSet<QString> &taken_lower_names)
{
    QString base = textnum::strip(desired_name);
    if (base.isEmpty())
        base = QStringLiteral("Workspace");
    if (!taken_lower_names.contains(text_lower(base)))
        return base;
    for (qint64 n = 2;; ++n) {
        const QString candidate = base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
        if (!taken_lower_names.contains(text_lower(candidate)))
            return candidate;
    }
}

std::optional<QList<WorkspaceDiff>> BackupManager::analyze_kestrune_file(const QString &import_path, WorkWatch *watch)
{
    ImportRead read = read_import_file(import_path);
    if (!read.document) {
        log_import_read_failure(read, import_path, ImportFileKind::Workspace);
        return std::nullopt;
    }
    return analyze_kestrune_document(std::move(*read.document), import_path, watch);
}

std::optional<QList<WorkspaceDiff>> BackupManager::analyze_kestrune_document(json document, const QString &import_path,
                                                                             WorkWatch *watch)
{
    // An unknown format ends here with a log line, before a row is taken out of the document.
    if (!document.is_object() || !accepted_format(document)) {
        qCCritical(lcBackup).noquote() << QStringLiteral("Invalid workspace file format in ") + import_path;
        return std::nullopt;
    }
    // Only these kinds of failure become a logged empty result; an exception of another type goes
    // on to the caller.
    try {
        return _analyze_kestrune_file_unchecked(document, watch);
    } catch (const Stopped &) {
        // The one waiting has gone or given up: nothing to tell.
    } catch (const DatabaseError &error) {
        qCCritical(lcBackup).noquote() << QStringLiteral("Invalid workspace file ") + import_path + QStringLiteral(": ")
                                              + error_kind_name(error) + QStringLiteral(": ") + error.message();
    } catch (const ContentError &error) {
        qCCritical(lcBackup).noquote() << QStringLiteral("Invalid workspace file ") + import_path + QStringLiteral(": ")
                                              + error_kind_name(error) + QStringLiteral(": ")
                                              + QString::fromUtf8(error.what());
    } catch (const nlohmann::ordered_json::exception &error) {
        qCCritical(lcBackup).noquote() << QStringLiteral("Invalid workspace file ") + import_path + QStringLiteral(": ")
                                              + error_kind_name(error) + QStringLiteral(": ")
                                              + QString::fromUtf8(error.what());
    }
    // A stop and bad content both end here. The caller sees the same empty result and has to ask
    // its watch which it was.
    return std::nullopt;
}

std::optional<QList<WorkspaceDiff>> BackupManager::_analyze_kestrune_file_unchecked(json &document, WorkWatch *watch)
{
    // Each record is taken out of the document and then moved into its
    // workspace; an existing workspace's items are compared once more.
    qint64 records = 0;
    // Counted first because take_list empties the lists.
    for (const char *key : {"workspaces", "virtual_folders", "virtual_folder_items", "desktop_items", "smart_rules"})
        records += list_size(document, key);
    // One workspace, two folders and three items make 2 * 6 + 3 = 15 steps. Items of new
    // workspaces skip the third pass, so the count may stay short until finished() closes it.
    Checks checks(watch, 2 * records + list_size(document, "desktop_items"));
    checks.now();
    IncomingLists lists;
    // The lists are taken out before the database connection is asked for, so it is not held
    // during this pass. Workspaces and rules keep their fields; the other three lists lose the
    // tracking fields.
    lists.workspaces = take_list(document, "workspaces", false, checks);
    lists.folders = take_list(document, "virtual_folders", true, checks);
    lists.entries = take_list(document, "virtual_folder_items", true, checks);
    lists.items = take_list(document, "desktop_items", true, checks);
    lists.rules = take_list(document, "smart_rules", false, checks);

    return m_db_manager->connection([&](Connection &conn) {
        Analysis analysis{conn, checks, {}, {}, {}, {}};
        for (const Row &row : conn.query_all(QStringLiteral(
                 "SELECT id, uuid, name, description, icon, color, wallpaper_type, wallpaper_value FROM workspaces"))) {
            const QString uuid = row.value(u"uuid").toString();
            // A local workspace without a uuid cannot be recognised in a file, but its name is
            // still taken below so that no new workspace gets it.
            if (!uuid.isEmpty())
                analysis.local_by_uuid.insert(uuid, row);
            analysis.names.take(row.value(u"name").toString());
        }
        // Has to run before link_records moves the folders away. If two folders share an id, the
        // later name wins.
        for (const json &folder : lists.folders)
            if (const std::optional<std::string> key = id_key(value_or(folder, "id", nullptr))) {
                const json name = value_or(folder, "name", nullptr);
                analysis.folder_names[*key] = name.is_null() ? QString() : display_text(name);
            }
        QList<WorkspaceDiff> diffs;
        diffs.reserve(qsizetype(lists.workspaces.size()));
        WorkspaceLinks links;
        for (json &workspace : lists.workspaces) {
            checks.record();
            checks.now();
            const IncomingWorkspace in = incoming_of(workspace);
            // The size before push_back is the position this diff is about to get. The link uses
            // the uuid as the file has it, not the one diff_of may replace it with, because the
            // file's records refer to the former.
            links.add(int(diffs.size()), in.uuid, in.id);
            diffs.push_back(diff_of(analysis, workspace, in));
        }
        if (!diffs.isEmpty())
            link_records(diffs, links, lists, analysis);
        // A loop of its own, since the items of a workspace are complete only after link_records
        // has gone through the whole file.
        for (WorkspaceDiff &diff : diffs) {
            checks.now();
            if (diff.local_ws_id) {
                // Empties `to_add` while handing its items over; compare_with_local then puts back
                // only those without a local partner.
                json incoming = std::exchange(diff.to_add, json::array());
                compare_with_local(diff, analysis, incoming);
            }
        }
        checks.finished();
        return std::optional<QList<WorkspaceDiff>>(std::move(diffs));
    });
}

} // namespace kestrune::core
