// The stored file-change history of VirtualEngine: what happened to the
// targets of items, recorded by the notifier and target sync, listed by the
// history popover and counted for the dock's bell.

#include "core/engine/engine.h"

#include "core/storage/database.h"
#include "core/engine/engine_path_match.h"
#include "core/storage/json_text.h"
#include "core/storage/sqlite.h"
#include "base/textnum.h"
#include "core/storage/row_values.h"
#include "base/profile.h"

#include <QSet>

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QVariant>

#include <algorithm>
#include <string>

namespace kestrune::core {

using rowvalues::textParam;

namespace {

// Settled entries beyond this many (by insertion order) go with each insert.
constexpr int kKeptResolvedEvents = 50;

// The columns of a listed entry. created_at is read as the stored text:
// the list hands it on as text, and a conversion to a date-time and back
// could only lose what was stored.
const QString kEventColumns = QStringLiteral(
    "id, kind, old_path, new_path, title, message, workspaces_json, virtual_folders_json, "
    "payload_json, is_resolved, is_read, CAST(created_at AS TEXT) AS created_at");

// The history's JSON style (see core/storage/json_text.h).
QString historyJsonText(const nlohmann::ordered_json &value)
{
    return spaced_json_text(value);
}

QString namesJsonText(const QStringList &names)
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const QString &name : names)
        array.push_back(name.toStdString());
    return historyJsonText(array);
}

// A payload that is absent, null or an empty container is stored as "{}".
QString payloadJsonText(const nlohmann::ordered_json *payload)
{
    if (!payload || payload->is_null() || (payload->is_structured() && payload->empty()))
        return QStringLiteral("{}");
    return historyJsonText(*payload);
}

FileChangeEvent rowToEvent(const Row &row)
{
    FileChangeEvent event;
    event.id = row.value(u"id").toLongLong();
    event.kind = row.value(u"kind").toString();
    event.old_path = row.value(u"old_path").toString();
    event.new_path = row.value(u"new_path").toString();
    event.title = row.value(u"title").toString();
    event.message = row.value(u"message").toString();
    event.workspaces_json = row.value(u"workspaces_json").toString();
    event.virtual_folders_json = row.value(u"virtual_folders_json").toString();
    event.payload_json = row.value(u"payload_json").toString();
    event.is_resolved = rowvalues::flagIsSet(row.value(u"is_resolved"));
    event.is_read = rowvalues::flagIsSet(row.value(u"is_read"));
    event.created_at = rowvalues::optionalText(row.value(u"created_at"));
    return event;
}

// Inserts one entry. Encoded inside the caller's write block: a payload
// that cannot be written as JSON fails the block like any other error.
qint64 insertEvent(Connection &conn, const FileChangeDraft &entry, const nlohmann::ordered_json *payload)
{
    const QString workspacesJson = namesJsonText(entry.workspaces);
    const QString foldersJson = namesJsonText(entry.virtual_folders);
    const QString payloadJson = payloadJsonText(payload);
    conn.execute(QStringLiteral("INSERT INTO file_change_events "
                                "(kind, old_path, new_path, title, message, workspaces_json, "
                                "virtual_folders_json, payload_json, is_resolved, is_read) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                 {textParam(entry.kind), textParam(entry.old_path), textParam(entry.new_path), textParam(entry.title),
                  textParam(entry.message), workspacesJson, foldersJson, payloadJson, entry.is_resolved ? 1 : 0});
    return conn.last_insert_rowid();
}

// Pruned by id, the order of insertion: the history keeps the newest
// settled entries, not the most recently settled ones.
void pruneSettled(Connection &conn)
{
    conn.execute(QStringLiteral("DELETE FROM file_change_events WHERE is_resolved = 1 AND id NOT IN "
                                "(SELECT id FROM file_change_events WHERE is_resolved = 1 "
                                "ORDER BY id DESC LIMIT ?)"),
                 {kKeptResolvedEvents});
}

// `path` is stripped and not empty. Answered by the index on
// (is_resolved, old_path) of the profile's case rule.
bool hasOpenMissingEntry(Connection &conn, const QString &path)
{
    return conn
        .query_one(QStringLiteral("SELECT 1 FROM file_change_events WHERE is_resolved = 0 "
                                  "AND kind IN ('missing', 'app_uninstalled', 'relink_offer') "
                                  "AND old_path ")
                       + stored_path_equals() + QStringLiteral(" LIMIT 1"),
                   {path})
        .has_value();
}

