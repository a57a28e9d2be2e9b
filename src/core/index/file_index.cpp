/*
 * Keeps a database index of the files found under chosen root folders and answers look-ups and
 * searches from it. A scan loads the rows already known under the root, walks the folder, and
 * compares each file with its row; new and changed files collect in PendingRows, which writes them
 * in batches. After a complete walk, known rows that were not met become candidates for MISSING.
 * Paths whose rows changed are also noted for target sync, after the write. request_stop ends a
 * running scan early through a flag shared with the scan loop.
 */
#include "core/index/file_index.h"

#include "base/path_resolve.h"
#include "base/profile.h"
#include "base/textnum.h"
#include "core/storage/database.h"
#include "core/index/file_index_log.h"
#include "core/index/file_index_presence.h"
#include "core/storage/file_record_reader.h"
#include "core/index/filesystem_scanner.h"
#include "core/storage/sqlite.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>

#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcIndexer, "kestrune.core.indexer")

namespace kestrune::core {

namespace {

constexpr int kScanBatchSize = 200;

// Ends with a space, so callers append their WHERE or ORDER BY clause directly. The columns come
// from file_record_columns because readFileRecord has to find them in a matching layout.
QString recordSelect()
{
    return QStringLiteral("SELECT ") + file_record_columns() + QStringLiteral(" FROM indexed_files ");
}

QList<FileRecord> readRecords(Connection &conn, const QString &sql, const QVariantList &params)
{
    QList<FileRecord> records;
    conn.query_each(sql, params, [&records](const RowReader &row) { records.append(readFileRecord(row)); });
    return records;
}

// Makes text match literally in a LIKE with ESCAPE '\\'. The backslash must be doubled first; done
// last, it would double the backslashes added for % and _. For example, 50%_a becomes 50\%\_a.
QString likeEscaped(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return escaped;
}

// What the scan knows of one row under its root before the walk.
struct KnownFile
{
    // The id addresses the row in an update; the other three fields are compared with the walk to
    // tell whether the row has to be written.
    qint64 id = 0;
    double mtime = 0.0;
    qint64 size_bytes = 0;
    QString status;
};

// The prefix under which a root's rows lie: the root with one separator.
QString rootPrefix(const QString &path)
{
    // A root such as / already ends in its separator; adding another would give //, which no
    // stored path begins with.
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path;
    return path + QLatin1Char('/');
}

// Takes one snapshot of the rows for the root path itself and everything below it, keyed by path,
// so the walk needs no query per file.
QHash<QString, KnownFile> readKnownFiles(DatabaseManager &db, const QString &rootPath)
{
    const QString prefix = rootPrefix(rootPath);
    QString sql = QStringLiteral("SELECT id, original_path, mtime, size_bytes, status FROM indexed_files "
                                 "WHERE original_path = ? OR ");
    QVariantList params{rootPath};
    // LIKE ignores the case of ASCII letters in SQLite by default, which suits such a platform;
    // the prefix is escaped so that a _ in a folder name does not match any character.
    if (platform::paths_case_insensitive()) {
        sql += QStringLiteral("original_path LIKE ? ESCAPE '\\'");
        params << likeEscaped(prefix) + QLatin1Char('%');
    } else {
        // Linux file systems tell "Foo" from "foo": a byte-order range over
        // the unique path index holds exactly the paths that begin with the
        // prefix as spelled.
        QString upper = prefix;
        // Raising the last character by one gives the first text after all paths with the prefix.
        // For /home/a/ the bound is /home/a0, since 0 follows / in byte order: /home/a/x lies
        // inside the range, /home/ab/x outside.
        upper[upper.size() - 1] = QChar(upper.at(upper.size() - 1).unicode() + 1);
        sql += QStringLiteral("(original_path >= ? AND original_path < ?)");
        params << prefix << upper;
    }
    return db.connection([&](Connection &conn) {
        QHash<QString, KnownFile> known;
        conn.query_each(sql, params, [&known](const RowReader &row) {
            known.insert(row.text(1), KnownFile{row.integer(0), row.real(2), row.integer(3), row.text(4)});
        });
        return known;
    });
}

// The pending rows of one scan, written whenever 200 are waiting.
struct PendingRows
{
    // The values are bound by position, so each list must keep the order of the placeholders in
    // its statement in flush.
    QList<QVariantList> inserts;
    QList<QVariantList> updates;
    // The entries' paths, noted for target sync once written: a linked
    // entry that comes back or changes size is a tracked target that did.
    QStringList paths;

    qsizetype size() const { return inserts.size() + updates.size(); }

