// What the database tracks and where: the tracked rows that target sync
// reconciles and watches, the missing ones that can be relinked, the
// missing counts shown on folder icons, the write-back of tracking data and
// the places one target is used.
//
// Every query reads whole result sets before it tests anything on disk, so
// a slow disk never holds a statement open; nothing here is cached.

#include "core/engine/engine.h"

#include "core/storage/database.h"
#include "core/engine/fingerprint.h"
#include "base/textnum.h"
#include "core/engine/tracked_path_match.h"
#include "platform/path_rules.h"
#include "platform/paths.h"
#include "base/profile.h"
#include "platform/windows.h"
#include "core/storage/row_values.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <stdexcept>

#include <sys/stat.h>

namespace kestrune::core {

using rowvalues::optionalInteger;
using rowvalues::optionalText;
using rowvalues::textOrEmpty;

namespace {

namespace paths = platform::paths;
namespace path_rules = platform::path_rules;

const QString kDesktopTable = QStringLiteral("workspace_desktop_items");
const QString kIndexedTable = QStringLiteral("indexed_files");

QVariant bindable(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant bindable(const std::optional<QString> &value)
{
    // An engaged empty text must bind as '' and never as NULL.
    return value ? QVariant(value->isNull() ? QStringLiteral("") : *value) : QVariant();
}

// The entry kind of an indexed row as the tracking callers see it.
QString itemTypeOfExtension(const QString &extension)
{
    const QString kind = textnum::lower(extension);
    if (kind == QLatin1String("folder"))
        return QStringLiteral("FOLDER");
    if (kind == QLatin1String("url"))
        return QStringLiteral("LINK");
    return QStringLiteral("FILE");
}

QString upperTypeOrFile(const QString &itemType)
{
    return itemType.isEmpty() ? QStringLiteral("FILE") : itemType.toUpper();
}

QString lastComponent(const QString &path)
{
    return path_rules::final_component(path, platform::current_profile());
}

// The folder that holds `path`, as text; the root stays the root.
QString parentText(const QString &path)
{
    const platform::PlatformProfile profile = platform::current_profile();
    qsizetype end = path.size();
    while (end > 1 && path_rules::is_separator(path.at(end - 1), profile))
        --end;
    qsizetype cut = end - 1;
    while (cut >= 0 && !path_rules::is_separator(path.at(cut), profile))
        --cut;
    if (cut < 0)
        return QStringLiteral(".");
    qsizetype keep = cut;
    while (keep > 0 && path_rules::is_separator(path.at(keep - 1), profile))
        --keep;
    QString parent = path.left(keep);
    if (parent.isEmpty() || (parent.size() == 2 && parent.at(1) == u':'))
        parent = path.left(keep + 1); // "/" or "C:\"
    return parent;
}

// The size of a regular file at `path`; nothing for anything else or when
// the file system cannot say.
std::optional<qint64> regularFileSize(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return qint64(info.st_size);
}

bool isWatchable(const QString &type, const QString &target)
{
    if (type == QLatin1String("APP"))
        return false;
    if (!paths::is_local_fs_target(type, target))
        return false;
    if (paths::is_uninstalled_program_target(type, target))
        return false;
    try {
        if (paths::is_program_folder_path(parentText(target)) || paths::is_program_folder_path(target))
            return false;
    } catch (...) {
        return false;
    }
    return !platform::windows::is_removable_or_network_drive(target);
}

TrackedItemEntry desktopEntry(const Row &row, const QHash<qint64, QString> &workspaceNames)
{
    TrackedItemEntry entry;
    entry.table = kDesktopTable;
    entry.id = row.value(u"id").toLongLong();
    entry.workspace_id = row.value(u"workspace_id").toLongLong();
    entry.workspace_name = workspaceNames.value(entry.workspace_id, QStringLiteral(""));
    entry.item_type = textOrEmpty(row.value(u"item_type"));
    entry.name = textOrEmpty(row.value(u"name"));
    entry.target_path = textOrEmpty(row.value(u"target_path"));
    entry.item_uuid = textOrEmpty(row.value(u"item_uuid"));
    entry.vol_serial = optionalInteger(row.value(u"vol_serial"));
    entry.file_index = optionalInteger(row.value(u"file_index"));
    entry.dna = optionalText(row.value(u"dna"));
    entry.source_lnk_path = optionalText(row.value(u"source_lnk_path"));
    entry.missing_silenced_path = optionalText(row.value(u"missing_silenced_path"));
    entry.size_bytes = 0;
    return entry;
}

TrackedItemEntry linkedFileEntry(const Row &row, const QHash<qint64, QString> &workspaceNames)
{
    TrackedItemEntry entry;
    entry.table = kIndexedTable;
    entry.id = row.value(u"file_id").toLongLong();
    entry.workspace_id = row.value(u"workspace_id").toLongLong();
    entry.workspace_name = workspaceNames.value(entry.workspace_id, QStringLiteral(""));
    entry.item_type = itemTypeOfExtension(textOrEmpty(row.value(u"extension")));
    entry.target_path = textOrEmpty(row.value(u"original_path"));
    entry.name = textOrEmpty(row.value(u"filename"));
    if (entry.name.isEmpty())
        entry.name = lastComponent(entry.target_path);
    entry.item_uuid = textOrEmpty(row.value(u"item_uuid"));
    entry.vol_serial = optionalInteger(row.value(u"vol_serial"));
    entry.file_index = optionalInteger(row.value(u"file_index"));
    entry.dna = optionalText(row.value(u"dna"));
    entry.source_lnk_path = std::nullopt;
    entry.missing_silenced_path = optionalText(row.value(u"missing_silenced_path"));
    entry.size_bytes = row.value(u"size_bytes").toLongLong();
    return entry;
}

QHash<qint64, QString> readWorkspaceNames(Connection &conn)
{
    QHash<qint64, QString> names;
    for (const Row &row : conn.query_all(QStringLiteral("SELECT id, name FROM workspaces")))
        names.insert(row.value(u"id").toLongLong(), textOrEmpty(row.value(u"name")));
    return names;
}

// One entry per linked file, however many folders link it: the first link
// row makes the entry, every row adds its folder.
void appendLinkedEntries(QList<TrackedItemEntry> &entries, const QList<Row> &linkRows,
                         const QHash<qint64, QString> &workspaceNames)
{
    QHash<qint64, qsizetype> entryOfFile;
    for (const Row &row : linkRows) {
        const qint64 fileId = row.value(u"file_id").toLongLong();
        auto found = entryOfFile.constFind(fileId);
        if (found == entryOfFile.cend()) {
            found = entryOfFile.insert(fileId, entries.size());
            entries.append(linkedFileEntry(row, workspaceNames));
        }
        TrackedItemEntry &entry = entries[*found];
        entry.virtual_folder_ids.append(row.value(u"folder_id").toLongLong());
        const QString folderName = textOrEmpty(row.value(u"folder_name"));
        if (!folderName.isEmpty() && !entry.virtual_folder_names.contains(folderName))
            entry.virtual_folder_names.append(folderName);
    }
}

// Names kept once each, compared lower-cased, spelled as first met.
class FirstSpellings
{
public:
    void add(const QString &name, QStringList &into)
    {
        if (name.isEmpty())
            return;
        const QString folded = textnum::lower(name);
        if (m_seen.contains(folded))
            return;
        m_seen.insert(folded);
        into.append(name);
    }

private:
    QSet<QString> m_seen;
};

// A test, for SQL, that leaves out the stored fingerprints in `column` that
// cannot score the offer threshold against a candidate with `keys`. A record without a backslash holds
// no escape, so each of its texts appears in it as written: one whose name
// is text shows `"name":"` and then that name, and a folder's hash shows
// as written too. Records with an escape, or whose name is no plain text
// (or written with spaces), stay in for the full test.
QString mayReachOfferSql(const QString &column, const OfferKeys &keys, QVariantList &params)
{
    QString test = QStringLiteral("(%1 IS NOT NULL AND (instr(%1, '\\') > 0 OR instr(%1, '\"name\":\"') = 0 "
                                  "OR instr(%1, ?) > 0")
                       .arg(column);
    params.append(keys.name);
    if (!keys.children_hash.isEmpty()) {
        test += QStringLiteral(" OR instr(%1, ?) > 0").arg(column);
        params.append(keys.children_hash);
    }
    return test + QStringLiteral("))");
}

// Which tracked rows a read takes: all of them, those with a fingerprint,
// or those whose fingerprint may reach the offer threshold against `keys`.
struct TrackedRows
{
    bool fingerprinted = false;
    std::optional<OfferKeys> keys{};
};

// The test of one read on the fingerprint `column`, " AND "-ready; empty
// for a read of every row. Rows without a fingerprint are found through
// the partial index on them: a workspace imported from another machine
// holds thousands, and an offer is looked for on every new file.
QString trackedRowsTest(const TrackedRows &rows, const QString &column, QVariantList &params)
{
    if (rows.keys)
        return mayReachOfferSql(column, *rows.keys, params);
    if (rows.fingerprinted)
        return column + QStringLiteral(" IS NOT NULL");
    return QString();
}

// Every desktop item (ascending id), then every active indexed entry linked
// into a folder (in the order of its first link), of those `rows` asks for.
QList<TrackedItemEntry> readTrackedItems(Connection &conn, const TrackedRows &rows)
{
    const QHash<qint64, QString> workspaceNames = readWorkspaceNames(conn);
    QList<TrackedItemEntry> entries;

    QVariantList desktopParams;
    const QString desktopFilter = trackedRowsTest(rows, QStringLiteral("dna"), desktopParams);
    const QString desktopTest = desktopFilter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + desktopFilter;
    const QList<Row> desktopRows = conn.query_all(
        QStringLiteral("SELECT id, workspace_id, item_type, name, target_path, item_uuid, vol_serial, file_index, dna, "
                       "source_lnk_path, missing_silenced_path FROM workspace_desktop_items")
            + desktopTest + QStringLiteral(" ORDER BY id"),
        desktopParams);
    entries.reserve(desktopRows.size());
    for (const Row &row : desktopRows)
        entries.append(desktopEntry(row, workspaceNames));

    // Links in the order they were made, so a file linked into folders of
    // several workspaces belongs to the workspace of its oldest link. The
    // test is on the file, so a file keeps all its links or none.
    QVariantList linkParams;
    const QString linkFilter = trackedRowsTest(rows, QStringLiteral("f.dna"), linkParams);
    const QString linkTest = linkFilter.isEmpty() ? QString() : QStringLiteral(" AND ") + linkFilter;
    const QList<Row> linkRows = conn.query_all(
        QStringLiteral("SELECT f.id AS file_id, vf.id AS folder_id, vf.name AS folder_name, vf.workspace_id AS workspace_id, "
                       "f.original_path, f.filename, f.extension, f.size_bytes, f.item_uuid, f.vol_serial, f.file_index, "
                       "f.dna, f.missing_silenced_path "
                       "FROM virtual_folder_items vfi "
                       "JOIN virtual_folders vf ON vf.id = vfi.virtual_folder_id "
                       "JOIN indexed_files f ON f.id = vfi.file_id "
                       "WHERE f.status = 'ACTIVE'")
            + linkTest + QStringLiteral(" ORDER BY vfi.rowid"),
        linkParams);
    appendLinkedEntries(entries, linkRows, workspaceNames);
    return entries;
}

QList<MissingTrackedItem> missingWithDna(const QList<TrackedItemEntry> &entries)
{
    QList<MissingTrackedItem> missing;
    for (const TrackedItemEntry &entry : entries) {
        // The fingerprint first: items without one cost no disk access.
        const std::optional<DnaRecord> dna = parse_dna(entry.dna);
        if (!dna || dna->empty())
            continue;
        const QString type = entry.item_type.isEmpty() ? QStringLiteral("FILE") : entry.item_type;
        if (paths::is_local_target_missing(type, entry.target_path))
            missing.append(MissingTrackedItem{.entry = entry, .dna_dict = *dna});
    }
    return missing;
}

} // namespace

QList<TrackedItemEntry> VirtualEngine::get_all_tracked_items() const
{
    return m_db->connection([](Connection &conn) { return readTrackedItems(conn, TrackedRows{}); });
}

QList<TrackedItemEntry> VirtualEngine::get_tracked_items_at(const QStringList &spellings) const
{
    if (spellings.isEmpty())
        return {};
    const TrackedPathMatch match;
    // One "= ?" per spelling, each answered by the path index of its table.
    QStringList desktopTests;
    QStringList linkTests;
    QVariantList params;
    for (const QString &spelling : spellings) {
        desktopTests.append(QStringLiteral("target_path ") + match.sql_equals());
        linkTests.append(QStringLiteral("f.original_path ") + match.sql_equals());
        params.append(spelling);
    }
    return m_db->connection([&](Connection &conn) {
        const QHash<qint64, QString> workspaceNames = readWorkspaceNames(conn);
        QList<TrackedItemEntry> entries;
        const QList<Row> desktopRows = conn.query_all(
            QStringLiteral("SELECT id, workspace_id, item_type, name, target_path, item_uuid, vol_serial, file_index, "
                           "dna, source_lnk_path, missing_silenced_path FROM workspace_desktop_items WHERE ")
                + desktopTests.join(QStringLiteral(" OR ")) + QStringLiteral(" ORDER BY id"),
            params);
        for (const Row &row : desktopRows)
            entries.append(desktopEntry(row, workspaceNames));

        const QList<Row> linkRows = conn.query_all(
            QStringLiteral("SELECT f.id AS file_id, vf.id AS folder_id, vf.name AS folder_name, "
                           "vf.workspace_id AS workspace_id, f.original_path, f.filename, f.extension, f.size_bytes, "
                           "f.item_uuid, f.vol_serial, f.file_index, f.dna, f.missing_silenced_path "
                           "FROM indexed_files f "
                           "JOIN virtual_folder_items vfi ON vfi.file_id = f.id "
                           "JOIN virtual_folders vf ON vf.id = vfi.virtual_folder_id "
                           "WHERE f.status = 'ACTIVE' AND (")
                + linkTests.join(QStringLiteral(" OR ")) + QStringLiteral(") ORDER BY vfi.rowid"),
            params);
        appendLinkedEntries(entries, linkRows, workspaceNames);
        return entries;
    });
}

namespace {

QString watchKey(const QString &target, platform::PlatformProfile profile)
{
    return path_rules::apply_case_rule(path_rules::normalise(target, profile), profile);
}

// The watchable targets of `entries`, the first entry of each wins; only
// those whose key is in `keys` when it is given.
QList<WatchableTarget> watchableOf(const QList<TrackedItemEntry> &entries, const QSet<QString> *keys = nullptr)
{
    const platform::PlatformProfile profile = platform::current_profile();
    QSet<QString> seen;
    QList<WatchableTarget> targets;
    for (const TrackedItemEntry &entry : entries) {
        const QString target = textnum::strip(entry.target_path);
        const QString type = upperTypeOrFile(entry.item_type);
        if (!isWatchable(type, target))
            continue;
        const QString key = watchKey(target, profile);
        if (seen.contains(key) || (keys && !keys->contains(key)))
            continue;
        qint64 size = entry.size_bytes;
        if (size <= 0)
            size = regularFileSize(target).value_or(size);
        seen.insert(key);
        targets.append(WatchableTarget{.item_type = type, .target_path = target, .size_bytes = size});
    }
    return targets;
}

// The stored spellings a look-up of `path` tries: as given and in its
// normal form, each with and without a trailing separator (and, under
// windows, with "/" for "\").
QStringList storedSpellingsOf(const QString &path, platform::PlatformProfile profile)
{
    const QChar separator = path_rules::preferred_separator(profile);
    QStringList forms{path, path_rules::normalise(path, profile)};
    if (profile == platform::PlatformProfile::windows)
        forms.append(QString(forms.constLast()).replace(u'\\', u'/'));
    QStringList spellings;
    for (const QString &form : std::as_const(forms)) {
        spellings.append(form);
        if (!form.endsWith(u'/') && !form.endsWith(u'\\'))
            spellings.append(form + separator);
    }
    spellings.removeDuplicates();
    return spellings;
}

// Paths per look-up: each brings a few spellings, all bound parameters.
constexpr qsizetype kPathsPerLookup = 250;

} // namespace

QList<WatchableTarget> VirtualEngine::get_watchable_local_targets() const
{
    return watchableOf(get_all_tracked_items());
}

QList<WatchableTarget> VirtualEngine::get_watchable_local_targets_at(const QStringList &target_paths) const
{
    const platform::PlatformProfile profile = platform::current_profile();
    // Every spelling of one key goes into the same look-up, so the entry
    // that wins is the one a read of every row would meet first.
    QStringList order;
    QHash<QString, QStringList> spellingsOfKey;
    for (const QString &given : target_paths) {
        const QString path = textnum::strip(given);
        if (path.isEmpty())
            continue;
        const QString key = watchKey(path, profile);
        auto found = spellingsOfKey.find(key);
        if (found == spellingsOfKey.end()) {
            order.append(key);
            found = spellingsOfKey.insert(key, {});
        }
        *found += storedSpellingsOf(path, profile);
    }
    QList<WatchableTarget> targets;
    for (qsizetype first = 0; first < order.size(); first += kPathsPerLookup) {
        QSet<QString> keys;
        QStringList spellings;
        for (const QString &key : order.mid(first, kPathsPerLookup)) {
            keys.insert(key);
            spellings += spellingsOfKey.value(key);
        }
        spellings.removeDuplicates();
        targets += watchableOf(get_tracked_items_at(spellings), &keys);
    }
    return targets;
}

QSet<QString> VirtualEngine::get_all_watched_local_targets() const
{
    return m_db->connection([](Connection &conn) {
        QSet<QString> targets;
        for (const Row &row : conn.query_all(
                 QStringLiteral("SELECT item_type, target_path FROM workspace_desktop_items"))) {
            const QString target = textOrEmpty(row.value(u"target_path"));
            if (paths::is_local_fs_target(textOrEmpty(row.value(u"item_type")), target))
                targets.insert(target);
        }
        for (const Row &row : conn.query_all(QStringLiteral(
                 "SELECT DISTINCT f.original_path FROM indexed_files f "
                 "JOIN virtual_folder_items vfi ON vfi.file_id = f.id WHERE f.status = 'ACTIVE'"))) {
            const QString target = textOrEmpty(row.value(u"original_path"));
            if (paths::is_local_fs_target(QStringLiteral("FILE"), target))
                targets.insert(target);
        }
        return targets;
    });
}

QList<MissingTrackedItem> VirtualEngine::get_missing_items_with_dna() const
{
    // Only rows with a fingerprint can be offered; the others are never read.
    return missingWithDna(
        m_db->connection([](Connection &conn) { return readTrackedItems(conn, TrackedRows{.fingerprinted = true}); }));
}

QList<MissingTrackedItem> VirtualEngine::get_missing_items_with_dna(const DnaRecord &candidate) const
{
    const std::optional<OfferKeys> keys = offer_keys(candidate);
    return missingWithDna(m_db->connection([&keys](Connection &conn) {
        return readTrackedItems(conn, TrackedRows{.fingerprinted = true, .keys = keys});
    }));
}

QMap<qint64, qint64> VirtualEngine::get_virtual_folder_missing_counts(qint64 workspace_id) const
{
    return missing_counts_of(workspace_id, std::nullopt);
}

QMap<qint64, qint64> VirtualEngine::get_virtual_folder_missing_counts(qint64 workspace_id,
                                                                     const QSet<qint64> &folder_ids) const
{
    if (folder_ids.isEmpty())
        return {};
    return missing_counts_of(workspace_id, folder_ids);
}

QMap<qint64, qint64> VirtualEngine::missing_counts_of(qint64 workspace_id,
                                                      const std::optional<QSet<qint64>> &folder_ids) const
{
    return m_db->connection([&](Connection &conn) {
        // From the workspace's folders to their entries: with the status
        // test free to use its index, SQLite went through every active file
        // of every workspace first and looked for its folders after.
        const QList<Row> rows = conn.query_all(
            QStringLiteral("SELECT vfi.virtual_folder_id AS folder_id, f.original_path, f.extension "
                           "FROM virtual_folder_items vfi "
                           "JOIN virtual_folders vf ON vf.id = vfi.virtual_folder_id "
                           "JOIN indexed_files f ON f.id = vfi.file_id "
                           "WHERE vf.workspace_id = ? AND +f.status = 'ACTIVE'"),
            {workspace_id});
        QMap<qint64, qint64> counts;
        for (const Row &row : rows) {
            const qint64 folder_id = row.value(u"folder_id").toLongLong();
            // Each test may touch the disk: only for the folders asked about.
            if (folder_ids && !folder_ids->contains(folder_id))
                continue;
            const QString extension = textnum::lower(textOrEmpty(row.value(u"extension")));
            if (extension == QLatin1String("url"))
                continue;
            const QString type = extension == QLatin1String("folder") ? QStringLiteral("FOLDER")
                                                                      : QStringLiteral("FILE");
            if (paths::is_target_missing(type, textOrEmpty(row.value(u"original_path"))))
                ++counts[folder_id];
        }
        return counts;
    });
}

namespace {

// The table name reaches a statement only as one of these constants, never
// as the caller's text.
const QString &trackingTable(const QString &table)
{
    static const std::array<QString, 2> kTrackingTables{kDesktopTable, kIndexedTable};
    const auto known = std::find(kTrackingTables.begin(), kTrackingTables.end(), table);
    if (known == kTrackingTables.end())
        throw std::invalid_argument(QStringLiteral("Unsupported table: %1").arg(table).toStdString());
    return *known;
}

QString trackingUpdateSql(const QString &known_table)
{
    return QStringLiteral("UPDATE %1 SET vol_serial = COALESCE(?, vol_serial), "
                          "file_index = COALESCE(?, file_index), dna = COALESCE(?, dna), "
                          "item_uuid = COALESCE(NULLIF(?, ''), item_uuid) WHERE id = ?")
        .arg(known_table);
}

} // namespace

void VirtualEngine::update_item_tracking_metadata(qint64 item_id, std::optional<qint64> vol_serial,
                                                  std::optional<qint64> file_index,
                                                  const std::optional<QString> &dna_json,
                                                  const std::optional<QString> &item_uuid,
                                                  const QString &table) const
{
    const QString sql = trackingUpdateSql(trackingTable(table));
    m_db->transaction([&](Connection &conn) {
        conn.execute(sql, {bindable(vol_serial), bindable(file_index), bindable(dna_json), bindable(item_uuid),
                           item_id});
    });
}

void VirtualEngine::update_items_tracking_metadata(const QList<TrackingFill> &fills) const
{
    // Rows of one table keep their order, so a row filled twice ends as
    // the calls one by one would leave it.
    QList<QVariantList> desktopRows;
    QList<QVariantList> indexedRows;
    for (const TrackingFill &fill : fills) {
        QList<QVariantList> &rows = trackingTable(fill.table) == kDesktopTable ? desktopRows : indexedRows;
        rows.append({bindable(fill.vol_serial), bindable(fill.file_index), bindable(fill.dna), QVariant(), fill.id});
    }
    if (desktopRows.isEmpty() && indexedRows.isEmpty())
        return;
    m_db->transaction([&](Connection &conn) {
        conn.execute_many(trackingUpdateSql(kDesktopTable), desktopRows);
        conn.execute_many(trackingUpdateSql(kIndexedTable), indexedRows);
    });
}

void VirtualEngine::refresh_item_dna(const QString &target_path) const
{
    const QString path = textnum::strip(target_path);
    if (!paths::is_local_fs_target(QStringLiteral("FILE"), path))
        return;
    if (!QFileInfo::exists(path))
        return;
    const std::optional<QString> dna = serialize_dna(compute_dna(path));
    if (!dna || dna->isEmpty())
        return;

    const TrackedPathMatch match;
    m_db->transaction([&](Connection &conn) {
        conn.execute(QStringLiteral("UPDATE workspace_desktop_items SET dna = ? WHERE target_path ")
                         + match.sql_equals(),
                     {*dna, path});
        conn.execute(QStringLiteral("UPDATE indexed_files SET dna = ? WHERE original_path ") + match.sql_equals(),
                     {*dna, path});
    });
}

namespace {

// The places of one target, read on `conn` with the workspace names read
// once for the block.
ItemLocations locationsOf(Connection &conn, const QHash<qint64, QString> &names, const QString &target_path)
{
    const QString path = textnum::strip(target_path);
    const TrackedPathMatch match;

    ItemLocations locations;
    locations.primary_name = lastComponent(path);
    FirstSpellings workspaceNames;
    FirstSpellings folderNames;

    const QList<Row> desktopRows = conn.query_all(
        QStringLiteral("SELECT id, workspace_id, item_type, name, missing_silenced_path "
                       "FROM workspace_desktop_items WHERE target_path ")
            + match.sql_equals() + QStringLiteral(" ORDER BY id"),
        {path});
    for (const Row &row : desktopRows) {
        locations.desktop_item_ids.append(row.value(u"id").toLongLong());
        workspaceNames.add(names.value(row.value(u"workspace_id").toLongLong()), locations.workspaces);
        const QString name = textOrEmpty(row.value(u"name"));
        if (!name.isEmpty())
            locations.primary_name = name;
        const QString type = textOrEmpty(row.value(u"item_type"));
        if (!type.isEmpty())
            locations.item_type = type;
        if (match.same_path(textOrEmpty(row.value(u"missing_silenced_path")), path))
            locations.silenced = true;
    }

    const QList<Row> linkRows = conn.query_all(
        QStringLiteral("SELECT f.id AS file_id, f.filename, f.missing_silenced_path, vf.name AS folder_name "
                       "FROM indexed_files f "
                       "JOIN virtual_folder_items vfi ON vfi.file_id = f.id "
                       "JOIN virtual_folders vf ON vf.id = vfi.virtual_folder_id "
                       "WHERE f.status = 'ACTIVE' AND f.original_path ")
            + match.sql_equals() + QStringLiteral(" ORDER BY vfi.rowid"),
        {path});
    for (const Row &row : linkRows) {
        const qint64 fileId = row.value(u"file_id").toLongLong();
        if (!locations.file_ids.contains(fileId))
            locations.file_ids.append(fileId);
        folderNames.add(textOrEmpty(row.value(u"folder_name")), locations.virtual_folders);
        const QString filename = textOrEmpty(row.value(u"filename"));
        if (!filename.isEmpty() && locations.desktop_item_ids.isEmpty())
            locations.primary_name = filename;
        if (match.same_path(textOrEmpty(row.value(u"missing_silenced_path")), path))
            locations.silenced = true;
    }

    if (locations.primary_name.isEmpty())
        locations.primary_name = lastComponent(path);
    return locations;
}

} // namespace

ItemLocations VirtualEngine::get_item_locations(const QString &target_path) const
{
    return m_db->connection(
        [&](Connection &conn) { return locationsOf(conn, readWorkspaceNames(conn), target_path); });
}

QList<ItemLocations> VirtualEngine::get_items_locations(const QStringList &target_paths) const
{
    if (target_paths.isEmpty())
        return {};
    return m_db->connection([&](Connection &conn) {
        const QHash<qint64, QString> names = readWorkspaceNames(conn);
        QList<ItemLocations> all;
        all.reserve(target_paths.size());
        for (const QString &path : target_paths)
            all.append(locationsOf(conn, names, path));
        return all;
    });
}

} // namespace kestrune::core