// The rows to stage, in order, each with its stripped path last; a path
// listed again (by the profile's case rule) is left out, a blank one never.
QList<QVariantList> stagedRows(const QList<FileChangeDraft> &entries)
{
    const bool foldCase = platform::paths_case_insensitive();
    QSet<QString> seen;
    QList<QVariantList> rows;
    rows.reserve(entries.size());
    for (const FileChangeDraft &entry : entries) {
        const QString path = textnum::strip(entry.old_path);
        if (!path.isEmpty()) {
            // NOCASE folds the ASCII letters alone.
            QString key = path;
            if (foldCase) {
                for (QChar &c : key) {
                    if (c >= u'A' && c <= u'Z')
                        c = QChar(c.unicode() + (u'a' - u'A'));
                }
            }
            if (seen.contains(key))
                continue;
            seen.insert(key);
        }
        rows.append({textParam(entry.kind), textParam(entry.old_path), textParam(entry.new_path),
                     textParam(entry.title), textParam(entry.message), namesJsonText(entry.workspaces),
                     namesJsonText(entry.virtual_folders), entry.is_resolved ? 1 : 0, path});
    }
    return rows;
}

} // namespace

qint64 VirtualEngine::record_file_change_event(const QString &kind, const QString &old_path,
                                               const QString &new_path, const QString &title,
                                               const QString &message, const QStringList &workspaces,
                                               const QStringList &virtual_folders,
                                               const nlohmann::ordered_json *payload, bool is_resolved) const
{
    return m_db->transaction([&](Connection &conn) {
        const qint64 newId = insertEvent(conn, {.kind = kind,
                                                .old_path = old_path,
                                                .new_path = new_path,
                                                .title = title,
                                                .message = message,
                                                .workspaces = workspaces,
                                                .virtual_folders = virtual_folders,
                                                .is_resolved = is_resolved},
                                         payload);
        pruneSettled(conn);
        return newId;
    });
}

bool VirtualEngine::has_unresolved_missing_event(const QString &old_path) const
{
    const QString path = textnum::strip(old_path);
    if (path.isEmpty())
        return false;
    return m_db->connection([&](Connection &conn) { return hasOpenMissingEntry(conn, path); });
}

QStringList VirtualEngine::paths_without_unresolved_missing_event(const QStringList &old_paths) const
{
    if (old_paths.isEmpty())
        return {};
    return m_db->connection([&](Connection &conn) {
        QStringList unreported;
        for (const QString &old_path : old_paths) {
            const QString path = textnum::strip(old_path);
            if (path.isEmpty() || !hasOpenMissingEntry(conn, path))
                unreported.append(old_path);
        }
        return unreported;
    });
}

StoredOpenEntries VirtualEngine::record_new_open_file_change_events(const QList<FileChangeDraft> &open_entries,
                                                                    const ClosingEntry &closing) const
{
    // Everything but the inserts is made before the write lock is taken,
    // and the inserts are one statement: the GUI thread's next write waits
    // for the lock. A list that cannot be encoded fails before anything is
    // written.
    const QList<QVariantList> rows = stagedRows(open_entries);
    if (rows.isEmpty() && !closing)
        return {};
    return m_db->background_transaction([&](Connection &conn) {
        // The staging table is the connection's own: filling it takes no
        // lock on the database.
        conn.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS fce_staged (kind TEXT, old_path TEXT, "
                                    "new_path TEXT, title TEXT, message TEXT, workspaces_json TEXT, "
                                    "virtual_folders_json TEXT, is_resolved INTEGER, path TEXT)"));
        conn.execute(QStringLiteral("DELETE FROM temp.fce_staged"));
        conn.execute_many(QStringLiteral("INSERT INTO temp.fce_staged VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"), rows);
        StoredOpenEntries outcome;
        // Each row whose path is blank, or has no open entry of a missing
        // kind, in order. SQLite reads the staged rows whole before it
        // inserts, so a path listed twice was left out of them before.
        outcome.stored = conn.execute(
            QStringLiteral("INSERT INTO main.file_change_events (kind, old_path, new_path, title, message, "
                           "workspaces_json, virtual_folders_json, payload_json, is_resolved, is_read) "
                           "SELECT kind, old_path, new_path, title, message, workspaces_json, virtual_folders_json, "
                           "'{}', is_resolved, 0 FROM temp.fce_staged AS s WHERE s.path = '' OR NOT EXISTS "
                           "(SELECT 1 FROM main.file_change_events AS e WHERE e.is_resolved = 0 "
                           "AND e.kind IN ('missing', 'app_uninstalled', 'relink_offer') AND e.old_path ")
            + stored_path_equals().replace(QLatin1Char('?'), QStringLiteral("s.path"))
            + QStringLiteral(") ORDER BY s.rowid"));
        conn.execute(QStringLiteral("DELETE FROM temp.fce_staged"));
        bool inserted = outcome.stored > 0;
        if (closing) {
            if (const std::optional<FileChangeDraft> last = closing(outcome.stored)) {
                outcome.closing_id = insertEvent(conn, *last, nullptr);
                inserted = true;
            }
        }
        // Pruning follows inserts, as record_file_change_event's does.
        if (inserted)
            pruneSettled(conn);
        return outcome;
    });
}

