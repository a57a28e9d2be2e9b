#include "core/index/file_index_log.h"

#include "core/storage/database.h"
#include "core/storage/sqlite.h"

#include <QLoggingCategory>

#include <sqlite3.h>

Q_DECLARE_LOGGING_CATEGORY(lcIndexer)

namespace kestrune::core {

namespace {

// SQLite's own length at which a commit copies the log back.
constexpr int kSqliteCopyAtPages = 1000;
// The own write puts one page into a log it starts afresh.
constexpr int kFreshLogPages = 2;
constexpr int kAttempts = 3;

// The log's length after the last commit on this thread's connection. Per
// thread rather than per scan, so that a connection the scan could not give
// its copying back to still points at something.
thread_local int t_logPages = 0;

// Stands in for SQLite's copying in every commit of the scan's connection,
// and keeps the log's length for the scan.
int noteLogLength(void *, sqlite3 *, const char *, int length)
{
    t_logPages = length;
    return SQLITE_OK;
}

// True when the whole log is in the database file now.
bool copyBack(DatabaseManager &db)
{
    // A passive copy takes no write lock: writes go on meanwhile.
    return db.connection([](Connection &conn) {
        const std::optional<Row> done = conn.query_one(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        return done->at(1).toLongLong() == done->at(2).toLongLong();
    });
}

} // namespace

ScanLog::ScanLog(DatabaseManager &db, std::optional<qint64> root_id)
    : m_db(db)
    , m_rootId(root_id)
    // A database in memory keeps no log, and a held read there would lock
    // the root's table against the scan's own last write.
    , m_onDisk(db.db_path() != QLatin1String(":memory:"))
{
    t_logPages = 0;
}

ScanLog::~ScanLog()
{
    if (!m_onDisk)
        return;
    try {
        finish();
        m_holder.reset();
        m_db.connection([](Connection &conn) { sqlite3_wal_autocheckpoint(conn.handle(), kSqliteCopyAtPages); });
    } catch (const std::exception &error) {
        // A connection that failed is closed; a fresh one copies as usual.
        qCWarning(lcIndexer).noquote() << "Could not hand the log back after a scan:" << error.what();
    }
}

// Lets go of the log, copies it back and starts it afresh: a GUI commit
// after the scan neither copies a long log nor flushes a fresh header.
void ScanLog::finish()
{
    if (!m_started)
        return;
    m_started = false;
    letGo();
    copyAndStartAfresh();
}

void ScanLog::write(const std::function<void(Connection &)> &batch)
{
    if (!m_onDisk) {
        m_db.background_transaction(batch);
        return;
    }
    if (!m_started) {
        // A log copied back whole, or empty, would have this batch flush
        // its header: the scan starts it afresh itself first. Any other is
        // held where it stands, which no one can start afresh then.
        m_started = true;
        if (copyBack(m_db)) {
            startAfresh();
        } else {
            hold();
            copyBack(m_db);
        }
    }
    m_db.background_transaction([&](Connection &conn) {
        // Set for every block: a connection closed after an error comes back
        // without it.
        sqlite3_wal_hook(conn.handle(), noteLogLength, nullptr);
        batch(conn);
    });
    const bool others = othersWrote();
    if (t_logPages >= kAfreshAnywayPages || (others && t_logPages >= kAfreshAfterOthersPages))
        startAfresh();
}

// Whether another connection committed since the last look.
bool ScanLog::othersWrote()
{
    const qint64 version = m_db.connection(
        [](Connection &conn) { return conn.query_one(QStringLiteral("PRAGMA data_version"))->at(0).toLongLong(); });
    const bool changed = m_dataVersion && *m_dataVersion != version;
    m_dataVersion = version;
    return changed;
}

void ScanLog::startAfresh()
{
    letGo();
    copyAndStartAfresh();
    hold();
    // Copies what came since, so that a GUI commit which finds the log long
    // later has nothing left it may copy.
    copyBack(m_db);
}

// A write of another connection while the log is copied leaves its part
// uncopied, and the own write then only adds to the log: so a few times.
void ScanLog::copyAndStartAfresh()
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        copyBack(m_db);
        if (startWithOwnWrite())
            return;
    }
}

// The commit after a copy that emptied the log starts it afresh and flushes
// its header: this one, which holds the lock for that alone. It must write a
// page, and SQLite writes none for a value set to what it is: the root's
// flag goes over and back, so nothing changes. True when the log did start
// afresh.
bool ScanLog::startWithOwnWrite()
{
    if (!m_rootId)
        return true;
    m_db.background_transaction([&](Connection &conn) {
        sqlite3_wal_hook(conn.handle(), noteLogLength, nullptr);
        for (int turn = 0; turn < 2; ++turn)
            conn.execute(QStringLiteral("UPDATE indexed_roots SET is_enabled = 1 - is_enabled WHERE id = ?"),
                         {*m_rootId});
    });
    return t_logPages <= kFreshLogPages;
}

// A read on a connection of its own, held open: from where the log stands
// now nothing can start it afresh, and nothing after it can be copied back.
void ScanLog::hold()
{
    if (!m_holder)
        m_holder = std::make_unique<Connection>(m_db.create_connection());
    m_holder->execute(QStringLiteral("BEGIN"));
    m_holder->query_one(QStringLiteral("SELECT 1 FROM indexed_roots LIMIT 1"));
}

void ScanLog::letGo()
{
    if (m_holder)
        m_holder->rollback();
}

} // namespace kestrune::core
