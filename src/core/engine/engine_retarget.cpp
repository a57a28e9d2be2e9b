// Following a moved or renamed file or folder: everything that pointed at
// the old path, or lies under it, points at the new one afterwards, in one
// write block.
//
// How stored paths are matched follows the profile. macOS and Windows file
// systems ignore letter case, so there a whole path matches with SQLite's
// NOCASE and a path under a folder by lower-casing both sides; Linux file
// systems do not, so there two paths match only as spelled (otherwise a
// rename of "Report.txt" would drag its sibling "report.txt" along). Under
// Windows the folder prefix also uses "\" and both sides are compared with
// "/" read as "\", because the watcher reports Windows paths with
// backslashes and items inside a moved folder must follow.

#include "core/engine/engine.h"

#include "core/storage/database.h"
#include "base/textnum.h"
#include "platform/linux/file_identity.h"
#include "platform/path_rules.h"
#include "base/profile.h"
#include "core/storage/row_values.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <system_error>

namespace kestrune::core {

using rowvalues::textOrEmpty;

namespace {

using platform::PlatformProfile;
namespace path_rules = platform::path_rules;

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// File-system questions answer false when they cannot be answered.
bool isExistingFolder(const QString &path)
{
    std::error_code error;
    return std::filesystem::is_directory(fsPath(path), error) && !error;
}

bool isExistingRegularFile(const QString &path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(fsPath(path), error) && !error;
}

// How stored paths are compared under the profile of this call.
class PathMatch
{
public:
    explicit PathMatch(PlatformProfile profile)
        : m_windows(profile == PlatformProfile::windows)
        , m_ignoreCase(platform::paths_case_insensitive(profile))
    {
    }

    // The comparison of a whole stored path with a bound parameter.
    QString equals() const
    {
        return m_ignoreCase ? QStringLiteral("= ? COLLATE NOCASE") : QStringLiteral("= ?");
    }

    QChar separator() const { return m_windows ? u'\\' : u'/'; }

    // The path without any trailing separators, followed by one separator.
    QString folderPrefix(const QString &path) const
    {
        qsizetype end = path.size();
        while (end > 0 && (path.at(end - 1) == u'/' || path.at(end - 1) == u'\\'))
            --end;
        return path.left(end) + separator();
    }

    // The form in which a stored path and a folder prefix are compared.
    QString key(const QString &path) const
    {
        if (!m_ignoreCase)
            return path;
        QString folded = textnum::lower(path);
        if (m_windows)
            folded.replace(u'/', u'\\');
        return folded;
    }

    // A GLOB pattern that every stored path whose key starts with
    // `prefix_key` matches, so that only likely rows leave the database;
    // the exact test is still made on each of them.
    //
    // SQLite cannot compare keys in full (its case folding, where it has
    // any, is not this one, and a stored text it cannot read as UTF-8 would
    // not compare as it does here), so the pattern spells out only the head
    // of the key up to its first character outside ASCII and lets anything
    // follow. In that head one stored character stands for one key
    // character, as long as nothing but ASCII letters lower-cases to ASCII:
    // "İ" does to "i" and the Kelvin sign to "k", so where case is ignored
    // those two letters match any one character, other letters match in
    // either case, and under Windows either separator matches any one.
    QString nestedPattern(const QString &prefix_key) const
    {
        QString pattern;
        const qsizetype head = headLength(prefix_key);
        for (qsizetype i = 0; i < head; ++i)
            pattern += headElement(prefix_key.at(i).unicode());
        return pattern + u'*';
    }

