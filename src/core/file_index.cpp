/*
 * Builds SELECT statements over `indexed_files` and turns the rows into FileRecords. The SQL text
 * grows piece by piece while the values are bound, so each value has to be appended in the order
 * of its placeholder. Both queries share one column list and one row conversion, which must be
 * changed together.
 */
#include "core/file_index.h"

#include "core/database.h"
#include "core/sqlite.h"

namespace kestrune::core {

namespace {

// Fills only the columns selected by kRecordColumns; the other fields of the record, such as size
// and times, keep their defaults.
FileRecord file_record_of(const Row &row)
{
    FileRecord record;
    record.id = row.value(u"id").toLongLong();
    record.original_path = row.value(u"original_path").toString();
    record.filename = row.value(u"filename").toString();
    record.extension = row.value(u"extension").toString();
    const QString status = row.value(u"status").toString();
    // Any text other than these two, even an unknown one, reads as ACTIVE.
    record.status = status == QLatin1String("MISSING") ? FileStatus::MISSING
                    : status == QLatin1String("ERROR") ? FileStatus::ERROR
                                                        : FileStatus::ACTIVE;
    return record;
}

// The trailing space matters: callers append WHERE or ORDER BY directly.
const char *const kRecordColumns = "SELECT id, original_path, filename, extension, status FROM indexed_files ";

} // namespace

QString like_contains_pattern(const QString &text)
{
    QString escaped = text;
    // The backslash goes first; done later, it would double the ones added for "%" and "_".
    // "50%_a" becomes "%50\%\_a%".
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

FileIndexManager::FileIndexManager(std::shared_ptr<DatabaseManager> db_manager)
    : m_db(std::move(db_manager))
{
}

QList<FileRecord> FileIndexManager::search_files(const QString &query, const std::optional<QString> &extension,
                                                 int limit) const
{
    QString sql = QString::fromLatin1(kRecordColumns) + QStringLiteral("WHERE status = 'ACTIVE'");
    QVariantList params;
    const QString trimmed = query.trimmed();
    if (!trimmed.isEmpty()) {
        sql += QStringLiteral(" AND filename LIKE ? ESCAPE '\\'");
        params << like_contains_pattern(trimmed);
    }
    // "..TXT" is looked up as "txt". The comparison is exact, so it finds rows whose extension is
    // stored in lower case without a dot.
    if (extension) {
        QString wanted = *extension;
        while (wanted.startsWith(QLatin1Char('.')))
            wanted.remove(0, 1);
        sql += QStringLiteral(" AND extension = ?");
        params << wanted.toLower();
    }
    // BINARY collation: file names in byte order, as the index promises.
    sql += QStringLiteral(" ORDER BY filename COLLATE BINARY LIMIT ?");
    params << limit;
    return m_db->connection([&](Connection &conn) {
        QList<FileRecord> records;
        for (const Row &row : conn.query_all(sql, params))
            records.append(file_record_of(row));
        return records;
    });
}

QList<FileRecord> FileIndexManager::get_all_files(const std::optional<FileStatus> &status, int limit, int offset) const
{
    QString sql = QString::fromLatin1(kRecordColumns);
    QVariantList params;
    if (status) {
        sql += QStringLiteral("WHERE status = ? ");
        params << to_text(*status);
    }
    // SQLite takes a negative limit as no limit. The status, when given, is already bound ahead of
    // these two.
    sql += QStringLiteral("ORDER BY filename LIMIT ? OFFSET ?");
    params << limit << offset;
    return m_db->connection([&](Connection &conn) {
        QList<FileRecord> records;
        for (const Row &row : conn.query_all(sql, params))
            records.append(file_record_of(row));
        return records;
    });
}

} // namespace kestrune::core
