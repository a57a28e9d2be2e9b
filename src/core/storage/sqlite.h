#pragma once

// A thin RAII layer over the SQLite C API. It keeps the transaction rules
// the rest of the program is written against: a connection starts with no
// transaction open, the first INSERT/UPDATE/DELETE/REPLACE begins a deferred
// one, schema statements outside a transaction apply at once, and closing a
// connection discards what it did not commit.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

struct sqlite3;

namespace kestrune::core {

// Every failure of the database layer: SQLite's result code (SQLITE_BUSY,
// SQLITE_CONSTRAINT, ...) and its message. Misuse of this layer (a closed
// connection, a foreign thread, a wrong number of parameters) carries
// SQLITE_MISUSE or SQLITE_RANGE.
class DatabaseError : public std::runtime_error
{
public:
    DatabaseError(int code, const QString &message);
    int code() const;
    QString message() const;

private:
    int m_code;
};

// One result row, read by column name (letter case ignored) or position.
// NULL reads as an invalid QVariant; INTEGER as qlonglong, REAL as double,
// TEXT as QString, BLOB as QByteArray. On connections that convert declared
// types, TIMESTAMP columns read as QDateTime (UTC) and DATE columns as QDate.
// Asking for a column the row does not have throws DatabaseError: a
// misspelt name must not pass for a NULL.
class Row
{
public:
    struct Columns;

    Row(std::shared_ptr<const Columns> columns, QVariantList values);

    // The values are the row's own: a reference stays good while the row lives.
    const QVariant &value(QStringView column) const;
    const QVariant &at(int index) const;
    bool contains(QStringView column) const;
    // The position of the column with that name, -1 for none. Every row of
    // one query has its columns in the same places, so a reader of many
    // rows may look its names up once and read by position.
    int index_of(QStringView column) const { return indexOf(column); }
    int size() const;
    QStringList columns() const;
    const QVariant &operator[](QStringView column) const { return value(column); }

private:
    int indexOf(QStringView column) const;

    std::shared_ptr<const Columns> m_columns;
    QVariantList m_values;
};

class RowReader;

struct ConnectionOptions
{
    // How long a statement waits for another connection's lock.
    int busy_timeout_ms = 3000;
    // Treat the name as a "file:" URI (needed for the shared in-memory database).
    bool uri = false;
    // Convert TIMESTAMP/DATE columns, by declared type or by a "name [type]"
    // column alias, into QDateTime/QDate.
    bool convert_declared_types = true;
};

// One SQLite connection. Move-only; closing (explicitly or on destruction)
// discards an open transaction. A connection belongs to the thread that
// opened it: using it from another thread throws DatabaseError.
class Connection
{
public:
    static Connection open(const QString &pathOrUri, const ConnectionOptions &options = {});

    Connection(Connection &&other) noexcept;
    Connection &operator=(Connection &&other) noexcept;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection();

    // Runs one statement (with positional "?" parameters) to its end and
    // returns the number of rows it changed (0 for anything but a data change).
    int execute(const QString &sql, const QVariantList &params = {});
    // Runs one statement and returns its first row, if any.
    std::optional<Row> query_one(const QString &sql, const QVariantList &params = {});
    // Runs one statement and returns all its rows.
    QList<Row> query_all(const QString &sql, const QVariantList &params = {});
    // Runs one statement and hands each of its rows to `visit` in turn.
    void query_each(const QString &sql, const QVariantList &params,
                    const std::function<void(const RowReader &)> &visit);
    // Runs one statement once per parameter row; returns the total changes.
    int execute_many(const QString &sql, const QList<QVariantList> &rows);
    // Commits an open transaction, then runs every statement of the script.
    void execute_script(const QString &sql);

    // Rows changed by the last execute()/execute_many() call.
    int changes() const;
    qint64 last_insert_rowid() const;

    bool in_transaction() const;
    void commit();   // no-op when no transaction is open
    void rollback(); // no-op when no transaction is open
    void close();
    bool is_open() const;

    sqlite3 *handle() const;

private:
    Connection(sqlite3 *db, const ConnectionOptions &options);

    void ensureUsable() const;
    [[noreturn]] void throwLastError() const;

    class Statement;
    friend class Statement;
    friend class RowReader;
    struct PreparedCache;

    sqlite3 *m_db = nullptr;
    // Statements prepared on this connection, kept for their next use: a
    // kept connection runs the same few statements over and over.
    std::unique_ptr<PreparedCache> m_prepared;
    ConnectionOptions m_options;
    std::thread::id m_owner;
    int m_lastChanges = 0;
};

// The row a statement has just stepped to, read where SQLite holds it: a
// reader of many rows of known columns spares a QVariant per column and a
// Row per row. Each read gives what the same read of the Row's value
// would (value(i).toString() and so on); only the common case of a
// column's storage class is read directly. Good only inside the call that
// hands it out.
class RowReader
{
public:
    // The value a Row holds at `index`.
    QVariant value(int index) const;
    // Whether the column is SQL NULL (the Row's value is invalid).
    bool is_null(int index) const;
    // value(index).toString(), toLongLong() and toDouble().
    QString text(int index) const;
    qint64 integer(int index) const;
    double real(int index) const;

private:
    friend class Connection;
    explicit RowReader(Connection::Statement &statement)
        : m_statement(statement)
    {
    }

    // The connection's statement being stepped.
    Connection::Statement &m_statement;
};

} // namespace kestrune::core