    // Where case counts, the stored paths whose head is that of
    // `prefix_key` are one run of a target index: SQLite answers bounds on
    // a column from the index directly, while a bound GLOB pattern makes it
    // prepare the statement again for every new value. The head is the one
    // nestedPattern() spells out, so the same rows come out; where case is
    // ignored, or the head is empty, there is no such run.
    std::optional<std::pair<QString, QString>> nestedRange(const QString &prefix_key) const
    {
        if (m_ignoreCase)
            return std::nullopt;
        const qsizetype head = headLength(prefix_key);
        if (head == 0)
            return std::nullopt;
        QString from = prefix_key.left(head);
        QString below = from;
        below[head - 1] = QChar(char16_t(below.at(head - 1).unicode() + 1));
        return std::pair{std::move(from), std::move(below)};
    }

private:
    // The leading run of ASCII, long enough to leave out all but a folder's
    // own contents, short enough to stay far below SQLite's limit on
    // pattern length.
    static qsizetype headLength(const QString &prefix_key)
    {
        constexpr qsizetype kMaxHead = 1024;
        qsizetype head = 0;
        while (head < prefix_key.size() && head < kMaxHead) {
            const char16_t c = prefix_key.at(head).unicode();
            if (c == 0 || c >= 0x80)
                break;
            ++head;
        }
        return head;
    }

    QString headElement(char16_t c) const
    {
        const QChar ch(c);
        if (m_windows && (c == u'/' || c == u'\\'))
            return QStringLiteral("?");
        if (m_ignoreCase && (c == u'i' || c == u'k' || c == u'I' || c == u'K'))
            return QStringLiteral("?");
        if (m_ignoreCase && ch.isLetter())
            return QStringLiteral("[%1%2]").arg(ch.toLower(), ch.toUpper());
        if (c == u'*' || c == u'?' || c == u'[')
            return QStringLiteral("[%1]").arg(ch);
        return QString(ch);
    }

    bool m_windows;
    bool m_ignoreCase;
};

// Names listed once, compared ignoring case, in the spelling first met.
class UniqueNames
{
public:
    void add(const QString &name)
    {
        if (name.isEmpty())
            return;
        const QString folded = textnum::lower(name);
        if (m_seen.contains(folded))
            return;
        m_seen.insert(folded);
        m_names.append(name);
    }
    const QStringList &names() const { return m_names; }

private:
    QSet<QString> m_seen;
    QStringList m_names;
};

struct NameParts
{
    QString name;
    QString stem;
    QString suffix; // with its dot, as spelled
};

NameParts nameParts(const QString &path, PlatformProfile profile)
{
    NameParts parts;
    parts.name = path_rules::final_component(path, profile);
    parts.suffix = path_rules::suffix(path, profile);
    parts.stem = parts.name.left(parts.name.size() - parts.suffix.size());
    return parts;
}

// A label stays when it is none of the names the rename is about, and only
// when the name itself changed (a move keeps every label silently).
bool keepsOwnLabel(const QString &label, const QStringList &known_names, const QString &renamed_to,
                   const QString &old_name)
{
    if (label.isEmpty() || textnum::lower(renamed_to) == textnum::lower(old_name))
        return false;
    const QString folded = textnum::lower(label);
    for (const QString &known : known_names) {
        if (folded == textnum::lower(known))
            return false;
    }
    return true;
}

struct OldEntry
{
    qint64 id = 0;
    QString filename;
    QString extension;
    QVariant item_uuid;
};

class Retarget
{
public:
    Retarget(const QString &old_path, const QString &new_path)
        : m_profile(platform::current_profile())
        , m_match(m_profile)
        , m_oldPath(old_path)
        , m_newPath(new_path)
        , m_old(nameParts(old_path, m_profile))
        , m_new(nameParts(new_path, m_profile))
        , m_oldPrefix(m_match.folderPrefix(old_path))
        , m_newPrefix(m_match.folderPrefix(new_path))
        , m_oldPrefixKey(m_match.key(m_oldPrefix))
        , m_nestedPattern(m_match.nestedPattern(m_oldPrefixKey))
        , m_nestedRange(m_match.nestedRange(m_oldPrefixKey))
    {
        m_newIsFolder = isExistingFolder(new_path);
        m_result.old_ext = isExistingFolder(old_path) ? QString() : textnum::lower(m_old.suffix);
        m_result.new_ext = m_newIsFolder ? QString() : textnum::lower(m_new.suffix);
        m_tracking = VirtualEngine::_capture_local_metadata(new_path, QStringLiteral("FILE"), QString(), false);
    }

