/*
 * Runs Connection, Row, RowReader and DatabaseError against real SQLite databases and checks
 * transactions, value conversion, parameter binding, error codes, locking and the reuse of
 * prepared statements. Most tests take a path from freshDbPath and open it with openFile, so they
 * share no state and can run in any order. A data change opens an implicit transaction that lasts
 * until a commit, rollback, script or close, so tests that let a second connection see or change
 * the data must end that transaction first. Table-driven tests name each case with SCOPED_TRACE,
 * so that a failure inside a loop tells which case it belongs to.
 */
#include "core/storage/sqlite.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QFileInfo>

#include <sqlite3.h>

#include <iterator>
#include <thread>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::Connection;
using kestrune::core::ConnectionOptions;
using kestrune::core::DatabaseError;

namespace {

// Loops call this once per case and then create the same table t, so they depend on each call
// giving a new directory. With a shared one, the second CREATE TABLE would fail because the table
// already exists. SQLite creates the file itself when it is opened.
QString freshDbPath()
{
    return kestrune::test::makeTempDir(QStringLiteral("sqlite")) + QStringLiteral("/test.db");
}

// busyMs is how long a statement waits for another connection's lock before it fails. The lock
// test passes a short wait so that its expected failure comes soon.
Connection openFile(const QString &path, int busyMs = 3000)
{
    ConnectionOptions options;
    options.busy_timeout_ms = busyMs;
    return Connection::open(path, options);
}

// The table name is joined into the SQL because SQLite binds values, not identifiers, so pass only
// fixed names. COUNT(*) yields one row even for an empty table, which is why the optional is
// dereferenced unchecked. A missing table throws, so a result of 0 also shows that the table
// exists.
qlonglong countRows(Connection &conn, const QString &table)
{
    return conn.query_one(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table)->value(u"n").toLongLong();
}

} // namespace

TEST(Sqlite, FreshConnectionHasNoTransactionAndCommitIsANoOp)
{
    Connection conn = openFile(freshDbPath());
    EXPECT_TRUE(conn.is_open());
    EXPECT_FALSE(conn.in_transaction());
    // SQLite itself rejects a bare COMMIT or ROLLBACK when no transaction is active, so the
    // Connection has to leave these calls without effect.
    EXPECT_NO_THROW(conn.commit());
    EXPECT_NO_THROW(conn.rollback());
    EXPECT_FALSE(conn.in_transaction());
}

TEST(Sqlite, OnlyDataChangesBeginTheImplicitTransaction)
{
    struct Case
    {
        const char *name;
        const char *sql;
        bool opensTransaction;
    };
    // The kind of statement decides, not its effect: the DELETE runs on an empty table, changes
    // nothing and still opens a transaction. The keyword must be found past blanks and both
    // comment styles, in either letter case, and behind a WITH clause, where INSERT opens a
    // transaction and SELECT does not.
    const Case cases[] = {
        {"insert", "INSERT INTO t (v) VALUES (1)", true},
        {"insert after comments", "  -- leading note\n /* block */ insert into t (v) values (2)", true},
        {"update", "UPDATE t SET v = 3", true},
        {"delete", "DELETE FROM t WHERE v = 99", true},
        {"replace", "REPLACE INTO t (id, v) VALUES (1, 4)", true},
        {"with insert", "WITH x(a) AS (SELECT 5) INSERT INTO t (v) SELECT a FROM x", true},
        {"select", "SELECT v FROM t", false},
        {"with select", "WITH x(a) AS (SELECT 1) SELECT a FROM x", false},
        {"create", "CREATE TABLE other (a INTEGER)", false},
        {"alter", "ALTER TABLE t ADD COLUMN extra TEXT", false},
        {"drop", "DROP TABLE IF EXISTS nothing_here", false},
        {"pragma", "PRAGMA user_version", false},
        {"word starting with a keyword", "SELECT 1 AS inserted", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own connection: a transaction left open by the insert case would
        // make in_transaction() true for the select case too.
        Connection conn = openFile(freshDbPath());
        conn.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER)"));
        // CREATE TABLE must leave no transaction behind, or the check after the tested statement
        // would say nothing about that statement.
        ASSERT_FALSE(conn.in_transaction());
        conn.execute(QString::fromUtf8(c.sql));
        EXPECT_EQ(conn.in_transaction(), c.opensTransaction);
    }
}

TEST(Sqlite, SchemaStatementsOutsideATransactionApplyAtOnce)
{
    const QString path = freshDbPath();
    Connection writer = openFile(path);
    writer.execute(QStringLiteral("CREATE TABLE t (v INTEGER)"));
    // The writer is still open and has not called commit. Another connection counts 0 rows instead
    // of throwing, so the CREATE is already visible outside the writer.
    Connection reader = openFile(path);
    EXPECT_EQ(countRows(reader, QStringLiteral("t")), 0);
}

