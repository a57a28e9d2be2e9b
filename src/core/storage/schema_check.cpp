#include "core/storage/schema_check.h"

#include "core/storage/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>

namespace kestrune::core {

namespace {

constexpr int kNamedTables = 5;

QStringList tablesOf(Connection &connection)
{
    QStringList tables;
    for (const Row &row : connection.query_all(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
             "ORDER BY name")))
        tables.append(row.value(u"name").toString());
    return tables;
}

QStringList columnsOf(Connection &connection, const QString &table)
{
    QStringList columns;
    for (const Row &row : connection.query_all(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"),
                                               {table}))
        columns.append(row.value(u"name").toString());
    return columns;
}

int recordedVersion(Connection &connection)
{
    const auto row = connection.query_one(QStringLiteral("SELECT MAX(version) AS version FROM schema_migrations"));
    return row ? row->value(u"version").toInt() : 0;
}

// A read-only connection never writes the database file; SQLite may still
// make the "-wal" and "-shm" companions of a file in write-ahead mode.
Connection openReadOnly(const QString &path)
{
    ConnectionOptions options;
    options.uri = true;
    options.convert_declared_types = false;
    const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
                        + QStringLiteral("?mode=ro");
    return Connection::open(uri, options);
}

// Companion files the read-only look made beside a file that is not ours
// go again, so a refused file is left as it was found. Ones that were
// there before belong to the other program.
class CompanionFiles
{
public:
    explicit CompanionFiles(const QString &path)
        : m_wal(path + QStringLiteral("-wal"))
        , m_shm(path + QStringLiteral("-shm"))
        , m_hadWal(QFileInfo::exists(m_wal))
        , m_hadShm(QFileInfo::exists(m_shm))
    {
    }

    void remove_new_ones() const
    {
        if (!m_hadWal && QFileInfo(m_wal).size() == 0)
            QFile::remove(m_wal);
        if (!m_hadShm)
            QFile::remove(m_shm);
    }

private:
    QString m_wal;
    QString m_shm;
    bool m_hadWal;
    bool m_hadShm;
};

QString foreignMessage(const QStringList &tables)
{
    QStringList named = tables.mid(0, kNamedTables);
    if (tables.size() > kNamedTables)
        named.append(QStringLiteral("\u2026"));
    return QStringLiteral("The file is not a Kestrune database: it holds the tables of another program (%1) "
                          "and none of Kestrune's. It was left unchanged.")
        .arg(named.join(QStringLiteral(", ")));
}

QString shapeMessage(const QString &table)
{
    return QStringLiteral("The file is not a Kestrune database: its table %1 is not the one Kestrune makes. "
                          "It was left unchanged.")
        .arg(table);
}

QString strangersMessage(const QStringList &tables)
{
    QStringList named = tables.mid(0, kNamedTables);
    if (tables.size() > kNamedTables)
        named.append(QStringLiteral("\u2026"));
    return QStringLiteral("The file is not a Kestrune database: beside tables named like Kestrune's it holds tables "
                          "Kestrune never made (%1). It was left unchanged.")
        .arg(named.join(QStringLiteral(", ")));
}

// Columns that migrations appended to a table an earlier version made;
// every other column of today's table was there from the table's first
// version on (migrations 3, 7, 9 and 10).
const QMap<QString, QStringList> &appendedColumns()
{
    static const QMap<QString, QStringList> columns{
        {QStringLiteral("workspaces"),
         {QStringLiteral("wallpaper_type"), QStringLiteral("wallpaper_value"), QStringLiteral("uuid")}},
        {QStringLiteral("virtual_folders"),
         {QStringLiteral("is_expanded"), QStringLiteral("fence_width"), QStringLiteral("fence_height")}},
        {QStringLiteral("workspace_desktop_items"),
         {QStringLiteral("item_uuid"), QStringLiteral("vol_serial"), QStringLiteral("file_index"), QStringLiteral("dna"),
          QStringLiteral("source_lnk_path"), QStringLiteral("missing_silenced_path")}},
        {QStringLiteral("indexed_files"),
         {QStringLiteral("item_uuid"), QStringLiteral("vol_serial"), QStringLiteral("file_index"), QStringLiteral("dna"),
          QStringLiteral("missing_silenced_path")}},
    };
    return columns;
}

// A table of our name holds the columns some version of ours gave it: at
// least those of its first version and none beyond today's.
bool hasOurShape(const QStringList &present, const QString &table)
{
    const QStringList &current = current_schema_columns().value(table);
    const QStringList &appended = appendedColumns().value(table);
    for (const QString &column : present)
        if (!current.contains(column))
            return false;
    for (const QString &column : current)
        if (!appended.contains(column) && !present.contains(column))
            return false;
    return true;
}

QString newerMessage(int version)
{
    return QStringLiteral("The database was written by a newer release of Kestrune (schema version %1; this "
                          "release reads up to version %2). It was left unchanged: open it with that release "
                          "or a later one.")
        .arg(version)
        .arg(CURRENT_SCHEMA_VERSION);
}

// Refuses, or returns when the file may be brought to the current schema.
void judge(Connection &connection)
{
    const QStringList tables = tablesOf(connection);
    if (tables.isEmpty())
        return;
    const QMap<QString, QStringList> &ours = current_schema_columns();
    const bool anyOurs = std::any_of(tables.begin(), tables.end(), [&ours](const QString &t) { return ours.contains(t); });
    if (!anyOurs)
        throw DatabaseRefused(foreignMessage(tables));
    QStringList strangers;
    for (const QString &table : tables) {
        if (!ours.contains(table))
            strangers.append(table);
        else if (!hasOurShape(columnsOf(connection, table), table))
            throw DatabaseRefused(shapeMessage(table));
    }
    // Only a file that records our schema versions is ours beyond doubt;
    // its user may have added tables of their own. Without that record, a
    // table we never made means another program's file that merely shares
    // a table name with ours.
    if (!strangers.isEmpty() && !tables.contains(QStringLiteral("schema_migrations")))
        throw DatabaseRefused(strangersMessage(strangers));
    if (tables.contains(QStringLiteral("schema_migrations"))) {
        const int version = recordedVersion(connection);
        if (version > CURRENT_SCHEMA_VERSION)
            throw DatabaseRefused(newerMessage(version));
    }
}

} // namespace