    void run(Connection &conn)
    {
        readWorkspaceNames(conn);
        readItems(conn);
        relinkDirectItems(conn);
        readEntries(conn);
        if (m_oldEntry) {
            listFoldersOf(conn, m_oldEntry->id);
            reportEntryLabel();
        }
        relinkEntry(conn);
        relinkNestedItems(conn);
        relinkNestedEntries(conn);
        rewriteShortcuts();
    }

    // The stored paths the run moved rows from and to.
    const QStringList &touched() const { return m_touched; }

    RetargetResult finish()
    {
        m_result.affected_workspaces = m_workspaces.names();
        m_result.affected_virtual_folders = m_folders.names();
        m_result.extension_changed = extensionChanged();
        return m_result;
    }

private:
    void readWorkspaceNames(Connection &conn)
    {
        for (const Row &row : conn.query_all(QStringLiteral("SELECT id, name FROM workspaces")))
            m_workspaceNames.insert(row.value(u"id").toLongLong(), textOrEmpty(row.value(u"name")));
    }

    void listWorkspaceOf(const Row &row)
    {
        m_workspaces.add(m_workspaceNames.value(row.value(u"workspace_id").toLongLong()));
    }

    QString suggestedItemName() const
    {
        const QString suffix = textnum::lower(m_new.suffix);
        return suffix == u".lnk" || suffix == u".app" ? m_new.stem : m_new.name;
    }

    // The test that picks the rows of `column` that may lie under the old
    // path, and its values; the exact test is made on each row.
    QString nestedTest(const QString &column) const
    {
        return m_nestedRange ? QStringLiteral("(%1 >= ? AND %1 < ?)").arg(column)
                             : QStringLiteral("%1 GLOB ?").arg(column);
    }

    QVariantList nestedValues() const
    {
        if (m_nestedRange)
            return {m_nestedRange->first, m_nestedRange->second};
        return {m_nestedPattern};
    }

    // One query finds both the desktop items at the old path and those that
    // may lie under it.
    void readItems(Connection &conn)
    {
        const QString equals = m_match.equals();
        const QList<Row> rows = conn.query_all(
            QStringLiteral("SELECT id, workspace_id, item_type, name, target_path, item_uuid, "
                           "(target_path %1) AS at_old_path FROM workspace_desktop_items "
                           "WHERE target_path %1 OR %2 ORDER BY id")
                .arg(equals, nestedTest(QStringLiteral("target_path"))),
            QVariantList{m_oldPath, m_oldPath} + nestedValues());
        for (const Row &row : rows) {
            if (row.value(u"at_old_path").toBool())
                m_directRows.append(row);
            m_itemRows.append(row);
        }
    }

    void relinkDirectItems(Connection &conn)
    {
        const QStringList known{m_old.name, m_old.stem, m_new.name, m_new.stem};
        QList<QVariantList> updates;
        for (const Row &row : m_directRows) {
            listWorkspaceOf(row);
            const QString label = textnum::strip(textOrEmpty(row.value(u"name")));
            if (keepsOwnLabel(label, known, m_new.name, m_old.name))
                keep(QStringLiteral("workspace_desktop_items"), row.value(u"id").toLongLong(), label,
                     suggestedItemName());
            m_touched << textOrEmpty(row.value(u"target_path")) << m_newPath;
            updates.append({m_newPath, m_old.name, m_new.name, m_old.stem, m_new.stem,
                            trackingValue(m_tracking.vol_serial), trackingValue(m_tracking.file_index),
                            trackingValue(m_tracking.dna), row.value(u"id")});
        }
        m_result.changed += conn.execute_many(
            QStringLiteral("UPDATE workspace_desktop_items SET target_path = ?, "
                           "name = CASE WHEN lower(name) = lower(?) THEN ? WHEN lower(name) = lower(?) THEN ? "
                           "ELSE name END, "
                           "vol_serial = COALESCE(?, vol_serial), file_index = COALESCE(?, file_index), "
                           "dna = COALESCE(?, dna), missing_silenced_path = NULL WHERE id = ?"),
            updates);
    }