TEST(Sqlite, ClosingWithAnOpenTransactionDiscardsItsChanges)
{
    const QString path = freshDbPath();
    {
        Connection conn = openFile(path);
        conn.execute(QStringLiteral("CREATE TABLE t (v INTEGER)"));
        conn.execute(QStringLiteral("INSERT INTO t (v) VALUES (1)"));
        // Splits the two rows: the first is committed, the second starts a new transaction that
        // close() must drop. The final count tells the outcomes apart: 1 is right, 2 would mean
        // close commits, 0 would mean the commit was lost.
        conn.commit();
        conn.execute(QStringLiteral("INSERT INTO t (v) VALUES (2)"));
        ASSERT_TRUE(conn.in_transaction());
        conn.close();
        EXPECT_FALSE(conn.is_open());
    }
    Connection check = openFile(path);
    EXPECT_EQ(countRows(check, QStringLiteral("t")), 1);
}

TEST(Sqlite, RollbackUndoesTheOpenTransaction)
{
    Connection conn = openFile(freshDbPath());
    conn.execute(QStringLiteral("CREATE TABLE t (v INTEGER)"));
    conn.execute(QStringLiteral("INSERT INTO t (v) VALUES (1)"));
    conn.rollback();
    EXPECT_FALSE(conn.in_transaction());
    // The table outlives the rollback because it was created before the INSERT opened the
    // transaction. If the CREATE had been part of it, this count would throw.
    EXPECT_EQ(countRows(conn, QStringLiteral("t")), 0);
}

TEST(Sqlite, ScriptCommitsTheOpenTransactionFirst)
{
    const QString path = freshDbPath();
    Connection conn = openFile(path);
    conn.execute(QStringLiteral("CREATE TABLE t (v INTEGER)"));
    conn.execute(QStringLiteral("INSERT INTO t (v) VALUES (1)"));
    ASSERT_TRUE(conn.in_transaction());
    // The comment between the statements and the one after the last semicolon must both be
    // skipped, not run as statements or reported as errors.
    conn.execute_script(QStringLiteral("CREATE TABLE a (x INTEGER);\n-- note\nCREATE TABLE b (y INTEGER); /* end */"));
    EXPECT_FALSE(conn.in_transaction());
    // A second connection sees only committed data, so its count of 1 in t shows that the pending
    // INSERT was committed and not merely visible to conn.
    Connection other = openFile(path);
    EXPECT_EQ(countRows(other, QStringLiteral("t")), 1);
    EXPECT_EQ(countRows(other, QStringLiteral("a")), 0);
    EXPECT_EQ(countRows(other, QStringLiteral("b")), 0);
}

