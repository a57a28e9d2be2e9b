/*
 * Runs DatabaseManager and WriteTurnstile against real SQLite databases, both files in fresh
 * temporary folders and the in-memory one. Settings go through a cached map that is checked
 * against a signature of the database file and its write-ahead log, so many tests first fill the
 * cache, then change the table and read again. Read blocks discard what they leave uncommitted,
 * while write blocks commit, or roll back with one log line. Later tests compare connection
 * handles to see which blocks share a connection, and order threads by the turnstile's counters
 * instead of by fixed delays.
 */
#include "core/storage/database.h"
#include "support/test_env.h"
#include "support/thread_wait.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>
#include <string>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::Connection;
using kestrune::core::DatabaseError;
using kestrune::core::DatabaseManager;
using kestrune::core::WriteTurnstile;

namespace {

// Used as a prefix, so a count still matches when more text follows it in the log line.
const QString kRollbackLine = QStringLiteral("Transaction rolled back due to error");

// Each call makes a new folder, so two calls give two separate databases. The file itself does not
// exist yet; the manager creates it.
QString freshDbPath()
{
    return kestrune::test::makeTempDir(QStringLiteral("db")) + QStringLiteral("/kestrune.db");
}

// Collects the log lines of the database category while it lives.
class LogCapture
{
public:
    // The lines are shared by all instances, so they are cleared first, and the former handler is
    // kept for the destructor to put back. Until then messages are not passed on to it.
    LogCapture() { s_lines.clear(), m_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }

    int count(QtMsgType type, const QString &prefix) const
    {
        int n = 0;
        for (const auto &[lineType, text] : s_lines)
            n += (lineType == type && text.startsWith(prefix)) ? 1 : 0;
        return n;
    }
    // Compared with count(), this also reveals lines that nobody expected, whatever their level.
    int total() const { return int(s_lines.size()); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Lines of other categories are dropped, so Qt's own messages cannot upset the totals.
        if (QString::fromUtf8(context.category) == QStringLiteral("kestrune.core.database"))
            s_lines.append({type, message});
    }

    // Static because Qt takes a plain function pointer as its handler, which has no object to
    // store the lines in.
    static inline QList<std::pair<QtMsgType, QString>> s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Counts how often get_setting had to read the table (a cache miss).
struct ReadCounter
{
    // The hook keeps a pointer to this counter, so no setting may be read through the manager once
    // the counter is gone.
    explicit ReadCounter(DatabaseManager &db) { db._set_after_settings_read_hook([this] { ++reads; }); }
    int reads = 0;
};

// Asks the table and not the settings cache, so it shows what is really stored. It does not go
// through get_setting and so leaves a ReadCounter as it was.
qlonglong countSettings(DatabaseManager &db)
{
    return db.connection([](Connection &conn) {
        return conn.query_one(QStringLiteral("SELECT COUNT(*) AS n FROM user_settings"))->value(u"n").toLongLong();
    });
}

} // namespace

// An absent key without a default gives nullopt, which callers can tell from an empty text given
// as the default.
TEST(DatabaseManager, MissingKeyGivesTheDefaultOrNothing)
{
    for (const QString &path : {freshDbPath(), QStringLiteral(":memory:")}) {
        SCOPED_TRACE(path.toStdString());
        DatabaseManager db(path);
        EXPECT_EQ(db.get_setting(QStringLiteral("absent")), std::nullopt);
        EXPECT_EQ(db.get_setting(QStringLiteral("absent"), QStringLiteral("false")), QStringLiteral("false"));
        EXPECT_EQ(db.get_setting(QStringLiteral("absent"), QString()), QString());
    }
}

TEST(DatabaseManager, SetSettingStoresTheTextForm)
{
    struct Case
    {
        const char *name;
        QVariant value;
        QString stored;
    };
    // The double 1.0 must become "1.0" and not "1", or it could not be told from the integer
    // afterwards.
    const Case cases[] = {
        {"integer", 77, QStringLiteral("77")},
        {"negative integer", qlonglong(-5), QStringLiteral("-5")},
        {"flag text", QStringLiteral("true"), QStringLiteral("true")},
        {"fraction", 0.5, QStringLiteral("0.5")},
        {"integral double", 1.0, QStringLiteral("1.0")},
        {"empty text", QString(), QString()},
        {"json text", QStringLiteral("[]"), QStringLiteral("[]")},
    };
    for (const QString &path : {freshDbPath(), QStringLiteral(":memory:")}) {
        DatabaseManager db(path);
        // Every case writes the same key, so each one also has to replace the value that the case
        // before it stored and the get read.
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on " + path.toStdString());
            db.set_setting(QStringLiteral("fence_opacity"), c.value);
            EXPECT_EQ(db.get_setting(QStringLiteral("fence_opacity")), c.stored);
        }
    }
}