    void readEntries(Connection &conn)
    {
        if (const auto row = conn.query_one(
                QStringLiteral("SELECT id, filename, extension, item_uuid FROM indexed_files WHERE original_path %1")
                    .arg(m_match.equals()),
                {m_oldPath})) {
            m_oldEntry = OldEntry{row->value(u"id").toLongLong(), textOrEmpty(row->value(u"filename")),
                                  textOrEmpty(row->value(u"extension")), row->value(u"item_uuid")};
        }
        m_destinationId = entryIdAt(conn, m_newPath);
        m_kind = entryKind();
        m_newFilename = m_kind == u"app" || m_kind == u"lnk" ? m_new.stem : m_new.name;
    }

    std::optional<qint64> entryIdAt(Connection &conn, const QString &path) const
    {
        const auto row = conn.query_one(
            QStringLiteral("SELECT id FROM indexed_files WHERE original_path %1").arg(m_match.equals()), {path});
        return row ? std::optional<qint64>(row->value(u"id").toLongLong()) : std::nullopt;
    }

    // What the entry's extension column holds for the new path.
    QString entryKind() const
    {
        const QString suffix = textnum::lower(m_new.suffix);
        if (suffix == u".app")
            return QStringLiteral("app");
        if (m_newIsFolder || (m_oldEntry && textnum::lower(m_oldEntry->extension) == u"folder"))
            return QStringLiteral("folder");
        return suffix.mid(1);
    }

    void listFoldersOf(Connection &conn, qint64 file_id)
    {
        const QList<Row> rows = conn.query_all(QStringLiteral("SELECT vf.name FROM virtual_folder_items vfi "
                                                              "JOIN virtual_folders vf ON vf.id = vfi.virtual_folder_id "
                                                              "WHERE vfi.file_id = ?"),
                                               {file_id});
        for (const Row &row : rows)
            m_folders.add(textOrEmpty(row.value(u"name")));
    }

    void reportEntryLabel()
    {
        const QString label = textnum::strip(m_oldEntry->filename);
        const QStringList known{m_old.name, m_old.stem, m_newFilename, m_new.stem};
        if (keepsOwnLabel(label, known, m_newFilename, m_old.name))
            keep(QStringLiteral("indexed_files"), m_oldEntry->id, label, m_newFilename);
    }

    void relinkEntry(Connection &conn)
    {
        if (!m_oldEntry)
            return; // a destination entry alone stays untouched
        m_touched << m_oldPath << m_newPath;
        const QString assignments = QStringLiteral(
            "filename = CASE WHEN lower(filename) = lower(?) OR lower(filename) = lower(?) THEN ? ELSE filename END, "
            "extension = ?, status = 'ACTIVE', vol_serial = COALESCE(?, vol_serial), "
            "file_index = COALESCE(?, file_index), dna = COALESCE(?, dna), missing_silenced_path = NULL");
        const QVariantList values{m_old.name,
                                  m_old.stem,
                                  m_newFilename,
                                  m_kind,
                                  trackingValue(m_tracking.vol_serial),
                                  trackingValue(m_tracking.file_index),
                                  trackingValue(m_tracking.dna)};
        if (m_destinationId && *m_destinationId != m_oldEntry->id) {
            // Two entries would stand for one path: the destination keeps
            // its own links and gains the old entry's, then the old goes.
            VirtualEngine::_migrate_vf_links(conn, m_oldEntry->id, *m_destinationId);
            conn.execute(QStringLiteral("UPDATE indexed_files SET %1 WHERE id = ?").arg(assignments),
                         values + QVariantList{*m_destinationId});
            m_result.changed +=
                conn.execute(QStringLiteral("DELETE FROM indexed_files WHERE id = ?"), {m_oldEntry->id});
            return;
        }
        m_result.changed +=
            conn.execute(QStringLiteral("UPDATE indexed_files SET original_path = ?, %1 WHERE id = ?").arg(assignments),
                         QVariantList{m_newPath} + values + QVariantList{m_oldEntry->id});
    }