qint64 VirtualEngine::resolve_file_change_events_for_path(const QString &path) const
{
    const QString stripped = textnum::strip(path);
    if (stripped.isEmpty())
        return 0;
    const QString equals = stored_path_equals();
    return m_db->transaction([&](Connection &conn) -> qint64 {
        // One statement per column, each on its index: SQLite answers
        // "old_path = ? OR new_path = ?" by going through every open entry.
        // An entry that matches both is resolved by the first and counted once.
        // The path is not blank, so "new_path <> ''" changes nothing but lets
        // the index of the entries that have a new path serve.
        const QString update = QStringLiteral("UPDATE file_change_events SET is_resolved = 1, is_read = 1 "
                                              "WHERE is_resolved = 0 AND ");
        return qint64(conn.execute(update + QStringLiteral("old_path ") + equals, {stripped}))
               + conn.execute(update + QStringLiteral("new_path <> '' AND new_path ") + equals, {stripped});
    });
}

bool VirtualEngine::resolve_file_change_event(qint64 event_id) const
{
    return m_db->transaction([&](Connection &conn) {
        return conn.execute(QStringLiteral("UPDATE file_change_events SET is_resolved = 1, is_read = 1 WHERE id = ?"),
                            {event_id})
            > 0;
    });
}

QList<FileChangeEvent> VirtualEngine::list_file_change_events(qint64 limit) const
{
    const qint64 effectiveLimit = std::max<qint64>(1, limit);
    return m_db->connection([&](Connection &conn) {
        // The ids are chosen first, so the sort over the whole history
        // handles (is_resolved, id) pairs from the index instead of whole
        // rows; only the chosen rows are then read in full.
        const QList<Row> rows = conn.query_all(
            QStringLiteral("SELECT ") + kEventColumns
                + QStringLiteral(" FROM file_change_events WHERE id IN "
                                 "(SELECT id FROM file_change_events ORDER BY is_resolved ASC, id DESC LIMIT ?) "
                                 "ORDER BY is_resolved ASC, id DESC"),
            {effectiveLimit});
        QList<FileChangeEvent> events;
        events.reserve(rows.size());
        for (const Row &row : rows)
            events.append(rowToEvent(row));
        return events;
    });
}

qint64 VirtualEngine::get_unread_or_unresolved_count() const
{
    return m_db->connection([](Connection &conn) -> qint64 {
        // "is_resolved = 0 OR is_read = 0", in parts that each go through
        // the index on is_resolved: the open entries are counted in the
        // index alone, and the settled ones are few. As one test SQLite went
        // through every row, 100 000 after an import, at every recount.
        const auto row = conn.query_one(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM file_change_events WHERE is_resolved = 0) "
            "+ (SELECT COUNT(*) FROM file_change_events WHERE is_resolved > 0 AND is_read = 0) "
            "+ (SELECT COUNT(*) FROM file_change_events WHERE is_resolved < 0 AND is_read = 0) AS n"));
        return row ? row->value(u"n").toLongLong() : 0;
    });
}

void VirtualEngine::mark_all_file_change_events_read() const
{
    // Rows already read are left alone: same outcome, a smaller write.
    m_db->transaction([](Connection &conn) {
        conn.execute(QStringLiteral("UPDATE file_change_events SET is_read = 1 WHERE is_read IS NOT 1"));
    });
}

bool VirtualEngine::rewrite_file_change_event_texts(qint64 event_id, const QString &title,
                                                   const QString &message) const
{
    return m_db->transaction([&](Connection &conn) {
        return conn.execute(QStringLiteral("UPDATE file_change_events SET title = ?, message = ? WHERE id = ?"),
                            {title, message, event_id})
               > 0;
    });
}

qint64 VirtualEngine::clear_resolved_file_change_events() const
{
    return m_db->transaction([](Connection &conn) -> qint64 {
        return conn.execute(QStringLiteral("DELETE FROM file_change_events WHERE is_resolved = 1"));
    });
}

bool VirtualEngine::claim_file_change_undo(qint64 event_id) const
{
    return m_db->transaction([&](Connection &conn) {
        const auto row = conn.query_one(QStringLiteral("SELECT payload_json FROM file_change_events WHERE id = ?"),
                                        {event_id});
        if (!row)
            return false;
        const QByteArray stored = row->value(u"payload_json").toString().toUtf8();
        nlohmann::ordered_json payload = nlohmann::ordered_json::parse(stored.constBegin(), stored.constEnd(),
                                                                       nullptr, false);
        // A payload that cannot be read cannot be marked, and restoring
        // without a mark would let the next press restore again.
        if (!payload.is_object())
            return false;
        const auto undone = payload.find("undone");
        if (undone != payload.end() && undone->is_boolean() && undone->get<bool>())
            return false;
        payload["undone"] = true;
        conn.execute(QStringLiteral("UPDATE file_change_events SET payload_json = ? WHERE id = ?"),
                     {historyJsonText(payload), event_id});
        return true;
    });
}

} // namespace kestrune::core