TEST(DatabaseManager, SecondSetReplacesValueAndRefreshesUpdatedAt)
{
    DatabaseManager db(freshDbPath());
    db.set_setting(QStringLiteral("mode"), QStringLiteral("grid"));
    // The stamp is moved far back because two sets within the same second could carry the same
    // text, and a refresh would not show.
    db.transaction([](Connection &conn) {
        conn.execute(QStringLiteral("UPDATE user_settings SET updated_at = '2001-01-01 00:00:00'"));
    });
    db.set_setting(QStringLiteral("mode"), QStringLiteral("list"));
    EXPECT_EQ(db.get_setting(QStringLiteral("mode")), QStringLiteral("list"));
    // One row means the second set replaced the first instead of adding to it.
    EXPECT_EQ(countSettings(db), 1);
    const QDateTime updated = db.connection([](Connection &conn) {
        return conn.query_one(QStringLiteral("SELECT updated_at FROM user_settings"))->value(u"updated_at").toDateTime();
    });
    // The bound lies between the planted 2001 stamp and the present, so the test needs no exact
    // clock reading.
    EXPECT_GT(updated, QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
}

TEST(DatabaseManager, CommitByAnotherConnectionIsSeenDespiteTheCache)
{
    const QString path = freshDbPath();
    DatabaseManager db(path);
    db.set_setting(QStringLiteral("theme"), QStringLiteral("dark"));
    // Fills the cache of db, so the next read has a stale "dark" it could wrongly serve.
    ASSERT_EQ(db.get_setting(QStringLiteral("theme")), QStringLiteral("dark"));

    // A second manager has a cache and connections of its own. Its commit reaches the first one
    // through the database file alone.
    DatabaseManager other(path);
    other.set_setting(QStringLiteral("theme"), QStringLiteral("light"));
    EXPECT_EQ(db.get_setting(QStringLiteral("theme")), QStringLiteral("light"));

    // A read block that commits on its own is seen just the same.
    db.connection([](Connection &conn) {
        conn.execute(QStringLiteral("UPDATE user_settings SET value = 'sepia' WHERE key = 'theme'"));
        // Without this commit the update would be discarded at the end of the read block.
        conn.commit();
    });
    EXPECT_EQ(db.get_setting(QStringLiteral("theme")), QStringLiteral("sepia"));
}

TEST(DatabaseManager, SignatureWithoutLogEndsInZerosAndTheCacheHits)
{
    const QString path = freshDbPath();
    DatabaseManager db(path);
    db.set_setting(QStringLiteral("k"), QStringLiteral("v"));
    // Installed after the set, so the first get below is counted as the miss that loads the map.
    ReadCounter counter(db);

    EXPECT_EQ(db.get_setting(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_EQ(db.get_setting(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_EQ(db.get_setting(QStringLiteral("other"), QStringLiteral("d")), QStringLiteral("d"));
    // Three gets cost one read: the second finds k in the cached map, and the third learns from
    // the same map that "other" is absent.
    EXPECT_EQ(counter.reads, 1);

    // The last connection to close folds the log into the file and removes it.
    db.close_connections();
    ASSERT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    // Element 1 is the size of the database file. Elements 2 and 3 belong to the log and are zero
    // while there is none.
    const auto signature = db._db_file_sig();
    ASSERT_TRUE(signature);
    EXPECT_EQ((*signature)[1], QFileInfo(path).size());
    EXPECT_EQ((*signature)[2], 0);
    EXPECT_EQ((*signature)[3], 0);
}

// In write-ahead mode a commit can sit in the log while the main file stays as it was, so a
// signature of the main file alone would miss it.
TEST(DatabaseManager, SignatureCoversTheWriteAheadLog)
{
    const QString path = freshDbPath();
    DatabaseManager db(path);
    Connection holder = db.create_connection(); // keeps the log file alive
    holder.execute(QStringLiteral("INSERT INTO user_settings (key, value) VALUES ('a', '1')"));
    holder.commit();
    const auto signature = db._db_file_sig();
    ASSERT_TRUE(signature);
    // The committed insert is still in the log here, so the log's size must appear in the
    // signature and be above zero.
    EXPECT_EQ((*signature)[3], QFileInfo(path + QStringLiteral("-wal")).size());
    EXPECT_GT((*signature)[3], 0);
    EXPECT_GT((*signature)[2], 0);
}

// Without a file there is nothing to measure, and the manager says so with an empty result instead
// of a signature made of zeros.
TEST(DatabaseManager, NoSignatureForMemoryOrAMissingFile)
{
    DatabaseManager memory;
    EXPECT_FALSE(memory._db_file_sig());

    const QString path = freshDbPath();
    DatabaseManager db(path);
    // Closed first, so that no open connection still holds the file when it is removed.
    db.close_connections();
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(db._db_file_sig());
}

TEST(DatabaseManager, StaleReadIsNotCachedWhenACommitLandsDuringIt)
{
    const QString path = freshDbPath();
    DatabaseManager db(path);
    DatabaseManager writer(path);
    db.set_setting(QStringLiteral("lang"), QStringLiteral("en"));

    // Lets the hook write just once. Otherwise a later read of the table would trigger another
    // commit in the middle of the check.
    bool committed = false;
    // The hook runs after the table was read but before get_setting returns, which is the gap
    // where a commit could be missed. The first get has read "en" when "sv" is committed, so it
    // returns "en", and the second must read the table again.
    db._set_after_settings_read_hook([&] {
        if (!committed) {
            committed = true;
            writer.set_setting(QStringLiteral("lang"), QStringLiteral("sv"));
        }
    });
    // This read saw the table before the other manager's commit.
    EXPECT_EQ(db.get_setting(QStringLiteral("lang")), QStringLiteral("en"));
    ASSERT_TRUE(committed);
    // The map it read must not be served under the newer signature.
    EXPECT_EQ(db.get_setting(QStringLiteral("lang")), QStringLiteral("sv"));
}

// A write block can fail in its own code, in a statement or at the commit. All three must look
// alike to the caller: the work undone, one log line, the cache dropped and the original error
// passed on.
TEST(DatabaseManager, FailedWriteBlockUndoesLogsOnceAndRethrows)
{
    struct Case
    {
        const char *name;
        std::function<void(Connection &)> work;
        QString errorText;
    };
    const Case cases[] = {
        {"error thrown by the block",
         [](Connection &conn) {
             conn.execute(QStringLiteral("INSERT INTO user_settings (key, value) VALUES ('x', '1')"));
             throw std::runtime_error("boom");
         },
         QStringLiteral("boom")},
        {"failing statement",
         [](Connection &conn) {
             conn.execute(QStringLiteral("INSERT INTO user_settings (key, value) VALUES ('x', '1')"));
             // The key is the same as in the insert before it, so this statement fails after the
             // block has already changed the table.
             conn.execute(QStringLiteral("INSERT INTO user_settings (key, value) VALUES ('x', '2')"));
         },
         QStringLiteral("UNIQUE constraint failed: user_settings.key")},
        {"failing commit",
         [](Connection &conn) {
             conn.execute(QStringLiteral("INSERT INTO user_settings (key, value) VALUES ('x', '1')"));
             // There is no parent 42, but the deferred constraint lets the insert through, and the
             // error comes up when the transaction commits.
             conn.execute(QStringLiteral("INSERT INTO child (parent_id) VALUES (42)"));
         },
         QStringLiteral("FOREIGN KEY constraint failed")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DatabaseManager db(freshDbPath());
        // These tables must outlast a read block that never commits. CREATE TABLE takes effect at
        // once here, unlike an INSERT, which would be discarded.
        db.connection([](Connection &conn) {
            // Checked only at commit, so the commit is what fails.
            conn.execute(QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY)"));
            conn.execute(QStringLiteral("CREATE TABLE child (parent_id INTEGER REFERENCES parent(id) "
                                        "DEFERRABLE INITIALLY DEFERRED)"));
        });
        // Loads the cache with x absent before counting starts, so a later read of the table can
        // only mean that the cache was dropped.
        ASSERT_EQ(db.get_setting(QStringLiteral("x"), QStringLiteral("none")), QStringLiteral("none"));
        ReadCounter counter(db);

        LogCapture log;
        // Caught by hand rather than with EXPECT_THROW because the text has to be the block's own
        // error and not one from the rollback.
        try {
            db.transaction(c.work);
            ADD_FAILURE() << "expected the block's error";
        } catch (const std::exception &error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), c.errorText);
        }
        EXPECT_EQ(log.count(QtCriticalMsg, kRollbackLine), 1);
        // The total equals the rollback count, so nothing else was logged, such as a second report
        // of the same error.
        EXPECT_EQ(log.total(), 1);
        // Shows that the insert of x, which had succeeded in each case, was undone.
        EXPECT_EQ(countSettings(db), 0);
        EXPECT_EQ(db.get_setting(QStringLiteral("x"), QStringLiteral("none")), QStringLiteral("none"));
        EXPECT_EQ(counter.reads, 1) << "the cache should have been dropped";
    }
}

// The manager does not look at whether a write block changed anything: it drops the cache after
// each one, at the price of one extra read.
TEST(DatabaseManager, ReadOnlyWriteBlockCommitsAndDropsTheCache)
{
    DatabaseManager db(freshDbPath());
    db.set_setting(QStringLiteral("k"), QStringLiteral("v"));
    ASSERT_EQ(db.get_setting(QStringLiteral("k")), QStringLiteral("v"));
    ReadCounter counter(db);

    LogCapture log;
    const QString value = db.transaction([](Connection &conn) {
        return conn.query_one(QStringLiteral("SELECT value FROM user_settings WHERE key = 'k'"))->value(u"value").toString();
    });
    EXPECT_EQ(value, QStringLiteral("v"));
    EXPECT_EQ(log.total(), 0);
    EXPECT_EQ(db.get_setting(QStringLiteral("k")), QStringLiteral("v"));
    // The value was cached before the block, so this single read comes from the cache having been
    // dropped.
    EXPECT_EQ(counter.reads, 1);
}

TEST(DatabaseManager, WriteBlockCommitsItsChanges)
{
    const QString path = freshDbPath();
    DatabaseManager db(path);
    const qint64 rowId = db.transaction([](Connection &conn) {
        conn.execute(QStringLiteral("INSERT INTO user_settings (key, value) VALUES ('a', '1')"));
        // What the block returns is handed through transaction(), here the id of the new row.
        return conn.last_insert_rowid();
    });
    EXPECT_GT(rowId, 0);
    // A new manager starts with no cache and its own connection, so it sees the row only if it was
    // committed.
    DatabaseManager other(path);
    EXPECT_EQ(other.get_setting(QStringLiteral("a")), QStringLiteral("1"));
}

// A read block is no place for lasting changes: its insert is rolled back quietly, as that is its
// normal end and not an error.
TEST(DatabaseManager, ReadBlockDiscardsUncommittedChangesWithoutLogging)
{
    for (const QString &path : {freshDbPath(), QStringLiteral(":memory:")}) {
        SCOPED_TRACE(path.toStdString());
        DatabaseManager db(path);
        LogCapture log;
        db.connection([](Connection &conn) {
            conn.execute(QStringLiteral("INSERT INTO user_settings (key, value) VALUES ('a', '1')"));
        });
        EXPECT_EQ(countSettings(db), 0);
        // A failing read block throws to its caller but logs nothing, whereas a failing write
        // block logs its rollback.
        EXPECT_THROW(db.connection([](Connection &conn) { conn.execute(QStringLiteral("SELEC")); }), DatabaseError);
        EXPECT_EQ(log.total(), 0);
    }
}

TEST(DatabaseManager, DeleteSettingReportsWhetherARowWent)
{
    for (const QString &path : {freshDbPath(), QStringLiteral(":memory:")}) {
        SCOPED_TRACE(path.toStdString());
        DatabaseManager db(path);
        db.set_setting(QStringLiteral("gone"), QStringLiteral("1"));
        // Loads the cache, so the last check in this loop would still see "1" if the delete did
        // not drop it.
        ASSERT_EQ(db.get_setting(QStringLiteral("gone")), QStringLiteral("1"));
        EXPECT_TRUE(db.delete_setting(QStringLiteral("gone")));
        // The result tells whether a row was there, so a repeated delete and a key that was never
        // set both give false, not an error.
        EXPECT_FALSE(db.delete_setting(QStringLiteral("gone")));
        EXPECT_FALSE(db.delete_setting(QStringLiteral("never")));
        EXPECT_EQ(db.get_setting(QStringLiteral("gone"), QStringLiteral("default")), QStringLiteral("default"));
    }
}

TEST(DatabaseManager, DeleteSettingsForgetsEveryNamedKeyAndNoOther)
{
    for (const QString &path : {freshDbPath(), QStringLiteral(":memory:")}) {
        SCOPED_TRACE(path.toStdString());
        DatabaseManager db(path);
        for (const char *key : {"x", "y", "z"})
            db.set_setting(QString::fromLatin1(key), QStringLiteral("1"));
        // Read once, so a stale cache would still answer "1".
        ASSERT_EQ(db.get_setting(QStringLiteral("x")), QStringLiteral("1"));
        // One row removed is enough for true: "never" has no row, yet x and y go.
        EXPECT_TRUE(db.delete_settings({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("never")}));
        EXPECT_EQ(db.get_setting(QStringLiteral("x")), std::nullopt);
        EXPECT_EQ(db.get_setting(QStringLiteral("y")), std::nullopt);
        EXPECT_EQ(db.get_setting(QStringLiteral("z")), QStringLiteral("1"));
        // False once none of the named keys has a row, and also for an empty list, which must not
        // be taken as "delete all".
        EXPECT_FALSE(db.delete_settings({QStringLiteral("x"), QStringLiteral("y")}));
        EXPECT_FALSE(db.delete_settings({}));
        EXPECT_EQ(countSettings(db), 1);
    }
}

TEST(DatabaseManager, PathObjectIsStoredAsTextAndDefaultIsMemory)
{
    const QString path = freshDbPath();
    DatabaseManager fromPath(std::filesystem::path(path.toStdString()));
    EXPECT_EQ(fromPath.db_path(), path);
    // The constructor creates the file by itself, before any setting is written.
    EXPECT_TRUE(QFileInfo::exists(path));

    // Listed before and after, to show that ":memory:" is not taken as the name of a file in the
    // working folder.
    const QStringList before = QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    DatabaseManager memory;
    EXPECT_EQ(memory.db_path(), QStringLiteral(":memory:"));
    EXPECT_EQ(QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

// Managers without a path work on one shared database, so a value set through one is read through
// the other. They hand back timestamps as plain text, while a file database turns them into
// QDateTime values.
TEST(DatabaseManager, MemoryManagersShareOneDatabaseAndKeepTimestampsAsText)
{
    DatabaseManager first;
    DatabaseManager second;
    first.set_setting(QStringLiteral("shared"), QStringLiteral("yes"));
    EXPECT_EQ(second.get_setting(QStringLiteral("shared")), QStringLiteral("yes"));

    const QVariant memoryStamp = second.connection([](Connection &conn) {
        return conn.query_one(QStringLiteral("SELECT updated_at FROM user_settings"))->value(u"updated_at");
    });
    EXPECT_EQ(memoryStamp.typeId(), QMetaType::QString);

    DatabaseManager file(freshDbPath());
    file.set_setting(QStringLiteral("shared"), QStringLiteral("yes"));
    const QVariant fileStamp = file.connection([](Connection &conn) {
        return conn.query_one(QStringLiteral("SELECT updated_at FROM user_settings"))->value(u"updated_at");
    });
    EXPECT_EQ(fileStamp.typeId(), QMetaType::QDateTime);
    // The time zone matters: read as local time, the stamp would be off by the zone's offset.
    EXPECT_EQ(fileStamp.toDateTime().timeSpec(), Qt::UTC);
}

TEST(DatabaseManager, MemorySettingsReadFromAnotherThreadFallBackToABlock)
{
    DatabaseManager db;
    db.set_setting(QStringLiteral("k"), QStringLiteral("v"));
    std::optional<QString> seen;
    // The read comes from a thread other than the one that made the manager and wrote the value.
    // The result is looked at after the join, so the two threads do not touch it at the same time.
    std::thread worker([&] { seen = db.get_setting(QStringLiteral("k")); });
    worker.join();
    EXPECT_EQ(seen, QStringLiteral("v"));
}

TEST(DatabaseManager, MissingFoldersAreCreatedBeforeTheSchema)
{
    // None of a, b and c exists, so the manager has to create the whole chain before SQLite can
    // open the file.
    const QString path = kestrune::test::makeTempDir() + QStringLiteral("/a/b/c/kestrune.db");
    DatabaseManager db(path);
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(db.get_setting(QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST(DatabaseManager, FolderThatCannotBeCreatedFailsTheConstructor)
{
    // A regular file stands where a folder is needed, so creating "sub" below it fails whatever
    // rights the user has. The error is the filesystem's own and not a DatabaseError.
    const QString blocker = kestrune::test::makeTempDir() + QStringLiteral("/file");
    ASSERT_TRUE(kestrune::test::writeFile(blocker, "x"));
    EXPECT_THROW(DatabaseManager(blocker + QStringLiteral("/sub/kestrune.db")), std::filesystem::filesystem_error);
}

TEST(DatabaseManager, SettingsErrorsOnAFileReachTheCaller)
{
    DatabaseManager db(freshDbPath());
    db.set_setting(QStringLiteral("k"), QStringLiteral("v"));
    // Takes effect without a commit, like the CREATE TABLE statements elsewhere, so the settings
    // calls below find no table.
    db.connection([](Connection &conn) { conn.execute(QStringLiteral("DROP TABLE user_settings")); });
    LogCapture log;
    EXPECT_THROW(db.get_setting(QStringLiteral("k")), DatabaseError);
    // The failed get reaches the caller without a log line. The failed set goes through a write
    // block and so logs its rollback, which the last check counts.
    EXPECT_EQ(log.total(), 0);
    EXPECT_THROW(db.set_setting(QStringLiteral("k"), QStringLiteral("w")), DatabaseError);
    EXPECT_EQ(log.count(QtCriticalMsg, kRollbackLine), 1);
}

TEST(DatabaseManager, ConnectionsAreConfiguredPerBackend)
{
    struct Case
    {
        const char *pragma;
        QVariant fileValue;
    };
    // SQLite keeps foreign_keys, synchronous and busy_timeout per connection, so the manager has
    // to set them on each one it opens. The timeout is in milliseconds.
    const Case cases[] = {
        {"foreign_keys", qlonglong(1)},
        {"journal_mode", QStringLiteral("wal")},
        {"synchronous", qlonglong(1)},
        {"busy_timeout", qlonglong(2500)},
    };
    DatabaseManager file(freshDbPath());
    Connection conn = file.create_connection();
    // The set-up itself must not leave a transaction open for the caller to inherit.
    EXPECT_FALSE(conn.in_transaction());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pragma);
        EXPECT_EQ(conn.query_one(QStringLiteral("PRAGMA %1").arg(QString::fromUtf8(c.pragma)))->at(0), c.fileValue);
    }

    DatabaseManager memory;
    Connection memConn = memory.create_connection();
    EXPECT_EQ(memConn.query_one(QStringLiteral("PRAGMA foreign_keys"))->at(0), QVariant(qlonglong(1)));
    // An in-memory database cannot use a write-ahead log, so SQLite reports "memory" here instead
    // of "wal".
    EXPECT_EQ(memConn.query_one(QStringLiteral("PRAGMA journal_mode"))->at(0), QVariant(QStringLiteral("memory")));
}

// ---------------------------------------------------------------------------
// Kept connections: one per thread, reused by its blocks.

namespace {

// The handle serves as the identity of a connection. Callers only compare it, since the connection
// may be closed once the block has ended.
sqlite3 *handleOfABlock(DatabaseManager &db)
{
    return db.connection([](Connection &conn) { return conn.handle(); });
}

// SQLite reports the full path of the file it opened, so callers compare it with the canonical
// path and not with the text they passed in.
QString fileOfABlock(DatabaseManager &db)
{
    return db.connection([](Connection &conn) {
        return conn.query_one(QStringLiteral("PRAGMA database_list"))->value(u"file").toString();
    });
}

} // namespace

TEST(KeptConnections, OnePerThreadReusedByItsBlocksAndClosedWhenTheThreadEnds)
{
    const QString path = freshDbPath();
    // Held by pointer so that the test can end the manager early and then look at the files it
    // leaves.
    auto db = std::make_unique<DatabaseManager>(path);
    sqlite3 *mine = handleOfABlock(*db);
    db->set_setting(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(db->transaction([](Connection &conn) { return conn.handle(); }), mine);
    EXPECT_EQ(handleOfABlock(*db), mine);
    EXPECT_EQ(db->_kept_connection_count(), 1u);

    sqlite3 *theirs = nullptr;
    std::size_t keptWhileRunning = 0;
    std::thread worker([&] {
        theirs = handleOfABlock(*db);
        EXPECT_EQ(handleOfABlock(*db), theirs);
        // Counted inside the worker, because its connection is closed when the thread ends and the
        // count falls back from 2 to 1.
        keptWhileRunning = db->_kept_connection_count();
    });
    worker.join();
    // A meaningful comparison, as the first connection was still open when the worker's was made
    // and so the address could not be reused.
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(keptWhileRunning, 2u);
    EXPECT_EQ(db->_kept_connection_count(), 1u) << "the worker's connection outlived its thread";
    EXPECT_EQ(handleOfABlock(*db), mine);

    // The manager's end closes the rest: the last close removes the log.
    db.reset();
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
}

TEST(KeptConnections, SetUpOfEachOpenHoldsOnTheKeptConnection)
{
    DatabaseManager db(freshDbPath());
    handleOfABlock(db);
    const auto pragmas = db.connection([](Connection &conn) {
        QVariantList values;
        for (const char *name : {"foreign_keys", "journal_mode", "synchronous", "busy_timeout"})
            values.append(conn.query_one(QStringLiteral("PRAGMA %1").arg(QString::fromLatin1(name)))->at(0));
        return values;
    });
    EXPECT_EQ(pragmas, (QVariantList{qlonglong(1), QStringLiteral("wal"), qlonglong(1), qlonglong(2500)}));
}

TEST(KeptConnections, EveryBlockEndsWithNoTransactionOpen)
{
    struct Case
    {
        const char *name;
        // Chooses between transaction() and connection() for the case.
        bool writeBlock;
        std::function<void(Connection &)> work;
        bool fails;
    };
    const auto insert = [](Connection &conn) {
        conn.execute(QStringLiteral("INSERT INTO user_settings (key, value) VALUES ('x', '1')"));
    };
    const Case cases[] = {
        {"write block that throws", true,
         [&](Connection &conn) {
             insert(conn);
             throw std::runtime_error("boom");
         },
         true},
        {"write block whose statement fails", true,
         [&](Connection &conn) {
             insert(conn);
             insert(conn);
         },
         true},
        {"read block that throws", false,
         [&](Connection &conn) {
             insert(conn);
             throw std::runtime_error("boom");
         },
         true},
        {"read block that writes without committing", false, insert, false},
        {"failed block that turned foreign keys off", false,
         [](Connection &conn) {
             conn.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
             throw std::runtime_error("boom");
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DatabaseManager db(freshDbPath());
        bool failed = false;
        try {
            if (c.writeBlock)
                db.transaction(c.work);
            else
                db.connection(c.work);
        } catch (const std::exception &) {
            failed = true;
        }
        EXPECT_EQ(failed, c.fails);
        // Runs on the same thread straight after the case, so it gets the connection the case
        // used, or a replacement if that one was given up.
        db.connection([](Connection &conn) {
            EXPECT_FALSE(conn.in_transaction());
            EXPECT_EQ(conn.query_one(QStringLiteral("PRAGMA foreign_keys"))->at(0), QVariant(qlonglong(1)));
        });
        EXPECT_EQ(countSettings(db), 0);
        // The next write commits on its own, not on top of the failed work.
        db.set_setting(QStringLiteral("y"), QStringLiteral("2"));
        // Read through a new manager, which sees committed rows only. Had the insert of x stayed
        // pending, the commit of y would have carried it along.
        EXPECT_EQ(DatabaseManager(db.db_path()).get_setting(QStringLiteral("x")), std::nullopt);
    }
}

// Sharing the connection would put the inner block inside the outer transaction, where its end
// could roll back or commit the outer work.
TEST(KeptConnections, NestedBlockRunsOnItsOwnConnection)
{
    DatabaseManager db(freshDbPath());
    const auto [outer, inner, innerSawOuterRow] = db.transaction([&db](Connection &conn) {
        conn.execute(QStringLiteral("INSERT INTO user_settings (key, value) VALUES ('outer', '1')"));
        // Both calls open read blocks while the outer write is pending. The write-ahead log lets
        // them go on, and they see the table as it was before, with no rows.
        return std::make_tuple(conn.handle(), handleOfABlock(db), countSettings(db) > 0);
    });
    EXPECT_NE(inner, outer);
    EXPECT_FALSE(innerSawOuterRow) << "the nested block read the outer block's uncommitted row";
    EXPECT_EQ(db.get_setting(QStringLiteral("outer")), QStringLiteral("1"));
    // The next block gets the outer connection again, and the count of 1 shows that the nested one
    // was not kept.
    EXPECT_EQ(handleOfABlock(db), outer);
    EXPECT_EQ(db._kept_connection_count(), 1u);
}

TEST(KeptConnections, AnotherFileGetsAnotherConnection)
{
    const QString firstPath = freshDbPath();
    const QString secondPath = freshDbPath();
    DatabaseManager first(firstPath);
    DatabaseManager second(secondPath);
    // Both managers work on the same thread, so a connection looked up by thread alone would give
    // one of them the other's file.
    EXPECT_EQ(fileOfABlock(first), QFileInfo(firstPath).canonicalFilePath());
    EXPECT_EQ(fileOfABlock(second), QFileInfo(secondPath).canonicalFilePath());
}

TEST(KeptConnections, RemovedOrClosedFileIsOpenedAfresh)
{
    const QString path = freshDbPath();
    DatabaseManager db(path);
    db.set_setting(QStringLiteral("old"), QStringLiteral("1"));

    db.close_connections();
    EXPECT_EQ(db._kept_connection_count(), 0u);
    // Closing is not final: the next use opens a new connection, and the committed value is still
    // in the file.
    EXPECT_EQ(db.get_setting(QStringLiteral("old")), QStringLiteral("1"));
    EXPECT_EQ(db._kept_connection_count(), 1u);

    // Removed behind the manager's back: the next block must not write into
    // the removed file, where nothing could ever read it again.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QString::fromLatin1(suffix));
    // On Unix an open connection goes on working on a file that has been deleted, without any
    // error. The manager has to notice that the path is gone and open it anew.
    db.connection([](Connection &conn) {
        conn.execute(QStringLiteral("CREATE TABLE fresh (v INTEGER)"));
    });
    ASSERT_TRUE(QFileInfo::exists(path));
    db.close_connections();
    // A new connection opened by path, so it finds the table only if the table went into the file
    // now at that path.
    Connection check = db.create_connection();
    EXPECT_TRUE(check.query_one(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'fresh'")));
}

// ---- the GUI thread's writes go before a worker's batches -----------------

// Waits until `ready` holds or a generous bound passes; the caller asserts.
bool eventually(const std::function<bool()> &ready)
{
    // False means the bound passed first, so a thread that hangs makes the test fail instead of
    // blocking it for ever.
    return kestrune::test::sleep_until(ready, 20000);
}

struct TurnstileFixture : ::testing::Test
{
    WriteTurnstile turnstile;
    std::mutex lock;
    std::vector<std::string> order;

    // The turnstile waits only up to a limit. The limits are raised here so that a slow machine
    // does not let a turn through early and change the order under test.
    TurnstileFixture() { turnstile._set_max_waits(std::chrono::seconds(20), std::chrono::seconds(20)); }

    void note(const char *what)
    {
        // The notes come from different threads, so the list needs the lock.
        const std::lock_guard guard(lock);
        order.emplace_back(what);
    }
};

TEST_F(TurnstileFixture, ABatchWaitsUntilTheGuiWriteHasEnded)
{
    // An optional, so that the turn can be ended by reset() at a chosen point instead of at the
    // end of the scope.
    std::optional<WriteTurnstile::ForegroundTurn> gui(std::in_place, turnstile);
    std::thread worker([&] {
        const WriteTurnstile::BackgroundTurn batch(turnstile);
        note("batch");
    });
    // Until the worker is known to be waiting, "gui" coming first would prove nothing, as the
    // thread might just not have started.
    ASSERT_TRUE(eventually([&] { return turnstile._waiting_background_count() == 1; }));
    // Noted before the turn ends, since the batch may run the moment it is given up.
    note("gui");
    gui.reset();
    worker.join();
    EXPECT_EQ(order, (std::vector<std::string>{"gui", "batch"}));
    EXPECT_EQ(turnstile._background_count(), 0);
}

TEST_F(TurnstileFixture, AGuiWriteWaitsForTheBatchUnderWay)
{
    std::atomic_bool entered = false;
    std::atomic_bool release = false;
    std::thread worker([&] {
        const WriteTurnstile::BackgroundTurn batch(turnstile);
        entered = true;
        eventually([&] { return release.load(); });
        // Noted while the batch still holds its turn, so a GUI write that did not wait would get
        // in ahead of it.
        note("batch");
    });
    // Needs a thread of its own: the main thread is stuck in the ForegroundTurn constructor until
    // the batch ends.
    std::thread releaser([&] {
        // The GUI write is counted before it waits: only then may the
        // batch end.
        if (eventually([&] { return turnstile._foreground_count() == 1; }))
            release = true;
    });
    // The batch must hold its turn before the GUI write asks, or the write would go straight
    // through.
    ASSERT_TRUE(eventually([&] { return entered.load(); }));
    {
        const WriteTurnstile::ForegroundTurn gui(turnstile);
        note("gui");
    }
    releaser.join();
    // Lets the worker finish without waiting out its own bound if the releaser gave up.
    release = true;
    worker.join();
    EXPECT_EQ(order, (std::vector<std::string>{"batch", "gui"}));
}

TEST_F(TurnstileFixture, OnlyTheirOwnThreadsTakePart)
{
    // A batch on the GUI thread (a scan run in the foreground) and a write
    // of a worker give way to nobody and are not counted.
    {
        const WriteTurnstile::ForegroundTurn gui(turnstile);
        // If this batch waited for the GUI write, the thread would be waiting for itself. It
        // passes at once and leaves the background count at 0.
        const WriteTurnstile::BackgroundTurn batchOnGui(turnstile);
        EXPECT_EQ(turnstile._foreground_count(), 1);
        EXPECT_EQ(turnstile._background_count(), 0);
    }
    std::thread worker([&] {
        // The same type on a worker thread is left out of the foreground count, so it cannot hold
        // up batches.
        const WriteTurnstile::ForegroundTurn workerWrite(turnstile);
        EXPECT_EQ(turnstile._foreground_count(), 0);
    });
    worker.join();
}

TEST(DatabaseManager, BatchesOfAWorkerAndGuiWritesAllCommit)
{
    DatabaseManager db(freshDbPath());
    db.initialize_schema();
    db.transaction([](Connection &conn) { conn.execute(QStringLiteral("CREATE TABLE t (v INTEGER)")); });
    std::thread worker([&] {
        // The worker inserts 0 to 39 while the main thread inserts 100 to 139, both into one table
        // of the same file.
        for (int i = 0; i < 40; ++i)
            db.background_transaction(
                [i](Connection &conn) { conn.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {i}); });
    });
    for (int i = 0; i < 40; ++i)
        db.transaction([i](Connection &conn) { conn.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {100 + i}); });
    // Joined before the count, so that all of the worker's batches have ended.
    worker.join();
    const auto count = db.connection(
        [](Connection &conn) { return conn.query_one(QStringLiteral("SELECT COUNT(*) FROM t"))->at(0).toLongLong(); });
    // 40 rows from each side: no write was lost or turned away because the other side held the
    // database.
    EXPECT_EQ(count, 80);
}

} // namespace KESTRUNE_TEST_FILE