    bool liesUnderOldPath(const QString &path) const
    {
        return m_match.key(path).startsWith(m_oldPrefixKey);
    }

    QString movedPath(const QString &path) const
    {
        return m_newPrefix + path.mid(oldPartEnd(path));
    }

    // Where the old folder's part of a path under it ends. Lower-casing
    // can lengthen a character ("İ" becomes "i" and a combining dot), so
    // when the old path and this one are spelled with different lengths
    // the end is found one character at a time.
    qsizetype oldPartEnd(const QString &path) const
    {
        if (m_match.key(path.left(m_oldPrefix.size())) == m_oldPrefixKey)
            return m_oldPrefix.size();
        qsizetype end = 0;
        qsizetype keyLength = 0;
        while (end < path.size() && keyLength < m_oldPrefixKey.size()) {
            const qsizetype step = path.at(end).isHighSurrogate() && end + 1 < path.size() ? 2 : 1;
            keyLength += m_match.key(path.mid(end, step)).size();
            end += step;
        }
        return end;
    }

    // Labels and tracking data of nested items stay as they are. An item
    // at the old path was just relinked to the new one, which is what the
    // test must see.
    void relinkNestedItems(Connection &conn)
    {
        QList<QVariantList> updates;
        for (const Row &row : m_itemRows) {
            const QString target =
                row.value(u"at_old_path").toBool() ? m_newPath : textOrEmpty(row.value(u"target_path"));
            if (!liesUnderOldPath(target))
                continue;
            listWorkspaceOf(row);
            m_touched << target << movedPath(target);
            updates.append({movedPath(target), row.value(u"id")});
        }
        const int relinked = conn.execute_many(
            QStringLiteral("UPDATE workspace_desktop_items SET target_path = ?, missing_silenced_path = NULL WHERE id = ?"),
            updates);
        m_result.changed += relinked;
        m_result.nested_count += relinked;
    }

    void relinkNestedEntries(Connection &conn)
    {
        const QList<Row> rows = conn.query_all(
            QStringLiteral("SELECT id, original_path FROM indexed_files WHERE %1 ORDER BY id")
                .arg(nestedTest(QStringLiteral("original_path"))),
            nestedValues());
        for (const Row &row : rows) {
            const QString path = textOrEmpty(row.value(u"original_path"));
            if (!liesUnderOldPath(path))
                continue;
            const qint64 id = row.value(u"id").toLongLong();
            m_touched << path << movedPath(path);
            const int relinked = relinkNestedEntry(conn, id, movedPath(path));
            m_result.changed += relinked;
            m_result.nested_count += relinked;
        }
    }

    int relinkNestedEntry(Connection &conn, qint64 id, const QString &moved_path)
    {
        listFoldersOf(conn, id);
        const auto duplicate = entryIdAt(conn, moved_path);
        if (duplicate && *duplicate != id) {
            VirtualEngine::_migrate_vf_links(conn, id, *duplicate);
            conn.execute(
                QStringLiteral("UPDATE indexed_files SET status = 'ACTIVE', missing_silenced_path = NULL WHERE id = ?"),
                {*duplicate});
            return conn.execute(QStringLiteral("DELETE FROM indexed_files WHERE id = ?"), {id});
        }
        return conn.execute(QStringLiteral("UPDATE indexed_files SET original_path = ?, status = 'ACTIVE', "
                                           "missing_silenced_path = NULL WHERE id = ?"),
                            {moved_path, id});
    }

    // The shortcuts of the directly matched items and of the old entry now
    // point at the new path. Nothing here may undo the relink.
    void rewriteShortcuts() const
    {
        try {
            platform::windows::get_tracking_links_dir();
            for (const Row &row : m_directRows)
                writeShortcut(textOrEmpty(row.value(u"item_uuid")));
            if (m_oldEntry)
                writeShortcut(textOrEmpty(m_oldEntry->item_uuid));
        } catch (...) {
        }
    }

