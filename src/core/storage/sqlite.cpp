#include "core/storage/sqlite.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

#include <sqlite3.h>

#include <cctype>
#include <cstring>
#include <utility>
#include <limits>

namespace kestrune::core {

// ---------------------------------------------------------------------------
// DatabaseError

DatabaseError::DatabaseError(int code, const QString &message)
    : std::runtime_error(message.toStdString())
    , m_code(code)
{
}

int DatabaseError::code() const
{
    return m_code;
}

QString DatabaseError::message() const
{
    return QString::fromUtf8(what());
}

// ---------------------------------------------------------------------------
// Statement text helpers

namespace {

enum class Converter { None, Timestamp, Date };

bool isSqlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Skips white space and both comment forms (and, when asked, stray
// semicolons) so the first keyword of a statement can be read.
const char *skipNoise(const char *p, const char *end, bool alsoSemicolons)
{
    while (p < end) {
        if (isSqlSpace(*p) || (alsoSemicolons && *p == ';')) {
            ++p;
        } else if (*p == '-' && p + 1 < end && p[1] == '-') {
            while (p < end && *p != '\n')
                ++p;
        } else if (*p == '/' && p + 1 < end && p[1] == '*') {
            p += 2;
            while (p + 1 < end && !(p[0] == '*' && p[1] == '/'))
                ++p;
            p = (p + 1 < end) ? p + 2 : end;
        } else {
            break;
        }
    }
    return p;
}

bool startsWithKeyword(const char *p, const char *end, const char *keyword)
{
    const size_t length = std::strlen(keyword);
    if (size_t(end - p) < length || sqlite3_strnicmp(p, keyword, int(length)) != 0)
        return false;
    if (p + length == end)
        return true;
    const char next = p[length];
    return !(std::isalnum(static_cast<unsigned char>(next)) || next == '_');
}

// INSERT, UPDATE, DELETE and REPLACE begin the implicit transaction; so does
// a WITH clause that leads into one of them (SQLite knows it writes).
bool beginsDataChange(const char *sql, const char *end, sqlite3_stmt *stmt)
{
    const char *p = skipNoise(sql, end, false);
    for (const char *keyword : {"insert", "update", "delete", "replace"}) {
        if (startsWithKeyword(p, end, keyword))
            return true;
    }
    return startsWithKeyword(p, end, "with") && !sqlite3_stmt_readonly(stmt);
}

// A type name counts up to its first blank or parenthesis, letter case
// ignored, so "timestamp" and "DATE NOT NULL" both select a converter.
Converter converterFor(const char *typeName, size_t length)
{
    size_t cut = 0;
    while (cut < length && typeName[cut] != ' ' && typeName[cut] != '(')
        ++cut;
    if (cut == 9 && sqlite3_strnicmp(typeName, "TIMESTAMP", 9) == 0)
        return Converter::Timestamp;
    if (cut == 4 && sqlite3_strnicmp(typeName, "DATE", 4) == 0)
        return Converter::Date;
    return Converter::None;
}

// The parsers below read a column's UTF-8 bytes as they come: a date or
// time is ASCII, and any other byte fails it as any other character would.
// Making a text first cost a string for every converted value of every row.
using Bytes = QByteArrayView;

// Reads an unsigned decimal field of 1..maxDigits digits.
bool readNumber(Bytes text, qsizetype &pos, int maxDigits, int &out)
{
    int digits = 0;
    out = 0;
    while (pos < text.size() && digits < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        out = out * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits > 0;
}

bool expect(Bytes text, qsizetype &pos, char c)
{
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

bool readDate(Bytes text, qsizetype &pos, QDate &date)
{
    int year = 0, month = 0, day = 0;
    if (!readNumber(text, pos, 4, year) || !expect(text, pos, '-') || !readNumber(text, pos, 2, month)
        || !expect(text, pos, '-') || !readNumber(text, pos, 2, day))
        return false;
    date = QDate(year, month, day);
    return date.isValid();
}

// "YYYY-MM-DD HH:MM:SS" with an optional fraction, as CURRENT_TIMESTAMP
// writes it. The fraction is read to microseconds and kept to milliseconds,
// the precision QDateTime holds.
std::optional<QDateTime> parseTimestamp(Bytes text)
{
    qsizetype pos = 0;
    QDate date;
    int hours = 0, minutes = 0, seconds = 0;
    if (!readDate(text, pos, date) || !expect(text, pos, ' ') || !readNumber(text, pos, 2, hours)
        || !expect(text, pos, ':') || !readNumber(text, pos, 2, minutes) || !expect(text, pos, ':')
        || !readNumber(text, pos, 2, seconds))
        return std::nullopt;
    int microseconds = 0;
    if (expect(text, pos, '.')) {
        int digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (digits < 6) {
                microseconds = microseconds * 10 + (text[pos] - '0');
                ++digits;
            }
            ++pos;
        }
        if (digits == 0)
            return std::nullopt;
        for (; digits < 6; ++digits)
            microseconds *= 10;
    }
    if (pos != text.size())
        return std::nullopt;
    const QTime time(hours, minutes, seconds, microseconds / 1000);
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

std::optional<QDate> parseDate(Bytes text)
{
    qsizetype pos = 0;
    QDate date;
    if (!readDate(text, pos, date) || pos != text.size())
        return std::nullopt;
    return date;
}

// A text column's value: converted when its converter reads it, else the
// text itself.
QVariant convertText(Bytes utf8, Converter converter)
{
    if (converter == Converter::Timestamp) {
        if (auto value = parseTimestamp(utf8))
            return *value;
    } else if (converter == Converter::Date) {
        if (auto value = parseDate(utf8))
            return *value;
    }
    return QString::fromUtf8(utf8);
}

QString errorMessage(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Whether two of the names are the same but for letter case.
bool namesDifferOnlyInCase(const QStringList &names)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        for (qsizetype j = i + 1; j < names.size(); ++j) {
            if (names[i].size() == names[j].size() && names[i] != names[j]
                && names[i].compare(names[j], Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Row

struct Row::Columns
{
    QStringList names;
    // Two names that differ only in letter case ("ID" and "id"): only then
    // can a name spelled as asked come after an earlier one that matches
    // ignoring case.
    bool casesDiffer = false;
};

Row::Row(std::shared_ptr<const Columns> columns, QVariantList values)
    : m_columns(std::move(columns))
    , m_values(std::move(values))
{
}

int Row::indexOf(QStringView column) const
{
    // Called for every value of every row read by name, and names are
    // nearly always asked as spelled: the first name spelled so is also the
    // first that matches ignoring case, unless two names differ only in
    // case. A name of another length cannot match (case folding keeps
    // lengths); only the rest are folded and compared.
    const QStringList &names = m_columns->names;
    if (!m_columns->casesDiffer) {
        for (int i = 0; i < names.size(); ++i) {
            if (names[i].size() == column.size() && QStringView(names[i]) == column)
                return i;
        }
    }
    for (int i = 0; i < names.size(); ++i) {
        const QStringView name(names[i]);
        if (name.size() != column.size())
            continue;
        if (name == column || name.compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const QVariant &Row::value(QStringView column) const
{
    const int index = indexOf(column);
    if (index < 0)
        throw DatabaseError(SQLITE_RANGE, QStringLiteral("No column named %1").arg(column));
    return m_values[index];
}

const QVariant &Row::at(int index) const
{
    if (index < 0 || index >= m_values.size())
        throw DatabaseError(SQLITE_RANGE, QStringLiteral("No column at position %1").arg(index));
    return m_values[index];
}

bool Row::contains(QStringView column) const
{
    return indexOf(column) >= 0;
}

int Row::size() const
{
    return int(m_values.size());
}

QStringList Row::columns() const
{
    return m_columns->names;
}

// ---------------------------------------------------------------------------
// PreparedCache: statements kept prepared, by their text. Parsing and
// planning a statement costs more than running a small one, and the
// program runs the same few statements over and over. A cached statement
// is reset after each use, so it holds no lock between uses; a change of
// schema makes SQLite prepare it again by itself.

struct Connection::PreparedCache
{
    struct Entry
    {
        sqlite3_stmt *stmt = nullptr;
        bool dataChange = false;
    };

    // Enough for every statement of a busy code path; statements built with
    // a varying number of placeholders must not grow the cache for ever.
    static constexpr qsizetype kLimit = 64;

    ~PreparedCache() { clear(); }

    void clear()
    {
        for (const Entry &entry : std::as_const(entries))
            sqlite3_finalize(entry.stmt);
        entries.clear();
    }

    void keep(const QString &sql, Entry entry)
    {
        if (entries.size() >= kLimit)
            clear();
        entries.insert(sql, entry);
    }

    QHash<QString, Entry> entries;
};

// ---------------------------------------------------------------------------
// Statement: one prepared statement for one call, taken from the
// connection's cache or prepared and put there; reset on every path.

class Connection::Statement
{
public:
    Statement(Connection &connection, const QString &sql)
        : m_connection(connection)
        , m_db(connection.m_db)
    {
        if (!m_connection.m_prepared)
            m_connection.m_prepared = std::make_unique<PreparedCache>();
        const auto cached = m_connection.m_prepared->entries.constFind(sql);
        if (cached != m_connection.m_prepared->entries.constEnd()) {
            m_stmt = cached->stmt;
            m_dataChange = cached->dataChange;
            return;
        }
        const QByteArray utf8 = sql.toUtf8();
        const char *begin = utf8.constData();
        const char *end = begin + utf8.size();
        const char *tail = nullptr;
        sqlite3_stmt *prepared = nullptr;
        if (sqlite3_prepare_v2(m_db, begin, int(utf8.size()), &prepared, &tail) != SQLITE_OK)
            m_connection.throwLastError();
        if (skipNoise(tail, end, true) != end) {
            sqlite3_finalize(prepared);
            throw DatabaseError(SQLITE_MISUSE, QStringLiteral("You can only execute one statement at a time."));
        }
        if (!prepared)
            return; // only white space or comments: nothing to run or keep
        m_stmt = prepared;
        m_dataChange = beginsDataChange(begin, end, m_stmt);
        m_connection.m_prepared->keep(sql, {m_stmt, m_dataChange});
    }

    // Ends the run and lets go of the bound values (a copied blob need not
    // wait for the statement's next use).
    ~Statement()
    {
        if (m_stmt) {
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
        }
    }

    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool empty() const { return m_stmt == nullptr; }

    // Binds the parameters and, for a data change with no transaction
    // open, begins the deferred one the caller's commit will end.
    void start(const QVariantList &params)
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        bind(params);
        if (m_dataChange && sqlite3_get_autocommit(m_db)) {
            if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
                m_connection.throwLastError();
        }
        m_totalBefore = sqlite3_total_changes64(m_db);
    }

    // True while a row is ready.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        m_connection.throwLastError();
    }

    // Rows changed by the statement just run; DDL and queries change none.
    int changed() const
    {
        return sqlite3_total_changes64(m_db) == m_totalBefore ? 0 : sqlite3_changes(m_db);
    }

    Row row()
    {
        if (!m_columns)
            describeColumns();
        const int count = int(m_columns->names.size());
        QVariantList values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values.append(readColumn(i));
        return Row(m_columns, std::move(values));
    }

    // Whether column `i` is text read as it is stored, with no declared
    // type converting it.
    bool plainText(int i)
    {
        if (!m_columns)
            describeColumns();
        return sqlite3_column_type(m_stmt, i) == SQLITE_TEXT && m_converters[i] == Converter::None;
    }

    QString readText(int i)
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, i));
    }

    sqlite3_stmt *handle() const { return m_stmt; }

    // A column as row() reads it.
    QVariant column(int i) { return readColumn(i); }

private:
    void bind(const QVariantList &params)
    {
        const int expected = sqlite3_bind_parameter_count(m_stmt);
        if (expected != params.size()) {
            throw DatabaseError(SQLITE_RANGE,
                                QStringLiteral("Incorrect number of bindings supplied. The statement uses %1, "
                                               "and there are %2 supplied.")
                                    .arg(expected)
                                    .arg(params.size()));
        }
        for (int i = 0; i < expected; ++i)
            bindOne(i + 1, params[i]);
    }

    void bindText(int index, const QByteArray &utf8)
    {
        // constData() is never null, so an empty text binds '' and not NULL.
        check(sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    }

    void bindOne(int index, const QVariant &value)
    {
        if (!value.isValid() || value.isNull()) {
            check(sqlite3_bind_null(m_stmt, index));
            return;
        }
        switch (value.typeId()) {
        case QMetaType::Bool:
            check(sqlite3_bind_int64(m_stmt, index, value.toBool() ? 1 : 0));
            return;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            check(sqlite3_bind_int64(m_stmt, index, value.toLongLong()));
            return;
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong number = value.toULongLong();
            if (number > qulonglong(std::numeric_limits<qint64>::max()))
                throw DatabaseError(SQLITE_RANGE, QStringLiteral("Integer too large to store as SQLite INTEGER"));
            check(sqlite3_bind_int64(m_stmt, index, qint64(number)));
            return;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            check(sqlite3_bind_double(m_stmt, index, value.toDouble()));
            return;
        case QMetaType::QString:
            bindText(index, value.toString().toUtf8());
            return;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            check(sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT));
            return;
        }
        case QMetaType::QDateTime: {
            const QDateTime moment = value.toDateTime();
            if (!moment.isValid())
                check(sqlite3_bind_null(m_stmt, index));
            else
                bindText(index, moment.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8());
            return;
        }
        case QMetaType::QDate: {
            const QDate date = value.toDate();
            if (!date.isValid())
                check(sqlite3_bind_null(m_stmt, index));
            else
                bindText(index, date.toString(QStringLiteral("yyyy-MM-dd")).toUtf8());
            return;
        }
        default:
            throw DatabaseError(SQLITE_MISUSE, QStringLiteral("Unsupported parameter type %1 at position %2")
                                                   .arg(QString::fromLatin1(value.typeName()))
                                                   .arg(index));
        }
    }

    void check(int rc)
    {
        if (rc != SQLITE_OK)
            m_connection.throwLastError();
    }

    // Column names and converters, worked out once per statement and shared
    // by every row it yields.
    void describeColumns()
    {
        auto columns = std::make_shared<Row::Columns>();
        const int count = sqlite3_column_count(m_stmt);
        m_converters.clear();
        for (int i = 0; i < count; ++i) {
            QString name = QString::fromUtf8(sqlite3_column_name(m_stmt, i));
            Converter converter = Converter::None;
            if (m_connection.m_options.convert_declared_types) {
                converter = aliasConverter(name);
                if (converter == Converter::None) {
                    if (const char *declared = sqlite3_column_decltype(m_stmt, i))
                        converter = converterFor(declared, std::strlen(declared));
                }
            }
            columns->names.append(name);
            m_converters.append(converter);
        }
        columns->casesDiffer = namesDifferOnlyInCase(columns->names);
        m_columns = std::move(columns);
    }

    // "created [timestamp]" is converted by the bracketed type and reported
    // as "created".
    static Converter aliasConverter(QString &name)
    {
        if (!name.endsWith(u']'))
            return Converter::None;
        const qsizetype open = name.lastIndexOf(QLatin1String(" ["));
        if (open < 0)
            return Converter::None;
        const QByteArray type = name.mid(open + 2, name.size() - open - 3).toUtf8();
        name.truncate(open);
        return converterFor(type.constData(), size_t(type.size()));
    }

    QVariant readColumn(int i)
    {
        if (!m_columns)
            describeColumns();
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER:
            return qlonglong(sqlite3_column_int64(m_stmt, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(m_stmt, i);
        case SQLITE_TEXT: {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
            const Bytes utf8(text, sqlite3_column_bytes(m_stmt, i));
            return m_converters[i] == Converter::None ? QVariant(QString::fromUtf8(utf8)) : convertText(utf8, m_converters[i]);
        }
        case SQLITE_BLOB: {
            const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, i));
            return QByteArray(data, sqlite3_column_bytes(m_stmt, i));
        }
        default:
            return QVariant();
        }
    }

    Connection &m_connection;
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_dataChange = false;
    sqlite3_int64 m_totalBefore = 0;
    std::shared_ptr<const Row::Columns> m_columns;
    QList<Converter> m_converters;
};

// ---------------------------------------------------------------------------
// RowReader

QVariant RowReader::value(int index) const
{
    return m_statement.column(index);
}

bool RowReader::is_null(int index) const
{
    return sqlite3_column_type(m_statement.handle(), index) == SQLITE_NULL;
}

QString RowReader::text(int index) const
{
    Connection::Statement &statement = m_statement;
    return statement.plainText(index) ? statement.readText(index) : statement.column(index).toString();
}

qint64 RowReader::integer(int index) const
{
    Connection::Statement &statement = m_statement;
    if (sqlite3_column_type(statement.handle(), index) == SQLITE_INTEGER)
        return sqlite3_column_int64(statement.handle(), index);
    return statement.column(index).toLongLong();
}

double RowReader::real(int index) const
{
    Connection::Statement &statement = m_statement;
    if (sqlite3_column_type(statement.handle(), index) == SQLITE_FLOAT)
        return sqlite3_column_double(statement.handle(), index);
    return statement.column(index).toDouble();
}

// ---------------------------------------------------------------------------
// Connection

Connection::Connection(sqlite3 *db, const ConnectionOptions &options)
    : m_db(db)
    , m_options(options)
    , m_owner(std::this_thread::get_id())
{
}

Connection Connection::open(const QString &pathOrUri, const ConnectionOptions &options)
{
    sqlite3 *db = nullptr;
    // A connection is used only on the thread that opened it (every call
    // checks), so SQLite's own lock around each call on it, a mutex taken
    // and released for every column of every row read, guards nothing:
    // "multi-thread" mode drops it and keeps the locks of what connections
    // share (a shared cache among them).
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX
                      | (options.uri ? SQLITE_OPEN_URI : 0);
    const int rc = sqlite3_open_v2(pathOrUri.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const int code = db ? sqlite3_errcode(db) : rc;
        const QString message = db ? errorMessage(db) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DatabaseError(code, message);
    }
    sqlite3_busy_timeout(db, options.busy_timeout_ms);
    return Connection(db, options);
}

Connection::Connection(Connection &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_prepared(std::move(other.m_prepared))
    , m_options(other.m_options)
    , m_owner(other.m_owner)
    , m_lastChanges(other.m_lastChanges)
{
}

Connection &Connection::operator=(Connection &&other) noexcept
{
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_prepared = std::move(other.m_prepared);
        m_options = other.m_options;
        m_owner = other.m_owner;
        m_lastChanges = other.m_lastChanges;
    }
    return *this;
}

Connection::~Connection()
{
    close();
}

void Connection::ensureUsable() const
{
    if (!m_db)
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("Cannot operate on a closed database."));
    if (std::this_thread::get_id() != m_owner) {
        throw DatabaseError(SQLITE_MISUSE,
                            QStringLiteral("A database connection can only be used on the thread that opened it."));
    }
}

void Connection::throwLastError() const
{
    throw DatabaseError(sqlite3_errcode(m_db), errorMessage(m_db));
}

int Connection::execute(const QString &sql, const QVariantList &params)
{
    ensureUsable();
    Statement statement(*this, sql);
    m_lastChanges = 0;
    if (statement.empty())
        return 0;
    statement.start(params);
    while (statement.step()) {
    }
    m_lastChanges = statement.changed();
    return m_lastChanges;
}

std::optional<Row> Connection::query_one(const QString &sql, const QVariantList &params)
{
    ensureUsable();
    Statement statement(*this, sql);
    if (statement.empty())
        return std::nullopt;
    statement.start(params);
    if (!statement.step())
        return std::nullopt;
    return statement.row();
}

QList<Row> Connection::query_all(const QString &sql, const QVariantList &params)
{
    ensureUsable();
    Statement statement(*this, sql);
    QList<Row> rows;
    if (statement.empty())
        return rows;
    statement.start(params);
    while (statement.step())
        rows.append(statement.row());
    return rows;
}

void Connection::query_each(const QString &sql, const QVariantList &params,
                            const std::function<void(const RowReader &)> &visit)
{
    ensureUsable();
    Statement statement(*this, sql);
    if (statement.empty())
        return;
    statement.start(params);
    const RowReader reader(statement);
    while (statement.step())
        visit(reader);
}

int Connection::execute_many(const QString &sql, const QList<QVariantList> &rows)
{
    ensureUsable();
    Statement statement(*this, sql);
    m_lastChanges = 0;
    if (statement.empty())
        return 0;
    int total = 0;
    for (const QVariantList &params : rows) {
        statement.start(params);
        while (statement.step()) {
        }
        total += statement.changed();
    }
    m_lastChanges = total;
    return total;
}

void Connection::execute_script(const QString &sql)
{
    ensureUsable();
    commit();
    const QByteArray script = sql.toUtf8();
    const char *p = script.constData();
    const char *end = p + script.size();
    while (p < end) {
        sqlite3_stmt *raw = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(m_db, p, int(end - p), &raw, &tail) != SQLITE_OK)
            throwLastError();
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> stmt(raw, &sqlite3_finalize);
        p = tail;
        if (!stmt)
            continue; // only white space or a comment was left
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            throwLastError();
    }
}

int Connection::changes() const
{
    return m_lastChanges;
}

qint64 Connection::last_insert_rowid() const
{
    ensureUsable();
    return sqlite3_last_insert_rowid(m_db);
}

bool Connection::in_transaction() const
{
    ensureUsable();
    return sqlite3_get_autocommit(m_db) == 0;
}

void Connection::commit()
{
    if (!in_transaction())
        return;
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        throwLastError();
}

void Connection::rollback()
{
    if (!in_transaction())
        return;
    if (sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
        throwLastError();
}

void Connection::close()
{
    // sqlite3_close_v2 rolls back an open transaction; with the kept
    // statements finalised first, the handle goes at once.
    m_prepared.reset();
    if (m_db)
        sqlite3_close_v2(std::exchange(m_db, nullptr));
}

bool Connection::is_open() const
{
    return m_db != nullptr;
}

sqlite3 *Connection::handle() const
{
    return m_db;
}

} // namespace kestrune::core