    // Each batch is its own write block: the walk between batches holds no
    // lock, and a batch gives way to the GUI thread's writes, so a relink
    // during a scan waits for one batch at most.
    void flush(ScanLog &log, TargetNotes &notes)
    {
        // The last flush of a scan often finds nothing waiting; returning here avoids an empty
        // write block.
        if (size() == 0)
            return;
        log.write([this](Connection &conn) {
            // A path may have gained a row after the snapshot was read. The conflict clause then
            // refreshes that row and sets it to ACTIVE instead of failing the batch on the unique
            // path.
            if (!inserts.isEmpty())
                conn.execute_many(QStringLiteral("INSERT INTO indexed_files (original_path, filename, extension, "
                                                 "size_bytes, mtime, ctime, status) VALUES (?, ?, ?, ?, ?, ?, ?) "
                                                 "ON CONFLICT(original_path) DO UPDATE SET "
                                                 "size_bytes = excluded.size_bytes, mtime = excluded.mtime, "
                                                 "ctime = excluded.ctime, status = 'ACTIVE', "
                                                 "last_verified_at = CURRENT_TIMESTAMP"),
                                  inserts);
            if (!updates.isEmpty())
                conn.execute_many(QStringLiteral("UPDATE indexed_files SET filename = ?, extension = ?, "
                                                 "size_bytes = ?, mtime = ?, ctime = ?, status = ?, "
                                                 "last_verified_at = CURRENT_TIMESTAMP WHERE id = ?"),
                                  updates);
        });
        // Noted only after the write block has returned, so no path is announced before its row is
        // written. The lists are cleared last, which leaves them filled if the write throws.
        notes.note(paths);
        inserts.clear();
        updates.clear();
        paths.clear();
    }
};

} // namespace

// Meant for a LIKE that names the backslash as its ESCAPE character; without that clause the added
// backslashes would be matched as text.
QString like_contains_pattern(const QString &text)
{
    return QLatin1Char('%') + likeEscaped(text) + QLatin1Char('%');
}

FileIndexManager::FileIndexManager(std::shared_ptr<DatabaseManager> db_manager)
    : m_db(std::move(db_manager))
    , m_scanner(std::make_unique<FilesystemScanner>())
{
}

FileIndexManager::~FileIndexManager() = default;

void FileIndexManager::request_stop()
{
    // The flag is set before the scanner is cancelled, so a scan that sees its walk end early also
    // finds m_stop set. It is atomic because the request may come from another thread than the
    // scan.
    m_stop.store(true);
    m_scanner->cancel();
}

// ---- roots -----------------------------------------------------------------

IndexedRoot FileIndexManager::add_root(const QString &path, bool is_recursive)
{
    // The path is stored in resolved form, so adding the same folder again under a spelling that
    // resolves alike hits the existing row.
    const QString key = resolve_path_lenient(path);
    return m_db->transaction([&](Connection &conn) {
        // Adding a known root keeps its row and id, takes over the new recursive setting and
        // switches it on again if it was disabled.
        conn.execute(QStringLiteral("INSERT INTO indexed_roots (path, is_recursive, is_enabled) VALUES (?, ?, 1) "
                                    "ON CONFLICT(path) DO UPDATE SET is_recursive = excluded.is_recursive, "
                                    "is_enabled = 1"),
                     {key, is_recursive ? 1 : 0});
        const std::optional<Row> row = conn.query_one(
            QStringLiteral("SELECT id, path, is_recursive, is_enabled FROM indexed_roots WHERE path = ?"), {key});
        // The row needs no check for absence: the statement above inserted or updated it in this
        // same transaction.
        return IndexedRoot({.id = row->value(u"id").toLongLong(),
                            .path = row->value(u"path").toString(),
                            .is_recursive = row->value(u"is_recursive").toLongLong() != 0,
                            .is_enabled = row->value(u"is_enabled").toLongLong() != 0});
    });
}

QList<IndexedRoot> FileIndexManager::get_roots() const
{
    // Disabled roots are listed too; a caller that wants only the active ones has to look at
    // is_enabled.
    return m_db->connection([](Connection &conn) {
        QList<IndexedRoot> roots;
        for (const Row &row : conn.query_all(QStringLiteral(
                 "SELECT id, path, is_recursive, is_enabled, last_scanned_at, created_at FROM indexed_roots"))) {
            roots.append(IndexedRoot({.id = row.value(u"id").toLongLong(),
                                      .path = row.value(u"path").toString(),
                                      .is_recursive = row.value(u"is_recursive").toLongLong() != 0,
                                      .is_enabled = row.value(u"is_enabled").toLongLong() != 0,
                                      .last_scanned_at = timestamp_from_value(row.value(u"last_scanned_at")),
                                      .created_at = timestamp_from_value(row.value(u"created_at"))}));
        }
        return roots;
    });
}

// ---- scanning --------------------------------------------------------------

ScanSummary FileIndexManager::scan_root(const IndexedRoot &root, const ProgressCallback &progress_callback)
{
    QElapsedTimer clock;
    clock.start();
    ScanSummary summary;
    summary.root_id = root.id();
    summary.root_path = root.path();

    struct stat info {};
    // A root that cannot be reached, such as an unmounted drive, ends the scan before anything is
    // written, so its files are not all marked MISSING.
    if (::stat(root.path().toUtf8().constData(), &info) != 0) {
        summary.status = QStringLiteral("FAILED");
        summary.error_message = QStringLiteral("Path does not exist: ") + root.path();
        return summary;
    }

    // Read before the walk starts, so every comparison below is against the state before this
    // scan, not against rows the scan itself has written.
    const QHash<QString, KnownFile> known = readKnownFiles(*m_db, root.path());
    QSet<QString> discovered;
    ScanLog log(*m_db, root.id());
    PendingRows pending;

    FileScan walk = m_scanner->scan_directory(root.path(), root.is_recursive(), progress_callback);
    while (std::optional<FileRecord> record = walk.next()) {
        ++summary.items_scanned;
        discovered.insert(record->original_path);
        const auto found = known.constFind(record->original_path);
        if (found == known.cend()) {
            // No row was known for this path. The seven values follow the column order of the
            // INSERT in PendingRows::flush.
            pending.inserts.append({record->original_path, record->filename, record->extension, record->size_bytes,
                                    record->mtime, record->ctime, QStringLiteral("ACTIVE")});
            pending.paths.append(record->original_path);
            ++summary.items_added;
        } else if (found->mtime != record->mtime || found->size_bytes != record->size_bytes
                   || found->status != QLatin1String("ACTIVE")) {
            // Reached when the time, the size or the status differs. A file that was MISSING and
            // is back unchanged is caught by the status alone, and the update makes it ACTIVE
            // again. A file equal in all three costs no write.
            pending.updates.append({record->filename, record->extension, record->size_bytes, record->mtime,
                                    record->ctime, QStringLiteral("ACTIVE"), found->id});
            pending.paths.append(record->original_path);
            ++summary.items_updated;
        }
        // Inserts and updates count together: 150 of one and 50 of the other fill a batch of 200.
        if (pending.size() >= kScanBatchSize)
            pending.flush(log, m_db->target_notes());
        // Repeats the cancel while a stop is wanted, so the walk is told again even if the first
        // call came before it had begun.
        if (m_stop.load())
            m_scanner->cancel();
    }
    // Writes the last partial batch. It comes before the stop check, so a cancelled scan still
    // keeps everything it found.
    pending.flush(log, m_db->target_notes());

    // A stopped walk did not reach every file: what it did not see is not
    // known to be gone, and the root was not scanned.
    if (!m_stop.load() && !m_scanner->is_cancelled()) {
        QList<std::pair<QString, qint64>> unseen;
        for (auto it = known.cbegin(); it != known.cend(); ++it) {
            // Rows already marked MISSING are left out, so they are neither written nor counted a
            // second time.
            if (it->status == QLatin1String("ACTIVE") && !discovered.contains(it.key()))
                unseen.append({it.key(), it->id});
        }
        // Built before unseen is moved into gone_from_root: only ids come back from there, and the
        // paths are needed again for the target notes.
        QHash<qint64, QString> path_of;
        for (const auto &[path, id] : std::as_const(unseen))
            path_of.insert(id, path);
        QList<QVariantList> missing;
        QStringList gone;
        for (const qint64 id : gone_from_root(root.path(), std::move(unseen))) {
            missing.append(QVariantList{id});
            gone.append(path_of.value(id));
        }
        // The MISSING marks and the scan time are written in one transaction, so the root is not
        // stamped as scanned apart from the result of that scan.
        m_db->background_transaction([&](Connection &conn) {
            if (!missing.isEmpty())
                conn.execute_many(QStringLiteral("UPDATE indexed_files SET status = 'MISSING', "
                                                 "last_verified_at = CURRENT_TIMESTAMP WHERE id = ?"),
                                  missing);
            // This runs even when no file is missing. A root without an id binds NULL, which
            // equals no id in SQL, so no row is stamped.
            conn.execute(QStringLiteral("UPDATE indexed_roots SET last_scanned_at = CURRENT_TIMESTAMP WHERE id = ?"),
                         {root.id() ? QVariant(*root.id()) : QVariant()});
        });
        m_db->target_notes().note(gone);
        summary.items_missing = missing.size();
    } else {
        // Batches written before the stop stay in the index, but last_scanned_at keeps its old
        // value and no row is marked MISSING.
        summary.status = QStringLiteral("CANCELLED");
    }

    summary.duration_seconds = double(clock.nsecsElapsed()) / 1e9;
    qCInfo(lcIndexer).noquote() << QStringLiteral("Indexed root %1: %2 scanned, %3 added, %4 updated, %5 missing (%6s)")
                                       .arg(root.path())
                                       .arg(summary.items_scanned)
                                       .arg(summary.items_added)
                                       .arg(summary.items_updated)
                                       .arg(summary.items_missing)
                                       .arg(textnum::format_fixed(summary.duration_seconds, 2));
    return summary;
}

// ---- look-ups and search ---------------------------------------------------

std::optional<FileRecord> FileIndexManager::get_file_by_id(qint64 file_id) const
{
    const QList<FileRecord> records = m_db->connection([&](Connection &conn) {
        return readRecords(conn, recordSelect() + QStringLiteral("WHERE id = ?"), {file_id});
    });
    return records.isEmpty() ? std::nullopt : std::optional<FileRecord>(records.first());
}

std::optional<FileRecord> FileIndexManager::get_file_by_path(const QString &path) const
{
    // Resolved with the same function as the roots, so a path given in another spelling can still
    // match the stored one.
    const QString key = resolve_path_lenient(path);
    const QList<FileRecord> records = m_db->connection([&](Connection &conn) {
        return readRecords(conn, recordSelect() + QStringLiteral("WHERE original_path = ?"), {key});
    });
    return records.isEmpty() ? std::nullopt : std::optional<FileRecord>(records.first());
}

QList<FileRecord> FileIndexManager::search_files(const QString &query, const std::optional<QString> &extension,
                                                 int limit) const
{
    QString sql = recordSelect() + QStringLiteral("WHERE status = 'ACTIVE'");
    QVariantList params;
    // A query of nothing but white space adds no name filter, so the search then returns the first
    // active files up to the limit.
    const QString trimmed = textnum::strip(query);
    if (!trimmed.isEmpty()) {
        sql += QStringLiteral(" AND filename LIKE ? ESCAPE '\\'");
        params << like_contains_pattern(trimmed);
    }
    if (extension && !extension->isEmpty()) {
        QString wanted = *extension;
        // Extensions are compared without leading dots and in lower case: both .TXT and txt look
        // for txt.
        while (wanted.startsWith(QLatin1Char('.')))
            wanted.remove(0, 1);
        sql += QStringLiteral(" AND extension = ?");
        params << textnum::lower(wanted);
    }
    // BINARY collation: file names in byte order, as the index promises.
    sql += QStringLiteral(" ORDER BY filename COLLATE BINARY LIMIT ?");
    // Bound last, since its placeholder is the last in the statement; the optional name and
    // extension values must be added before it in the order of their clauses.
    params << limit;
    return m_db->connection([&](Connection &conn) { return readRecords(conn, sql, params); });
}

QList<FileRecord> FileIndexManager::get_all_files(const std::optional<FileStatus> &status, int limit, int offset) const
{
    QString sql = recordSelect();
    QVariantList params;
    // Without a status, rows in every state are returned, MISSING ones included, unlike in
    // search_files.
    if (status) {
        sql += QStringLiteral("WHERE status = ? ");
        params << to_text(*status);
    }
    sql += QStringLiteral("ORDER BY filename COLLATE BINARY LIMIT ? OFFSET ?");
    params << limit << offset;
    return m_db->connection([&](Connection &conn) { return readRecords(conn, sql, params); });
}

// Looks at the disk and corrects the stored status to match, so this const method can write to the
// database. An unknown id gives false and changes nothing.
bool FileIndexManager::verify_file_existence(qint64 file_id) const
{
    const std::optional<FileRecord> record = get_file_by_id(file_id);
    if (!record)
        return false;
    // Web addresses and shell places have no file to look for.
    if (!record->original_path.startsWith(QLatin1Char('/')))
        return false;
    struct stat info {};
    const bool exists = ::stat(record->original_path.toUtf8().constData(), &info) == 0;
    const FileStatus wanted = exists ? FileStatus::ACTIVE : FileStatus::MISSING;
    // The row is written, and its path noted, only when the status flips: an ACTIVE file that is
    // still there leaves last_verified_at as it was.
    if (record->status != wanted) {
        m_db->transaction([&](Connection &conn) {
            conn.execute(QStringLiteral("UPDATE indexed_files SET status = ?, last_verified_at = CURRENT_TIMESTAMP "
                                        "WHERE id = ?"),
                         {to_text(wanted), file_id});
        });
        m_db->target_notes().note(record->original_path);
    }
    return exists;
}

} // namespace kestrune::core