    void writeShortcut(const QString &item_uuid) const
    {
        if (textnum::is_blank(item_uuid))
            return;
        // Only a canonical uuid may name a file in the links folder.
        if (const auto lnk_path = platform::windows::tracking_lnk_path(item_uuid))
            platform::windows::create_tracking_lnk(m_newPath, *lnk_path);
    }

    bool extensionChanged() const
    {
        const bool suffixesDiffer =
            !m_result.old_ext.isEmpty() && !m_result.new_ext.isEmpty() && m_result.old_ext != m_result.new_ext;
        if (!suffixesDiffer)
            return false;
        if (!m_oldEntry && isExistingRegularFile(m_newPath))
            return true;
        return m_kind != u"folder";
    }

    void keep(const QString &table, qint64 id, const QString &label, const QString &suggested)
    {
        m_result.custom_label_kept.append(KeptLabel{table, id, label, suggested, m_newPath});
    }

    template<class T>
    static QVariant trackingValue(const std::optional<T> &value)
    {
        return value ? QVariant::fromValue(*value) : QVariant();
    }

    PlatformProfile m_profile;
    PathMatch m_match;
    QString m_oldPath;
    QString m_newPath;
    NameParts m_old;
    NameParts m_new;
    QString m_oldPrefix;
    QString m_newPrefix;
    QString m_oldPrefixKey;
    QString m_nestedPattern;
    std::optional<std::pair<QString, QString>> m_nestedRange;
    bool m_newIsFolder = false;
    TrackingMetadata m_tracking;
    RetargetResult m_result;
    QHash<qint64, QString> m_workspaceNames;
    UniqueNames m_workspaces;
    UniqueNames m_folders;
    QList<Row> m_directRows;
    QList<Row> m_itemRows; // in id order, those at the old path among them
    std::optional<OldEntry> m_oldEntry;
    std::optional<qint64> m_destinationId;
    QString m_kind;
    QString m_newFilename;
    QStringList m_touched;
};

} // namespace

void VirtualEngine::_migrate_vf_links(Connection &conn, qint64 from_file_id, qint64 to_file_id)
{
    const QList<Row> links = conn.query_all(
        QStringLiteral("SELECT virtual_folder_id, manual_order FROM virtual_folder_items WHERE file_id = ?"),
        {from_file_id});
    QList<QVariantList> copies;
    copies.reserve(links.size());
    for (const Row &link : links)
        copies.append({link.value(u"virtual_folder_id"), to_file_id, link.value(u"manual_order")});
    // A folder that already links the destination keeps its own link.
    conn.execute_many(QStringLiteral("INSERT OR IGNORE INTO virtual_folder_items (virtual_folder_id, file_id, "
                                     "manual_order) VALUES (?, ?, ?)"),
                      copies);
}

RetargetResult VirtualEngine::retarget_path_detailed(const QString &old_path, const QString &new_path) const
{
    // Path facts and the new target's tracking data are gathered before
    // the write block opens, so the disk is never read while it is held.
    Retarget retarget(old_path, new_path);
    m_db->transaction([&retarget](Connection &conn) { retarget.run(conn); });
    m_db->target_notes().note(retarget.touched());
    return retarget.finish();
}

QList<RetargetResult> VirtualEngine::retarget_paths_detailed(const QList<std::pair<QString, QString>> &moves) const
{
    if (moves.isEmpty())
        return {};
    std::vector<std::unique_ptr<Retarget>> retargets;
    retargets.reserve(moves.size());
    for (const auto &[old_path, new_path] : moves)
        retargets.push_back(std::make_unique<Retarget>(old_path, new_path));
    m_db->transaction([&retargets](Connection &conn) {
        for (const auto &retarget : retargets)
            retarget->run(conn);
    });
    QList<RetargetResult> results;
    results.reserve(moves.size());
    for (const auto &retarget : retargets) {
        m_db->target_notes().note(retarget->touched());
        results.append(retarget->finish());
    }
    return results;
}

qint64 VirtualEngine::retarget_path(const QString &old_path, const QString &new_path) const
{
    return retarget_path_detailed(old_path, new_path).changed;
}

} // namespace kestrune::core