TEST(Sqlite, ScriptStopsAtTheFirstFailingStatement)
{
    Connection conn = openFile(freshDbPath());
    try {
        // The second CREATE repeats the first and fails, so the third must not run.
        conn.execute_script(QStringLiteral("CREATE TABLE a (x); CREATE TABLE a (x); CREATE TABLE c (z);"));
        // FAIL returns from the test, so the checks after the catch block run only when the
        // expected error was thrown.
        FAIL() << "expected an error";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.code(), SQLITE_ERROR);
        EXPECT_TRUE(error.message().contains(QStringLiteral("already exists")));
    }
    // A failing script is not undone as a whole: table a, made before the error, stays, while c
    // was never reached.
    EXPECT_TRUE(conn.query_one(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'a'")).has_value());
    EXPECT_FALSE(conn.query_one(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'c'")).has_value());
}

TEST(Sqlite, DeclaredTypesConvertOnlyWhenAsked)
{
    struct Case
    {
        const char *name;
        const char *stored;
        const char *column;
        bool convert;
        QVariant expected;
    };
    const QDateTime noon(QDate(2024, 3, 9), QTime(12, 0, 5), Qt::UTC);
    const QDateTime withFraction(QDate(2024, 3, 9), QTime(12, 0, 5, 123), Qt::UTC);
    // Conversion is all or nothing: text that does not fit the declared type comes back unchanged,
    // neither as an error nor as an invalid value. A fraction counts as decimal digits of a
    // second, so .1 means 100 ms, not 1 ms, and .123456 is cut to 123 ms.
    const Case cases[] = {
        {"timestamp converts", "2024-03-09 12:00:05", "ts", true, noon},
        {"fraction is kept to milliseconds", "2024-03-09 12:00:05.123456", "ts", true, withFraction},
        {"short fraction is padded", "2024-03-09 12:00:05.1", "ts",
         true, QDateTime(QDate(2024, 3, 9), QTime(12, 0, 5, 100), Qt::UTC)},
        {"date-only text in a timestamp column stays text", "2024-03-09", "ts", true, QStringLiteral("2024-03-09")},
        {"garbage stays text", "yesterday", "ts", true, QStringLiteral("yesterday")},
        {"impossible date stays text", "2024-02-30 10:00:00", "ts", true, QStringLiteral("2024-02-30 10:00:00")},
        {"date converts", "2024-03-09", "d", true, QDate(2024, 3, 9)},
        {"date with time stays text", "2024-03-09 10:00:00", "d", true, QStringLiteral("2024-03-09 10:00:00")},
        {"lower-case declared type converts", "2024-03-09 12:00:05", "lower_ts", true, noon},
        {"plain text column untouched", "2024-03-09 12:00:05", "txt", true, QStringLiteral("2024-03-09 12:00:05")},
        {"no conversion when switched off", "2024-03-09 12:00:05", "ts", false, QStringLiteral("2024-03-09 12:00:05")},
        {"no date conversion when switched off", "2024-03-09", "d", false, QStringLiteral("2024-03-09")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionOptions options;
        options.convert_declared_types = c.convert;
        Connection conn = Connection::open(freshDbPath(), options);
        conn.execute(QStringLiteral("CREATE TABLE t (ts TIMESTAMP, d DATE, lower_ts timestamp, txt TEXT)"));
        // Only the column name is formatted into the SQL, while the stored text is bound as a
        // parameter, so it reaches the column exactly as the case spells it.
        conn.execute(QStringLiteral("INSERT INTO t (%1) VALUES (?)").arg(QString::fromUtf8(c.column)),
                     {QString::fromUtf8(c.stored)});
        const QVariant value = conn.query_one(QStringLiteral("SELECT %1 FROM t").arg(QString::fromUtf8(c.column)))
                                   ->value(QString::fromUtf8(c.column));
        EXPECT_EQ(value.typeId(), c.expected.typeId());
        EXPECT_EQ(value, c.expected);
        // QDateTime equality compares instants, so a local time for the same moment would pass the
        // check above. The time spec therefore needs a check of its own.
        if (value.typeId() == QMetaType::QDateTime) {
            EXPECT_EQ(value.toDateTime().timeSpec(), Qt::UTC);
        }
    }
}

TEST(Sqlite, ColumnAliasWithBracketedTypeConvertsAndIsRenamed)
{
    // Expressions have no declared type, so here the bracketed part of the alias picks the
    // converter. That suffix is cut from the column name even when it selects no conversion:
    // "other [blob]" becomes "other" and its value stays the text x.
    Connection conn = openFile(freshDbPath());
    const auto row = conn.query_one(QStringLiteral("SELECT '2024-01-02 03:04:05' AS \"made [timestamp]\", "
                                                   "'2024-01-02' AS \"day [DATE]\", 'x' AS \"other [blob]\""));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->columns(), (QStringList{"made", "day", "other"}));
    EXPECT_EQ(row->value(u"made"), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_EQ(row->value(u"day"), QDate(2024, 1, 2));
    EXPECT_EQ(row->value(u"other"), QStringLiteral("x"));
}

// A converted column is read from the bytes SQLite holds: characters
// beyond ASCII where a digit or a mark belongs, bytes that are no UTF-8,
// and a NUL after a date all fail the conversion and give the text back as
// SQLite's UTF-8 decodes to, whatever the converter.
TEST(Sqlite, ConvertedTextBeyondAsciiStaysText)
{
    struct Case
    {
        const char *name;
        const char *expression;
        const char *type;
        QVariant expected;
    };
    const QDateTime noon(QDate(2024, 3, 9), QTime(12, 0, 5), Qt::UTC);
    // Bytes that cannot stand in an SQL text literal, such as a NUL or broken UTF-8, are brought
    // in by casting a blob to TEXT. The long fraction shows cutting, not rounding: .999999 gives
    // 999 ms, where rounding would move the time on to 12:00:06.
    const Case cases[] = {
        {"timestamp", "'2024-03-09 12:00:05'", "timestamp", noon},
        {"long fraction cut to milliseconds", "'2024-03-09 12:00:05.999999'", "timestamp",
         QDateTime(QDate(2024, 3, 9), QTime(12, 0, 5, 999), Qt::UTC)},
        {"date", "'2024-03-09'", "date", QDate(2024, 3, 9)},
        {"full-width year", "'\uFF12\uFF10\uFF12\uFF14-03-09 12:00:05'", "timestamp",
         QStringLiteral("\uFF12\uFF10\uFF12\uFF14-03-09 12:00:05")},
        {"Arabic-Indic hour digit", "'2024-03-09 ' || char(0x661) || '2:00:05'", "timestamp",
         QStringLiteral("2024-03-09 \u06612:00:05")},
        {"accent after the seconds", "'2024-03-09 12:00:05\u00e9'", "timestamp",
         QStringLiteral("2024-03-09 12:00:05\u00e9")},
        {"emoji after the fraction", "'2024-03-09 12:00:05.5\U0001F600'", "timestamp",
         QStringLiteral("2024-03-09 12:00:05.5\U0001F600")},
        {"no-break space for the blank", "'2024-03-09' || char(0xa0) || '12:00:05'", "timestamp",
         QStringLiteral("2024-03-09\u00a012:00:05")},
        {"accent after a date", "'2024-03-09\u00e9'", "date", QStringLiteral("2024-03-09\u00e9")},
        {"byte that is no UTF-8 after a date", "CAST(X'323032342D30332D3039FF' AS TEXT)", "date",
         QString::fromUtf8("2024-03-09\xff")},
        {"byte that is no UTF-8 as a digit", "CAST(X'323032342D30332DB039' AS TEXT)", "date",
         QString::fromUtf8("2024-03-\xb0" "9")},
        {"NUL after a date", "CAST(X'323032342D30332D303900' AS TEXT)", "date",
         QStringLiteral("2024-03-09") + QChar(u'\0')},
        {"NUL after a timestamp", "CAST(X'323032342D30332D30392031323A30303A303500' AS TEXT)", "timestamp",
         QStringLiteral("2024-03-09 12:00:05") + QChar(u'\0')},
    };
    // One connection can serve all the cases because each is a plain SELECT that creates nothing
    // and opens no transaction.
    Connection conn = openFile(freshDbPath());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto row = conn.query_one(
            QStringLiteral("SELECT %1 AS \"v [%2]\"").arg(QString::fromUtf8(c.expression), QString::fromUtf8(c.type)));
        ASSERT_TRUE(row);
        const QVariant &value = row->value(u"v");
        EXPECT_EQ(value.typeId(), c.expected.typeId());
        EXPECT_EQ(value, c.expected);
    }
}

TEST(Sqlite, CurrentTimestampReadsBackAsUtcDateTime)
{
    Connection conn = openFile(freshDbPath());
    conn.execute(QStringLiteral("CREATE TABLE t (v INTEGER, at TIMESTAMP DEFAULT CURRENT_TIMESTAMP)"));
    // CURRENT_TIMESTAMP holds whole seconds, so the stored time can lie before the moment of the
    // INSERT. With a clock at 12:00:05.900 the row holds 12:00:05, and the slack taken here and in
    // the comparison puts the lower bound at 12:00:03.900.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    conn.execute(QStringLiteral("INSERT INTO t (v) VALUES (1)"));
    const QDateTime at = conn.query_one(QStringLiteral("SELECT at FROM t"))->value(u"at").toDateTime();
    EXPECT_EQ(at.timeSpec(), Qt::UTC);
    EXPECT_GE(at, before.addSecs(-1));
    EXPECT_LE(at, QDateTime::currentDateTimeUtc().addSecs(1));
}

TEST(Sqlite, RowsReadByNameIgnoringCaseOrByPosition)
{
    Connection conn = openFile(freshDbPath());
    const auto row = conn.query_one(QStringLiteral("SELECT 1 AS Key, 'two' AS value, NULL AS Empty"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->size(), 3);
    for (const auto *name : {u"key", u"KEY", u"Key"})
        EXPECT_EQ(row->value(name), QVariant(qlonglong(1)));
    EXPECT_EQ((*row)[u"VALUE"], QStringLiteral("two"));
    EXPECT_EQ(row->at(1), QStringLiteral("two"));
    // A NULL column is present and reads as an invalid QVariant, whereas an unknown name throws,
    // so callers can tell the two apart.
    EXPECT_TRUE(row->contains(u"empty"));
    EXPECT_FALSE(row->value(u"EMPTY").isValid());
    EXPECT_FALSE(row->contains(u"missing"));
    EXPECT_THROW(row->value(u"missing"), DatabaseError);
    // Three columns have the positions 0 to 2, so 3 is the first one past the end. Negative
    // positions are refused as well.
    EXPECT_THROW(row->at(3), DatabaseError);
    EXPECT_THROW(row->at(-1), DatabaseError);

    // Of two names alike but for case, the first answers however it is
    // spelled, the exact spelling of the second one too.
    const auto twins = conn.query_one(QStringLiteral("SELECT 1 AS id, 2 AS ID"));
    ASSERT_TRUE(twins);
    for (const auto *name : {u"id", u"ID", u"Id"})
        EXPECT_EQ(twins->value(name), QVariant(qlonglong(1)));

    // Positions by name, for reading many rows by position.
    EXPECT_EQ(row->index_of(u"value"), 1);
    EXPECT_EQ(row->index_of(u"KEY"), 0);
    // Unlike value(), which throws for an unknown name, index_of answers -1, so check its result
    // before using it as a position.
    EXPECT_EQ(row->index_of(u"missing"), -1);
    EXPECT_EQ(twins->index_of(u"ID"), 0);
}

// Each kind of value a row holds answers alike by its name and by its
// place, and keeps answering while the row lives.
TEST(Sqlite, EveryKindOfValueReadsAlikeByNameAndPosition)
{
    struct Column
    {
        const char *name;
        QVariant expected;
    };
    // The order must match the SELECT list below, since an entry's index is also its expected
    // column position. The byte array is given its length because it contains a NUL, at which a
    // plain C string would end.
    const Column columns[] = {
        {"whole", QVariant(qlonglong(-7))},
        {"real", QVariant(2.5)},
        {"text", QStringLiteral("caf\u00e9")},
        {"bytes", QByteArray("\x01\x00\x02", 3)},
        {"absent", QVariant()},
        {"made", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)},
        {"day", QDate(2024, 1, 2)},
    };
    Connection conn = openFile(freshDbPath());
    const auto row = conn.query_one(QStringLiteral("SELECT -7 AS whole, 2.5 AS real, 'caf\u00e9' AS text, "
                                                   "X'010002' AS bytes, NULL AS absent, "
                                                   "'2024-01-02 03:04:05' AS \"made [timestamp]\", "
                                                   "'2024-01-02' AS \"day [date]\""));
    ASSERT_TRUE(row);
    // Stops the test on a wrong column count, before the loop reads positions that might not
    // exist.
    ASSERT_EQ(row->size(), int(std::size(columns)));
    for (int place = 0; place < int(std::size(columns)); ++place) {
        const Column &column = columns[place];
        SCOPED_TRACE(column.name);
        const QString name = QString::fromUtf8(column.name);
        EXPECT_EQ(row->index_of(name), place);
        const QVariant &byName = row->value(name);
        const QVariant &byPlace = row->at(place);
        // Looks up the upper-case spelling, so that the index operator is checked for ignoring
        // case as well.
        const QVariant &byIndex = (*row)[name.toUpper()];
        for (const QVariant *value : {&byName, &byPlace, &byIndex}) {
            // QVariant treats equal numbers of different types as equal, so a whole number read as
            // another numeric type would pass the value check alone.
            EXPECT_EQ(value->typeId(), column.expected.typeId());
            EXPECT_EQ(*value, column.expected);
        }
    }
}

// Reading a row where the statement holds it gives what the Row's value
// gives, whatever a column's storage class: its text, whole number and
// real number as the value converts them, NULL as no value.
TEST(Sqlite, RowReaderReadsWhatTheRowHolds)
{
    Connection conn = openFile(freshDbPath());
    // v has no declared type, so SQLite keeps each value in the storage class it was bound with.
    // An INTEGER column would turn the text ' 42 ' into the number 42 and spoil that case.
    conn.execute(QStringLiteral("CREATE TABLE t (v, made TIMESTAMP)"));
    // The texts are chosen where SQLite's own number conversion and QVariant's can differ: SQLite
    // reads '12abc' as 12, while QVariant gives 0. The reader has to give what QVariant gives.
    const QVariantList stored = {QVariant(qlonglong(-7)),
                                 QVariant(2.5),
                                 QVariant(-2.5),
                                 QStringLiteral("caf\u00e9"),
                                 QStringLiteral("12abc"),
                                 QStringLiteral(" 42 "),
                                 QStringLiteral("1e3"),
                                 QString(QStringLiteral("")),
                                 QByteArray("\x31\x00\x32", 3),
                                 QVariant()};
    for (const QVariant &value : stored)
        conn.execute(QStringLiteral("INSERT INTO t (v, made) VALUES (?, '2024-01-02 03:04:05')"), {value});
    // An extra row whose timestamp text cannot be converted, so that the made column is also
    // compared as plain text.
    conn.execute(QStringLiteral("INSERT INTO t (v, made) VALUES (NULL, 'not a time')"));
    conn.commit();

    const QString sql = QStringLiteral("SELECT v, made FROM t ORDER BY rowid");
    const QList<kestrune::core::Row> rows = conn.query_all(sql);
    int seen = 0;
    // Runs the same ordered query again, so the nth callback belongs to the nth row of query_all,
    // and seen keeps the two in step.
    conn.query_each(sql, {}, [&](const kestrune::core::RowReader &reader) {
        // Inside the lambda a failed ASSERT ends only this callback, not the test, so the counts
        // are checked again after the loop.
        ASSERT_LT(seen, rows.size());
        const kestrune::core::Row &row = rows.at(seen++);
        SCOPED_TRACE(row.at(0).toString().toStdString());
        for (int column = 0; column < 2; ++column) {
            const QVariant &held = row.at(column);
            EXPECT_EQ(reader.value(column).typeId(), held.typeId());
            EXPECT_EQ(reader.value(column), held);
            EXPECT_EQ(reader.is_null(column), !held.isValid());
            EXPECT_EQ(reader.text(column), held.toString());
            // QString compares a null and an empty string as equal. Only this check separates the
            // text of a NULL column from that of a stored empty string.
            EXPECT_EQ(reader.text(column).isNull(), held.toString().isNull());
            EXPECT_EQ(reader.integer(column), held.toLongLong());
            EXPECT_EQ(reader.real(column), held.toDouble());
        }
    });
    EXPECT_EQ(seen, rows.size());
    // Ten stored values plus the extra row make 11 callbacks. Without this check, a query that
    // returned nothing would pass, as no comparison would have run.
    EXPECT_EQ(seen, int(stored.size()) + 1);
}

TEST(Sqlite, ParametersBindByType)
{
    struct Case
    {
        const char *name;
        QVariant param;
        // Spelled as SQL's typeof() returns it.
        const char *storageClass;
        QVariant readBack;
    };
    // Whole numbers and booleans come back as qlonglong, whatever type was bound. A default-built
    // QString is null in Qt but must be stored as empty text, and only an invalid variant or
    // nullptr becomes NULL. The offset case shows the shift to UTC: 09:08:09 at two hours ahead is
    // stored as 07:08:09.
    const Case cases[] = {
        {"invalid variant is NULL", QVariant(), "null", QVariant()},
        {"nullptr is NULL", QVariant::fromValue(nullptr), "null", QVariant()},
        {"true is 1", true, "integer", qlonglong(1)},
        {"false is 0", false, "integer", qlonglong(0)},
        {"int", 42, "integer", qlonglong(42)},
        {"large int64", qlonglong(1) << 40, "integer", qlonglong(1) << 40},
        {"unsigned", 7u, "integer", qlonglong(7)},
        {"double", 0.25, "real", 0.25},
        {"text", QStringLiteral("héllo"), "text", QStringLiteral("héllo")},
        {"empty text is not NULL", QString(), "text", QString()},
        {"blob", QByteArray("\x00\x01\x02", 3), "blob", QByteArray("\x00\x01\x02", 3)},
        {"date-time as UTC text", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC), "text",
         QStringLiteral("2024-05-06 07:08:09")},
        {"offset date-time is turned to UTC",
         QDateTime(QDate(2024, 5, 6), QTime(9, 8, 9), Qt::OffsetFromUTC, 2 * 3600), "text",
         QStringLiteral("2024-05-06 07:08:09")},
        {"date as text", QDate(2024, 5, 6), "text", QStringLiteral("2024-05-06")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Connection conn = openFile(freshDbPath());
        // Without a declared type the column neither changes the stored class nor triggers
        // conversion on reading, so dates read back as the text that was written.
        conn.execute(QStringLiteral("CREATE TABLE t (v)"));
        conn.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {c.param});
        const auto row = conn.query_one(QStringLiteral("SELECT v, typeof(v) AS kind FROM t"));
        EXPECT_EQ(row->value(u"kind").toString(), QString::fromUtf8(c.storageClass));
        EXPECT_EQ(row->value(u"v"), c.readBack);
    }
}

TEST(Sqlite, ErrorsCarrySqliteCodeAndMessage)
{
    struct Case
    {
        const char *name;
        const char *sql;
        QVariantList params;
        int code;
    };
    // A wrong number of parameters is SQLITE_RANGE in both directions, so a surplus value is an
    // error and is not ignored. A second statement and a parameter type that cannot be bound are
    // both SQLITE_MISUSE.
    const Case cases[] = {
        {"syntax error", "SELEC 1", {}, SQLITE_ERROR},
        {"missing table", "SELECT * FROM nowhere", {}, SQLITE_ERROR},
        {"unique constraint", "INSERT INTO t (id) VALUES (1)", {}, SQLITE_CONSTRAINT},
        {"too few parameters", "INSERT INTO t (id) VALUES (?)", {}, SQLITE_RANGE},
        {"too many parameters", "SELECT ?", {1, 2}, SQLITE_RANGE},
        {"two statements", "SELECT 1; SELECT 2", {}, SQLITE_MISUSE},
        {"unsupported parameter type", "SELECT ?", {QVariant::fromValue(QStringList{"a"})}, SQLITE_MISUSE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Connection conn = openFile(freshDbPath());
        conn.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)"));
        // The unique constraint case needs this row, as it inserts id 1 again.
        conn.execute(QStringLiteral("INSERT INTO t (id) VALUES (1)"));
        try {
            conn.execute(QString::fromUtf8(c.sql), c.params);
            // ADD_FAILURE records the failure and goes on, so the remaining cases still run,
            // whereas FAIL would leave the test at the first one.
            ADD_FAILURE() << "expected an error";
        } catch (const DatabaseError &error) {
            // The expected codes are SQLite's primary ones: a duplicate key must arrive as
            // SQLITE_CONSTRAINT, not as an extended constraint code.
            EXPECT_EQ(error.code(), c.code) << error.what();
            EXPECT_FALSE(error.message().isEmpty());
        }
    }
}

TEST(Sqlite, TrailingSemicolonsAndCommentsAreOneStatement)
{
    Connection conn = openFile(freshDbPath());
    EXPECT_NO_THROW(conn.execute(QStringLiteral("CREATE TABLE t (v INTEGER);  -- done\n")));
    // SQLite compiles a text with nothing but comments to no statement at all. That counts as
    // success with 0 rows changed.
    EXPECT_EQ(conn.execute(QStringLiteral("  -- nothing but a comment")), 0);
}

TEST(Sqlite, ExecuteReportsRowsChangedAndInsertedRowIds)
{
    Connection conn = openFile(freshDbPath());
    EXPECT_EQ(conn.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER)")), 0);
    // The result is the sum over all parameter sets. SQLite's own counter covers only the latest
    // statement and would be 1 here, yet changes() must also answer 3.
    const int inserted = conn.execute_many(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {{1}, {2}, {3}});
    EXPECT_EQ(inserted, 3);
    EXPECT_EQ(conn.changes(), 3);
    EXPECT_EQ(conn.last_insert_rowid(), 3);
    // v holds 1, 2 and 3, so the condition v >= 2 matches two rows.
    EXPECT_EQ(conn.execute(QStringLiteral("UPDATE t SET v = v + 1 WHERE v >= ?"), {2}), 2);
    EXPECT_EQ(conn.changes(), 2);
    EXPECT_EQ(conn.execute(QStringLiteral("DELETE FROM t WHERE v = 99")), 0);
    // A statement that changes no rows does not report the previous count.
    conn.execute(QStringLiteral("UPDATE t SET v = 0"));
    EXPECT_EQ(conn.execute(QStringLiteral("CREATE TABLE u (x INTEGER)")), 0);
    EXPECT_EQ(conn.query_all(QStringLiteral("SELECT id FROM t ORDER BY id")).size(), 3);
    EXPECT_FALSE(conn.query_one(QStringLiteral("SELECT id FROM t WHERE id = 42")).has_value());
}

TEST(Sqlite, ClosedConnectionRefusesWork)
{
    Connection conn = openFile(freshDbPath());
    conn.close();
    // Closing twice must do no harm.
    conn.close();
    EXPECT_FALSE(conn.is_open());
    try {
        conn.execute(QStringLiteral("SELECT 1"));
        FAIL() << "expected an error";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.code(), SQLITE_MISUSE);
    }
}

TEST(Sqlite, MovedConnectionKeepsWorking)
{
    Connection first = openFile(freshDbPath());
    Connection second = std::move(first);
    // The open handle now belongs to second, so the moved-from connection has to report itself
    // closed.
    EXPECT_FALSE(first.is_open());
    EXPECT_EQ(second.query_one(QStringLiteral("SELECT 5 AS n"))->value(u"n"), QVariant(qlonglong(5)));
}

TEST(Sqlite, ConnectionRefusesUseFromAnotherThread)
{
    Connection conn = openFile(freshDbPath());
    // Starts at 0, which is SQLITE_OK, so a query that wrongly succeeds on the other thread leaves
    // a value that fails the check.
    int code = 0;
    std::thread other([&] {
        try {
            conn.query_one(QStringLiteral("SELECT 1"));
        } catch (const DatabaseError &error) {
            code = error.code();
        }
    });
    // The join also orders the two accesses to code: the other thread's write is finished before
    // it is read below.
    other.join();
    EXPECT_EQ(code, SQLITE_MISUSE);
    // The refusal must not damage the connection, which still works on the thread that opened it.
    EXPECT_NO_THROW(conn.query_one(QStringLiteral("SELECT 1")));
}

TEST(Sqlite, LockHeldByAnotherConnectionFailsAsBusyAfterTheWait)
{
    const QString path = freshDbPath();
    Connection holder = openFile(path);
    holder.execute(QStringLiteral("CREATE TABLE t (v INTEGER)"));
    // Left uncommitted on purpose: the open transaction keeps the write lock until the test ends,
    // so the waiter cannot get it however long it waits.
    holder.execute(QStringLiteral("INSERT INTO t (v) VALUES (1)"));
    ASSERT_TRUE(holder.in_transaction());
    Connection waiter = openFile(path, 50);
    try {
        waiter.execute(QStringLiteral("INSERT INTO t (v) VALUES (2)"));
        FAIL() << "expected a busy error";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.code(), SQLITE_BUSY);
    }
}