DatabaseRefused::DatabaseRefused(const QString &message)
    : DatabaseError(SQLITE_CANTOPEN, message)
{
}

const QMap<QString, QStringList> &current_schema_columns()
{
    // The creating script holds the newest shape of every table; a private
    // in-memory database reads it back without a hand-kept second copy.
    static const QMap<QString, QStringList> columns = [] {
        ConnectionOptions options;
        options.convert_declared_types = false;
        Connection connection = Connection::open(QStringLiteral(":memory:"), options);
        connection.execute_script(QString::fromUtf8(SCHEMA_V1_SQL));
        QMap<QString, QStringList> map;
        for (const QString &table : tablesOf(connection))
            map.insert(table, columnsOf(connection, table));
        return map;
    }();
    return columns;
}

void check_database_file(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || (info.isFile() && info.size() == 0))
        return;
    const CompanionFiles companions(path);
    try {
        Connection connection = openReadOnly(path);
        judge(connection);
    } catch (const DatabaseRefused &) {
        companions.remove_new_ones();
        throw;
    }
}

void check_schema_columns(Connection &connection)
{
    const QMap<QString, QStringList> &expected = current_schema_columns();
    for (auto table = expected.cbegin(); table != expected.cend(); ++table) {
        // The migrations create every table they promise; one that is gone
        // after them cannot be rebuilt without its rows.
        const QStringList present = columnsOf(connection, table.key());
        if (present.isEmpty()) {
            throw DatabaseRefused(QStringLiteral("The database lacks its table %1; the file may be damaged or "
                                                 "changed by another program.")
                                      .arg(table.key()));
        }
        for (const QString &column : table.value()) {
            if (!present.contains(column)) {
                throw DatabaseRefused(QStringLiteral("The database table %1 lacks its column %2; the file may be "
                                                     "damaged or changed by another program.")
                                          .arg(table.key(), column));
            }
        }
    }
}

} // namespace kestrune::core