TEST(Sqlite, OpeningAFileInAMissingFolderFails)
{
    try {
        // SQLite creates a missing database file but not missing folders, so the open itself must
        // throw.
        Connection::open(kestrune::test::makeTempDir() + QStringLiteral("/no/such/folder/x.db"));
        FAIL() << "expected an error";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.code(), SQLITE_CANTOPEN);
    }
}

TEST(Sqlite, SharedInMemoryDatabaseIsReachedByEveryUriConnection)
{
    ConnectionOptions options;
    // Without this flag the string below would be taken as an ordinary file name.
    options.uri = true;
    options.convert_declared_types = false;
    const QString uri = QStringLiteral("file:sqlite_test_memdb?mode=memory&cache=shared");
    // An in-memory database with a shared cache lives only while some connection to it is open, so
    // keeper must stay open until the other one has read.
    Connection keeper = Connection::open(uri, options);
    keeper.execute(QStringLiteral("CREATE TABLE t (at TIMESTAMP)"));
    keeper.execute(QStringLiteral("INSERT INTO t (at) VALUES ('2024-01-01 00:00:00')"));
    // Within a shared cache, an uncommitted write keeps the table locked against other
    // connections, so the read below would fail without this commit.
    keeper.commit();
    Connection other = Connection::open(uri, options);
    const QVariant at = other.query_one(QStringLiteral("SELECT at FROM t"))->value(u"at");
    // With conversion switched off, the column declared TIMESTAMP gives its text.
    EXPECT_EQ(at.typeId(), QMetaType::QString);
    // A file with this literal name would mean that the URI had been opened as a plain path.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("file:sqlite_test_memdb?mode=memory&cache=shared")));
}

// Statements stay prepared between calls; each of these would go wrong with
// a kept statement that was not reset, described once for good, or left
// unfinalised at close.
TEST(Sqlite, KeptStatementsHoldNoLockAndFollowTheSchema)
{
    const QString path = freshDbPath();
    Connection conn = openFile(path);
    // WAL mode creates the -wal file that the last check looks for. It also lets one connection
    // read while another writes.
    conn.execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    conn.execute(QStringLiteral("CREATE TABLE t (v INTEGER)"));
    conn.execute_many(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {{1}, {2}, {3}});
    // Ends conn's write transaction, since the other connection's DELETE would otherwise wait for
    // the lock and fail as busy.
    conn.commit();

    // Stops after the first of three rows: the statement must not stay
    // open (it would keep the table locked and the read snapshot old).
    const QString firstRow = QStringLiteral("SELECT * FROM t ORDER BY v");
    ASSERT_EQ(conn.query_one(firstRow)->value(u"v"), QVariant(qlonglong(1)));
    Connection other = openFile(path);
    other.execute(QStringLiteral("DELETE FROM t WHERE v = 1"));
    other.commit();
    // Uses the same SQL text again, so that a kept statement is reused. It must start anew and see
    // the other connection's commit, which makes 2 the smallest value.
    EXPECT_EQ(conn.query_one(firstRow)->value(u"v"), QVariant(qlonglong(2)));

    // A new column shows in the same statement text's next rows.
    conn.execute(QStringLiteral("ALTER TABLE t ADD COLUMN w TEXT DEFAULT 'x'"));
    const auto row = conn.query_one(firstRow);
    ASSERT_TRUE(row);
    // SELECT * now yields two columns, so names remembered from the first run of this text would
    // be out of date.
    EXPECT_EQ(row->columns(), (QStringList{QStringLiteral("v"), QStringLiteral("w")}));
    EXPECT_EQ(row->value(u"w"), QVariant(QStringLiteral("x")));
    // SQLite refuses to drop a table while a SELECT on the same connection is still unfinished, so
    // this also shows that the kept statements were reset.
    EXPECT_NO_THROW(conn.execute(QStringLiteral("DROP TABLE t")));

    // Closing really lets go of the file: the last connection's close
    // removes the log, which a handle kept alive by a statement would not.
    other.close();
    conn.close();
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
}

TEST(Sqlite, ManyDistinctStatementsAllStillRun)
{
    Connection conn = openFile(freshDbPath());
    conn.execute(QStringLiteral("CREATE TABLE t (v INTEGER)"));
    // More texts than are kept prepared: the first must still run after
    // the kept ones were let go.
    for (int i = 0; i < 200; ++i)
        conn.execute(QStringLiteral("INSERT INTO t (v) VALUES (%1)").arg(i));
    // Repeats the text of the first round, where i was 0. The loop added 200 rows, so the total
    // becomes 201, two of them with the value 0.
    conn.execute(QStringLiteral("INSERT INTO t (v) VALUES (0)"));
    conn.commit();
    EXPECT_EQ(countRows(conn, QStringLiteral("t")), 201);
    EXPECT_EQ(conn.query_one(QStringLiteral("SELECT COUNT(*) AS n FROM t WHERE v = 0"))->value(u"n"),
              QVariant(qlonglong(2)));
}

TEST(Sqlite, FailedStepLeavesTheKeptStatementUsable)
{
    Connection conn = openFile(freshDbPath());
    conn.execute(QStringLiteral("CREATE TABLE t (v INTEGER UNIQUE)"));
    // The three calls share this one text, so the call after the failure runs the statement that
    // has just failed.
    const QString insert = QStringLiteral("INSERT INTO t (v) VALUES (?)");
    conn.execute(insert, {1});
    EXPECT_THROW(conn.execute(insert, {1}), DatabaseError);
    // The kept statement must have been reset and given its new value, or this call would fail
    // like the one before.
    EXPECT_EQ(conn.execute(insert, {2}), 1);
    conn.commit();
    // The constraint error undoes only its own statement. The transaction stays open with the
    // first row in it, and the commit stores the values 1 and 2.
    EXPECT_EQ(countRows(conn, QStringLiteral("t")), 2);
}

} // namespace KESTRUNE_TEST_FILE
