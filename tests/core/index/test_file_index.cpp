/*
 * Runs the file index against real folders and a real SQLite database, both in temporary places,
 * and compares the files on disk with the rows and summaries that result. The tests go from
 * registering roots, through scans run directly or by the background service, to searches,
 * listings and checks of single files. Rows are often planted by SQL instead of by a scan, so that
 * a row can exist without its file or carry a stamp that shows whether it was rewritten. The
 * progress callback of a scan is the usual way in: it runs during the walk, and tests use it to
 * write from elsewhere, to stop the scan or to look at what has been committed so far.
 */
#include "base/profile.h"
#include "core/storage/database.h"
#include "core/index/file_index.h"
#include "core/index/file_index_scan.h"
#include "core/storage/sqlite.h"
#include "support/logs/category_log.h"
#include "support/event_wait.h"
#include "support/logs/log_flush_watch.h"
#include "support/test_env.h"
#include "support/thread_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <memory>
#include <thread>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::Connection;
using kestrune::core::DatabaseManager;
using kestrune::core::FileIndexManager;
using kestrune::core::FileRecord;
using kestrune::core::FileStatus;
using kestrune::core::IndexedRoot;
using kestrune::core::ScanSummary;
using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;
using kestrune::test::makeTempDir;
using kestrune::test::writeFile;

class FileIndexWorld : public ::testing::Test
{
protected:
    // The folder is made canonical first because the index stores resolved paths. If the temporary
    // folder were reached through a link, the paths the tests build from m_dir would not equal the
    // stored ones.
    FileIndexWorld()
        : m_dir(QDir(makeTempDir(QStringLiteral("index"))).canonicalPath())
        , m_dbPath(m_dir + QStringLiteral("/kestrune.db"))
        , m_db(std::make_shared<DatabaseManager>(m_dbPath))
        , m_index(m_db)
    {
    }

    QString tree(const QString &name) const
    {
        const QString path = m_dir + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }

    // Names are padded to four digits, so i = 7 gives "f0007.txt", and each file holds one byte,
    // which is the size the tests look for. A failed ASSERT here leaves this helper but not the
    // test that called it.
    void files(const QString &folder, int count, const QString &stem = QStringLiteral("f"))
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(writeFile(folder + QStringLiteral("/%1%2.txt").arg(stem).arg(i, 4, 10, QLatin1Char('0')), "x"));
    }

    // Plants a row without touching the disk. Size and times are 0, and the verification date lies
    // far in the past, so a later write by the index shows up as a changed value. Without a given
    // name, the part after the last slash is used: "/a/gone.txt" gives "gone.txt".
    qint64 row(const QString &path, const QString &status = QStringLiteral("ACTIVE"), const QString &filename = {})
    {
        return m_db->transaction([&](Connection &conn) {
            conn.execute(QStringLiteral("INSERT INTO indexed_files (original_path, filename, extension, size_bytes, "
                                        "mtime, ctime, status, last_verified_at) "
                                        "VALUES (?, ?, '', 0, 0, 0, ?, '2000-01-01 00:00:00')"),
                         {path, filename.isEmpty() ? path.section(QLatin1Char('/'), -1) : filename, status});
            return conn.last_insert_rowid();
        });
    }

    // Gives a null string when the path has no row, so a comparison with an expected status fails
    // instead of dereferencing an empty result.
    QString statusOf(const QString &path) const
    {
        return m_db->connection([&](Connection &conn) {
            const auto found = conn.query_one(QStringLiteral("SELECT status FROM indexed_files WHERE original_path = ?"),
                                              {path});
            return found ? found->value(u"status").toString() : QString();
        });
    }

    // The query must give at least one row, as the result is dereferenced unchecked. COUNT(*)
    // without grouping does so even for an empty table.
    qint64 count(const QString &sql) const
    {
        return m_db->connection([&](Connection &conn) { return conn.query_one(sql)->at(0).toLongLong(); });
    }

    // A NULL stamp comes back as an invalid value, so this tells whether a scan has stamped the
    // root. The root must already be stored, since both its id and the row found are dereferenced.
    bool scanned(const IndexedRoot &root) const
    {
        return m_db->connection([&](Connection &conn) {
            return conn.query_one(QStringLiteral("SELECT last_scanned_at FROM indexed_roots WHERE id = ?"), {*root.id()})
                ->at(0)
                .isValid();
        });
    }

    // The order of these members matters: the database path is built from m_dir, the database from
    // that path, and the index from the database, and C++ initialises members in the order of
    // declaration.
    QString m_dir;
    QString m_dbPath;
    std::shared_ptr<DatabaseManager> m_db;
    FileIndexManager m_index;
};

// ---- roots -------------------------------------------------------------------

TEST_F(FileIndexWorld, AddRootKeysTheResolvedPathAndReenables)
{
    EXPECT_TRUE(m_index.get_roots().isEmpty());
    const QString real = tree(QStringLiteral("docs"));
    const QString link = m_dir + QStringLiteral("/link");
    ASSERT_EQ(::symlink(real.toUtf8().constData(), link.toUtf8().constData()), 0);

    const IndexedRoot first = m_index.add_root(real, true);
    // Switches the root off behind the index's back, so that the check for an enabled root further
    // down can pass only if adding it again switched it on.
    m_db->transaction([&](Connection &conn) { conn.execute(QStringLiteral("UPDATE indexed_roots SET is_enabled = 0")); });
    const IndexedRoot viaLink = m_index.add_root(link, false);
    const IndexedRoot viaDots = m_index.add_root(real + QStringLiteral("/../docs"), false);
    // The plain path, the link and the path with ".." all lead to one row. The flag given last
    // wins: the root was first added as recursive and ends up not recursive.
    EXPECT_EQ(viaLink.id(), first.id());
    EXPECT_EQ(viaDots.id(), first.id());
    EXPECT_EQ(viaLink.path(), real);
    EXPECT_FALSE(viaDots.is_recursive());
    EXPECT_FALSE(viaLink.last_scanned_at().has_value());
    const QList<IndexedRoot> roots = m_index.get_roots();
    ASSERT_EQ(roots.size(), 1);
    EXPECT_TRUE(roots.first().is_enabled());
    EXPECT_FALSE(roots.first().is_recursive());
    EXPECT_TRUE(roots.first().created_at().has_value());

    // The current folder belongs to the whole process, so it is put back straight after the call.
    // "docs/sub" does not exist, which shows that a relative path is resolved even when there is
    // nothing at its end.
    const QString before = QDir::currentPath();
    QDir::setCurrent(m_dir);
    const IndexedRoot relative = m_index.add_root(QStringLiteral("docs/sub"));
    QDir::setCurrent(before);
    EXPECT_EQ(relative.path(), real + QStringLiteral("/sub"));
}

// ---- scanning ------------------------------------------------------------------

TEST_F(FileIndexWorld, AMissingRootFailsAndTouchesNothing)
{
    // Adding a root that does not exist succeeds; the failure is reported by the scan, in the
    // summary and not by an exception.
    const IndexedRoot root = m_index.add_root(m_dir + QStringLiteral("/gone"));
    const ScanSummary summary = m_index.scan_root(root);
    EXPECT_EQ(summary.status, QStringLiteral("FAILED"));
    EXPECT_EQ(summary.error_message, QStringLiteral("Path does not exist: ") + root.path());
    EXPECT_EQ(summary.items_scanned + summary.items_added + summary.items_updated + summary.items_missing, 0);
    EXPECT_EQ(summary.duration_seconds, 0.0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM indexed_files")), 0);
    EXPECT_FALSE(scanned(root));
}

TEST_F(FileIndexWorld, KnownRowsAreThoseUnderTheRootItself)
{
    // Wildcards of LIKE in a root's path match only themselves, and under
    // linux a prefix differing in letter case is another folder.
    struct Row
    {
        const char *name;
        PlatformProfile profile;
        const char *root;
        const char *neighbour;
        bool neighbourKnown;
    };
    // Read as a LIKE pattern, "a_b" would also match "axb", and "100%" would also match "1000".
    // The row planted under the neighbour would then be marked missing by a scan that has no
    // business with it. Folder names differ from case to case because they share one database, and
    // rows left by an earlier case must not enter the counts of a later one.
    const Row rows[] = {
        {"underscore", PlatformProfile::linux, "a_b", "axb", false},
        {"percent", PlatformProfile::linux, "100%", "1000", false},
        {"underscore, mac", PlatformProfile::mac, "c_d", "cxd", false},
        {"letter case, linux", PlatformProfile::linux, "foo", "Foo", false},
        {"letter case, mac", PlatformProfile::mac, "bar", "BAR", true},
    };
    for (const Row &r : rows) {
        // The profile has to be in force before the root is added and scanned, since it decides
        // whether letter case separates two folders.
        const ScopedProfile profile(r.profile);
        const QString root = tree(QString::fromUtf8(r.root));
        const QString ownGone = root + QStringLiteral("/gone.txt");
        // Neither planted path has a file behind it. Whether the neighbour's row stays ACTIVE
        // therefore depends on whether the scan counts it as its own, not on the state of the
        // disk.
        const QString neighbourGone = m_dir + QLatin1Char('/') + QString::fromUtf8(r.neighbour) + QStringLiteral("/gone.txt");
        row(ownGone);
        row(neighbourGone);
        const ScanSummary summary = m_index.scan_root(m_index.add_root(root));
        EXPECT_EQ(statusOf(ownGone), QStringLiteral("MISSING")) << r.name;
        EXPECT_EQ(statusOf(neighbourGone), r.neighbourKnown ? QStringLiteral("MISSING") : QStringLiteral("ACTIVE"))
            << r.name;
        EXPECT_EQ(summary.items_missing, r.neighbourKnown ? 2 : 1) << r.name;
    }
}

TEST_F(FileIndexWorld, ARootWithATrailingSlashGetsNoSecondSlash)
{
    const QString root = tree(QStringLiteral("slash"));
    row(root + QStringLiteral("/gone.txt"));
    // The root is put together by hand, with the id of the stored one, to bring a path ending in a
    // slash into the scan. If another slash were appended, the prefix would end in "slash//",
    // match no row, and the count would be 0 instead of 1.
    const IndexedRoot stored({.id = m_index.add_root(root).id(), .path = root + QLatin1Char('/')});
    EXPECT_EQ(m_index.scan_root(stored).items_missing, 1);
}

TEST_F(FileIndexWorld, FirstRunUnchangedRerunAndFilesThatCameBack)
{
    const QString root = tree(QStringLiteral("docs"));
    files(root, 3);
    const IndexedRoot indexed = m_index.add_root(root);
    const ScanSummary first = m_index.scan_root(indexed);
    EXPECT_EQ(first.status, QStringLiteral("COMPLETED"));
    EXPECT_EQ(first.items_scanned, 3);
    EXPECT_EQ(first.items_added, 3);
    EXPECT_TRUE(scanned(indexed));

    // A rerun over unchanged files writes nothing to their rows.
    m_db->transaction([&](Connection &conn) {
        // The old date serves as a marker: a rerun that refreshed the rows would overwrite it, and
        // fewer than 3 rows would be counted below. The root's stamp is cleared so that the rerun
        // has to set it again, even with no file changed.
        conn.execute(QStringLiteral("UPDATE indexed_files SET last_verified_at = '2000-01-01 00:00:00'"));
        conn.execute(QStringLiteral("UPDATE indexed_roots SET last_scanned_at = NULL"));
    });
    const ScanSummary rerun = m_index.scan_root(indexed);
    EXPECT_EQ(rerun.items_scanned, 3);
    EXPECT_EQ(rerun.items_added + rerun.items_updated + rerun.items_missing, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM indexed_files WHERE last_verified_at = '2000-01-01 00:00:00'")), 3);
    EXPECT_TRUE(scanned(indexed));

    // A file marked missing and found again unchanged counts as updated.
    const QString back = root + QStringLiteral("/f0000.txt");
    // Only the row is changed; the file stays on disk with the same size and time. The scan must
    // therefore look at the status too, and not just at size and time, to bring the row back.
    m_db->transaction([&](Connection &conn) {
        conn.execute(QStringLiteral("UPDATE indexed_files SET status = 'MISSING' WHERE original_path = ?"), {back});
    });
    const ScanSummary found = m_index.scan_root(indexed);
    EXPECT_EQ(found.items_updated, 1);
    EXPECT_EQ(statusOf(back), QStringLiteral("ACTIVE"));

    // A deleted file counts as missing once.
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/f0001.txt")));
    // The second scan finds the row already MISSING and does not count it again, so the result
    // goes from 1 to 0.
    EXPECT_EQ(m_index.scan_root(indexed).items_missing, 1);
    EXPECT_EQ(m_index.scan_root(indexed).items_missing, 0);
}

TEST_F(FileIndexWorld, ARowAnotherWriterAddedMeanwhileCountsAsAddedAndKeepsItsName)
{
    const QString root = tree(QStringLiteral("race"));
    files(root, 60);
    // Progress is reported at every 50th file, and 60 files are too few to fill a batch of 200. At
    // the report for 50 the scan has thus read the known rows and written none, and the rows
    // inserted here collide with those it still holds back.
    const ScanSummary summary = m_index.scan_root(m_index.add_root(root), [&](qint64 n, const QString &) {
        if (n != 50)
            return;
        // After the known rows were read, before anything was written.
        m_db->transaction([&](Connection &conn) {
            for (const QString &name : QDir(root).entryList(QDir::Files))
                conn.execute(QStringLiteral("INSERT INTO indexed_files (original_path, filename, extension, size_bytes, "
                                            "mtime, ctime, status) VALUES (?, 'Kept Name', 'kept', 0, 0, 0, 'ERROR')"),
                             {root + QLatin1Char('/') + name});
        });
    });
    // The scan took all 60 for new, so they count as added even though their rows exist by the
    // time it writes. Size, time and status come from the disk (size 0 becomes 1, ERROR becomes
    // ACTIVE), while the name and extension of the other writer stay.
    EXPECT_EQ(summary.items_added, 60);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM indexed_files WHERE filename = 'Kept Name' AND extension = 'kept' "
                                   "AND size_bytes = 1 AND status = 'ACTIVE' AND mtime > 0")),
              60);
}

TEST_F(FileIndexWorld, PendingRowsAreWrittenTwoHundredAtATimeAndOthersNeverWait)
{
    const QString root = tree(QStringLiteral("many"));
    files(root, 450);
    std::vector<std::pair<qint64, qint64>> committed;
    std::vector<QString> writeErrors;
    const ScanSummary summary = m_index.scan_root(m_index.add_root(root), [&](qint64 n, const QString &) {
        // Pairs the number of files seen with the number of rows already committed, which reveals
        // when the scan writes.
        committed.emplace_back(n, count(QStringLiteral("SELECT COUNT(*) FROM indexed_files")));
        // Another writer, on its own connection and thread, with no busy
        // wait at all: it fails at once if the scan holds the write lock.
        std::thread writer([&] {
            // An exception that left the thread's function would end the process, so it is kept as
            // text for the check after the scan. The vector needs no lock because the thread is
            // joined before anyone else reads it.
            try {
                Connection conn = Connection::open(m_dbPath, {.busy_timeout_ms = 0});
                conn.execute(QStringLiteral("INSERT INTO workspaces (name) VALUES (?)"), {QStringLiteral("w%1").arg(n)});
                conn.commit();
            } catch (const std::exception &error) {
                writeErrors.push_back(QString::fromLocal8Bit(error.what()));
            }
        });
        writer.join();
    });
    EXPECT_EQ(summary.items_added, 450);
    // The report for the 200th file comes before its batch is written, hence {200, 0}, and the
    // report for 250 is the first to see 200 rows. At 450 two batches are in, which makes 400; the
    // last 50 rows follow when the walk is over.
    const std::vector<std::pair<qint64, qint64>> expected{
        {50, 0}, {100, 0}, {150, 0}, {200, 0}, {250, 200}, {300, 200}, {350, 200}, {400, 200}, {450, 400}};
    EXPECT_EQ(committed, expected);
    // The message after << is evaluated only if the check fails, and then the vector is not empty,
    // so front() is valid.
    EXPECT_TRUE(writeErrors.empty()) << writeErrors.front().toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM indexed_files")), 450);
    // Nine reports, from 50 to 450, give nine rows. The pattern counts just the names the writers
    // used, not other rows the table may hold.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM workspaces WHERE name GLOB 'w[0-9]*'")), 9);
}

TEST_F(FileIndexWorld, NoBatchFlushesTheLogInsideItsWriteLock)
{
    // What another writer waits for is a flush inside the write lock: a
    // log started afresh flushes its header in its first commit. A scan
    // takes those flushes in writes of its own that carry no batch.
    const QString root = tree(QStringLiteral("flushes"));
    files(root, 8000);
    const kestrune::test::LogFlushWatch watch;
    const auto db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/watched.db"));
    FileIndexManager index(db);
    const IndexedRoot indexed = index.add_root(root);
    const std::thread::id scanning = std::this_thread::get_id();
    // Locks taken so far, while the database was opened and the root added, are left out of the
    // check.
    const size_t before = watch.locks().size();
    const ScanSummary summary = index.scan_root(indexed, [&](qint64 n, const QString &) {
        // With 8000 files this lets through the reports for 1500, 3000, 4500, 6000 and 7500, so
        // five foreign writes fall between the scan's own.
        if (n % 1500 != 0)
            return;
        // Another connection's write now and then, as the GUI's.
        std::thread writer([&] {
            Connection conn = Connection::open(m_dir + QStringLiteral("/watched.db"));
            conn.execute(QStringLiteral("INSERT INTO workspaces (name) VALUES (?)"), {QStringLiteral("w%1").arg(n)});
            conn.commit();
        });
        writer.join();
    });
    EXPECT_EQ(summary.items_added, 8000);
    int batches = 0;
    const std::vector<kestrune::test::LogFlushWatch::WriteLock> locks = watch.locks();
    for (size_t i = before; i < locks.size(); ++i) {
        const auto &lock = locks.at(i);
        // The writer threads have ids of their own, so their locks are passed over and only what
        // the scan wrote is judged.
        if (lock.thread != scanning)
            continue;
        // More than 10 frames is taken to mean a batch of file rows. The scan's small writes stay
        // below that and may flush the log.
        batches += lock.frames > 10 ? 1 : 0;
        EXPECT_FALSE(lock.flushed && lock.frames > 10) << lock.frames << " frames written with the log flushed";
    }
    // 8000 files at 200 a batch make 40 batches. The check also makes sure that the loop did see
    // batches, as it would otherwise pass with nothing examined.
    EXPECT_GE(batches, 40);
    // The writes that start the log afresh leave the root as it was.
    EXPECT_EQ(index.get_roots().first().is_enabled(), true);
}

TEST_F(FileIndexWorld, OnlyRowsWhosePathIsGoneAreMarkedMissing)
{
    const QString root = tree(QStringLiteral("mixed"));
    files(root, 1);
    const QString folder = tree(QStringLiteral("mixed/Linked Folder"));
    const QString app = tree(QStringLiteral("mixed/Tool.app"));
    const QString link = root + QStringLiteral("/shortcut");
    ASSERT_EQ(::symlink("/nowhere", link.toUtf8().constData()), 0);
    const QString deleted = root + QStringLiteral("/deleted.txt");
    // These rows are not for plain files that the walk finds: two folders, a link to a place that
    // does not exist, and the root itself. They must be kept because something is still there
    // under each path. A check that followed the link would wrongly take it for gone. Just
    // "deleted.txt" has nothing on disk.
    for (const QString &path : {folder, app, link, deleted, root})
        row(path);
    const ScanSummary summary = m_index.scan_root(m_index.add_root(root));
    EXPECT_EQ(summary.items_missing, 1);
    for (const QString &kept : {folder, app, link, root})
        EXPECT_EQ(statusOf(kept), QStringLiteral("ACTIVE")) << kept.toStdString();
    EXPECT_EQ(statusOf(deleted), QStringLiteral("MISSING"));
}

TEST_F(FileIndexWorld, AFolderSwappedForALinkLeavesNoActiveRowOutsideTheRoot)
{
    const QString root = tree(QStringLiteral("swapped"));
    const QString outside = QDir(kestrune::test::makeTempDir(QStringLiteral("elsewhere"))).canonicalPath();
    files(root + QStringLiteral("/sub"), 2);
    files(root + QStringLiteral("/sub/deeper"), 1);
    files(root, 1, QStringLiteral("kept"));
    const IndexedRoot indexed = m_index.add_root(root);
    // Two files in "sub", one in "deeper" and one in the root itself make 4. The first three are
    // the ones that must turn missing after the swap.
    ASSERT_EQ(m_index.scan_root(indexed).items_added, 4);

    // The folder goes elsewhere, and a link to it takes its place: every
    // name below the link still answers, but from outside the root.
    ASSERT_TRUE(QDir().rename(root + QStringLiteral("/sub"), outside + QStringLiteral("/sub")));
    ASSERT_EQ(::symlink((outside + QStringLiteral("/sub")).toUtf8().constData(),
                        (root + QStringLiteral("/sub")).toUtf8().constData()),
              0);
    const ScanSummary summary = m_index.scan_root(indexed);
    EXPECT_EQ(summary.items_missing, 3);
    // The listing without arguments holds active rows only. Resolving the link in a path makes a
    // row below "sub" show its real place outside the root, where the prefix check fails; a path
    // that no longer exists resolves to an empty string and fails as well.
    for (const FileRecord &record : m_index.get_all_files()) {
        const QString real = QFileInfo(record.original_path).canonicalFilePath();
        EXPECT_TRUE(real.startsWith(root + QLatin1Char('/'))) << record.original_path.toStdString();
    }
    EXPECT_EQ(statusOf(root + QStringLiteral("/sub/f0000.txt")), QStringLiteral("MISSING"));
    EXPECT_EQ(statusOf(root + QStringLiteral("/sub/deeper/f0000.txt")), QStringLiteral("MISSING"));
    EXPECT_EQ(statusOf(root + QStringLiteral("/kept0000.txt")), QStringLiteral("ACTIVE"));
}

// `depth` folders named "d" nested below `root`, made and removed a level
// at a time by descriptors: the bottom's path is longer than the system
// takes in one call.
class NestedFolders
{
public:
    // Keeps one descriptor open at a time, that of the deepest folder so far, so the depth is not
    // bounded by the number of open files. The result of mkdirat is not looked at because openat
    // fails if the folder is not there; m_fd is then -1, the loop ends and made() returns false.
    NestedFolders(const QString &root, int depth)
    {
        m_fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (; m_depth < depth && m_fd >= 0; ++m_depth) {
            ::mkdirat(m_fd, "d", 0700);
            const int next = ::openat(m_fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(m_fd);
            m_fd = next;
        }
    }
    ~NestedFolders()
    {
        // Climbs one level, then removes the "d" it came from: from root/d/d it goes to root/d and
        // removes the lower folder, then to root and removes the upper one. A folder can be
        // removed only when empty, so a file added at the bottom has to be gone before this runs.
        for (; m_fd >= 0 && m_depth > 0; --m_depth) {
            const int up = ::openat(m_fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(m_fd);
            m_fd = up;
            if (m_fd >= 0)
                ::unlinkat(m_fd, "d", AT_REMOVEDIR);
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would hold the same descriptor, and both destructors would climb from it and close
    // it.
    NestedFolders(const NestedFolders &) = delete;
    NestedFolders &operator=(const NestedFolders &) = delete;

    bool made(int depth) const { return m_fd >= 0 && m_depth == depth; }
    // Creates an empty file in the deepest folder. The name is relative to the open descriptor, so
    // the length of the full path plays no part.
    bool addFile(const char *name) const
    {
        const int fd = ::openat(m_fd, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        return fd >= 0 && ::close(fd) == 0;
    }
    bool removeFile(const char *name) const { return ::unlinkat(m_fd, name, 0) == 0; }

private:
    int m_fd = -1;
    int m_depth = 0;
};

TEST_F(FileIndexWorld, AFileGoneBelowAPathTooLongForOneCallIsMarkedMissing)
{
    const QString root = tree(QStringLiteral("deep"));
    // Each level adds the two characters "/d", so 2100 levels come to 4200, already more than
    // Linux's PATH_MAX of 4096 before the root and the file name are added.
    const int depth = 2100;
    const NestedFolders nested(root, depth);
    ASSERT_TRUE(nested.made(depth));
    ASSERT_TRUE(nested.addFile("bottom.txt"));
    QString bottom = root;
    for (int level = 0; level < depth; ++level)
        bottom += QStringLiteral("/d");
    bottom += QStringLiteral("/bottom.txt");
    ASSERT_GT(bottom.size(), PATH_MAX);

    const IndexedRoot indexed = m_index.add_root(root);
    EXPECT_EQ(m_index.scan_root(indexed).items_added, 1);
    EXPECT_EQ(statusOf(bottom), QStringLiteral("ACTIVE"));
    // Goes through the descriptor, since a removal by the full path would fail for its length. It
    // also empties the bottom folder, which lets the destructor take the nest down.
    ASSERT_TRUE(nested.removeFile("bottom.txt"));
    EXPECT_EQ(m_index.scan_root(indexed).items_missing, 1);
    EXPECT_EQ(statusOf(bottom), QStringLiteral("MISSING"));
}

TEST_F(FileIndexWorld, AWalkThatStoppedOrFailedMarksNothingAndStampsNothing)
{
    const QString root = tree(QStringLiteral("partial"));
    files(root, 120);
    const QString gone = root + QStringLiteral("/gone.txt");

    {
        // Stopped from inside the walk.
        row(gone);
        FileIndexManager index(m_db);
        const IndexedRoot indexed = index.add_root(root);
        const ScanSummary summary = index.scan_root(indexed, [&](qint64 n, const QString &) {
            if (n == 50)
                index.request_stop();
        });
        EXPECT_EQ(summary.status, QStringLiteral("CANCELLED"));
        EXPECT_EQ(summary.items_scanned, 50);
        EXPECT_EQ(summary.items_missing, 0);
        EXPECT_EQ(statusOf(gone), QStringLiteral("ACTIVE"));
        EXPECT_FALSE(scanned(indexed));
        // The 50 files seen before the stop are still written; with the planted row that makes 51.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM indexed_files")), 51);
    }
    {
        // Stopped before it began: the stop is not lost to the walk's start.
        FileIndexManager index(m_db);
        index.request_stop();
        const ScanSummary summary = index.scan_root(index.add_root(root));
        EXPECT_EQ(summary.status, QStringLiteral("CANCELLED"));
        // A stop asked for beforehand may still let one file through, so the check allows 0 or 1.
        EXPECT_LE(summary.items_scanned, 1);
        EXPECT_EQ(statusOf(gone), QStringLiteral("ACTIVE"));
    }
    {
        // A write that fails mid-walk reaches the caller.
        m_db->transaction([&](Connection &conn) {
            // The trigger makes SQLite refuse the insert of one particular file. The error has to
            // leave scan_root as an exception, and neither the marking of missing rows nor the
            // stamp on the root may happen after it.
            conn.execute(QStringLiteral("CREATE TRIGGER poison BEFORE INSERT ON indexed_files "
                                        "WHEN NEW.filename = 'f0110.txt' BEGIN SELECT RAISE(ABORT, 'poisoned'); END"));
        });
        const IndexedRoot indexed = m_index.add_root(root);
        EXPECT_THROW(m_index.scan_root(indexed), kestrune::core::DatabaseError);
        EXPECT_EQ(statusOf(gone), QStringLiteral("ACTIVE"));
        EXPECT_FALSE(scanned(indexed));
    }
}

TEST_F(FileIndexWorld, TheSummaryIsLogged)
{
    const QString root = tree(QStringLiteral("logged"));
    files(root, 2);
    const kestrune::test::CategoryLog log("kestrune.core.indexer");
    m_index.scan_root(m_index.add_root(root));
    ASSERT_EQ(log.lines().size(), 1);
    // Compares the beginning of the line up to the open bracket and leaves open what follows it.
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("info: Indexed root ") + root
                                               + QStringLiteral(": 2 scanned, 2 added, 0 updated, 0 missing (")))
        << log.lines().first().toStdString();
}

TEST_F(FileIndexWorld, TheServiceScansOnItsOwnThreadAndReportsHere)
{
    const QString root = tree(QStringLiteral("served"));
    files(root, 120);
    const IndexedRoot indexed = m_index.add_root(root);
    kestrune::core::FileIndexScanService service(m_db);
    QList<qint64> counts;
    QList<bool> onThisThread;
    // With the service as context object, Qt queues a signal sent from the scan's thread and runs
    // the handler on the thread the service lives in, which is this one. The second list records
    // that this holds.
    QObject::connect(&service, &kestrune::core::FileIndexScanService::progress, &service, [&](qint64 n, const QString &) {
        counts.append(n);
        onThisThread.append(QThread::currentThread() == QCoreApplication::instance()->thread());
    });
    std::optional<ScanSummary> finished;
    QObject::connect(&service, &kestrune::core::FileIndexScanService::finished, &service,
                     [&](const ScanSummary &summary) { finished = summary; });
    ASSERT_TRUE(service.start(indexed));
    // A second start is refused while the first scan is still going.
    EXPECT_FALSE(service.start(indexed));
    // Events have to be processed while waiting, since queued signals are delivered by the event
    // loop; a plain blocking wait would see neither progress nor the end.
    ASSERT_TRUE(kestrune::test::run_events_until([&] { return finished.has_value(); }, 60000));
    const ScanSummary summary = *finished;
    EXPECT_EQ(summary.items_added, 120);
    // 120 files give reports at 50 and 100, and none for the remaining 20.
    EXPECT_EQ(counts, (QList<qint64>{50, 100}));
    EXPECT_EQ(onThisThread, (QList<bool>{true, true}));
    EXPECT_FALSE(service.running());
}

// The scan waits at its first report until the service, going away, has
// asked it to stop: it ends there, and its last line is written before the
// service is gone.
TEST_F(FileIndexWorld, TheServiceStopsAndJoinsItsScanWhenItGoes)
{
    const QString root = tree(QStringLiteral("dropped"));
    files(root, 300);
    const IndexedRoot indexed = m_index.add_root(root);
    const kestrune::test::CategoryLog log("kestrune.core.indexer");
    auto service = std::make_unique<kestrune::core::FileIndexScanService>(m_db);
    QSemaphore reported;
    std::atomic_bool stop_seen{false};
    // The direct connection runs the handler on the scan's own thread, which is what holds the
    // scan up; a queued one would wait for this thread, busy destroying the service. The plain
    // pointer is captured because unique_ptr::reset() clears its own pointer before it runs the
    // destructor, while the handler still needs the object.
    QObject::connect(
        service.get(), &kestrune::core::FileIndexScanService::progress, service.get(),
        [&reported, &stop_seen, watched = service.get()](qint64 scanned, const QString &) {
            if (scanned != 50)
                return;
            reported.release();
            // Ends after 30 seconds at the latest, so a service that does not pass on the stop
            // leads to a failed check and not to a hanging test.
            stop_seen = kestrune::test::sleep_until([watched] { return watched->_stop_requested(); }, 30000);
        },
        Qt::DirectConnection);
    ASSERT_TRUE(service->start(indexed));
    // Destroying the service before the handler was reached would test a scan that had perhaps not
    // begun.
    ASSERT_TRUE(reported.tryAcquire(1, 30000));
    service.reset();

    EXPECT_TRUE(stop_seen);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("info: Indexed root ") + root
                                               + QStringLiteral(": 50 scanned, 50 added, 0 updated, 0 missing (")))
        << log.lines().first().toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM indexed_files")), 50);
    // A stopped walk does not count as a scan of the root.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM indexed_roots WHERE last_scanned_at IS NOT NULL")), 0);
}

// ---- look-ups and search -------------------------------------------------------

class FileIndexSearch : public FileIndexWorld
{
protected:
    // The paths do not exist on disk. The running number keeps them distinct even for equal names,
    // as in "/data/1/x" and "/data/2/x". The extension is stored as given and not derived from the
    // name, so tests can set the letter case of the two apart.
    qint64 entry(const QString &filename, const QString &extension = {}, const QString &status = QStringLiteral("ACTIVE"))
    {
        return m_db->transaction([&](Connection &conn) {
            conn.execute(QStringLiteral("INSERT INTO indexed_files (original_path, filename, extension, size_bytes, "
                                        "mtime, ctime, status) VALUES (?, ?, ?, 0, 0, 0, ?)"),
                         {QStringLiteral("/data/%1/%2").arg(++m_serial).arg(filename), filename, extension, status});
            return conn.last_insert_rowid();
        });
    }
    // Keeps the order of the records, so comparing the lists checks the sorting as well as the
    // matches.
    static QStringList names(const QList<FileRecord> &records)
    {
        QStringList out;
        for (const FileRecord &record : records)
            out.append(record.filename);
        return out;
    }
    int m_serial = 0;
};

TEST_F(FileIndexSearch, QueriesMatchTheirWildcardsLiterally)
{
    // The names come in pairs in which the second would match if the special character were not
    // taken literally: "50%" as a pattern would find "500off.txt", and "a_b" would find "axb.txt".
    for (const char *name : {"50%off.txt", "500off.txt", "a_b.txt", "axb.txt", "back\\slash.txt", "backxslash.txt",
                             "report.pdf", "Report.PDF", "café.txt", "CAFÉ.txt", "gone report.txt"})
        entry(QString::fromUtf8(name));
    entry(QStringLiteral("missing report.pdf"), {}, QStringLiteral("MISSING"));
    struct Row
    {
        const char *query;
        QStringList found;
    };
    // Spaces around the query are dropped. Letter case is ignored for ASCII alone, so "é" does not
    // find "CAFÉ.txt". Results are sorted by bytes, which puts "R" (82) before "g" (103) and "r"
    // (114). The row marked MISSING also contains "report" but is left out.
    const Row rows[] = {
        {"50%", {QStringLiteral("50%off.txt")}},
        {"a_b", {QStringLiteral("a_b.txt")}},
        {"k\\s", {QStringLiteral("back\\slash.txt")}},
        {" REPORT ", {QStringLiteral("Report.PDF"), QStringLiteral("gone report.txt"), QStringLiteral("report.pdf")}},
        {"é", {QStringLiteral("café.txt")}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(names(m_index.search_files(QString::fromUtf8(row.query))), row.found) << row.query;
}

TEST_F(FileIndexSearch, ExtensionFiltersAndByteOrder)
{
    entry(QStringLiteral("alpha.pdf"), QStringLiteral("pdf"));
    entry(QStringLiteral("Zeta.pdf"), QStringLiteral("PDF"));
    entry(QStringLiteral("bare"), QString());
    entry(QStringLiteral("beta.txt"), QStringLiteral("txt"));
    struct Row
    {
        const char *name;
        std::optional<QString> extension;
        QStringList found;
    };
    // Leading dots are dropped and letter case is ignored on both sides, so ".PDF" finds rows
    // stored as "pdf" and as "PDF". A lone dot asks for files without an extension, unlike an
    // empty text, which sets no filter. "Zeta" comes before "alpha" because capitals have the
    // lower byte values.
    const Row rows[] = {
        {".PDF", QStringLiteral(".PDF"), {QStringLiteral("Zeta.pdf"), QStringLiteral("alpha.pdf")}},
        {"pdf", QStringLiteral("pdf"), {QStringLiteral("Zeta.pdf"), QStringLiteral("alpha.pdf")}},
        {"..pdf", QStringLiteral("..pdf"), {QStringLiteral("Zeta.pdf"), QStringLiteral("alpha.pdf")}},
        {"a lone dot", QStringLiteral("."), {QStringLiteral("bare")}},
        {"empty: no filter", QString(), {QStringLiteral("Zeta.pdf"), QStringLiteral("alpha.pdf"), QStringLiteral("bare"), QStringLiteral("beta.txt")}},
        {"none", std::nullopt, {QStringLiteral("Zeta.pdf"), QStringLiteral("alpha.pdf"), QStringLiteral("bare"), QStringLiteral("beta.txt")}},
    };
    // A query of spaces is empty once trimmed and matches any name, so the extension alone
    // decides.
    for (const Row &row : rows)
        EXPECT_EQ(names(m_index.search_files(QStringLiteral("  "), row.extension)), row.found) << row.name;
    EXPECT_EQ(m_index.search_files(QString(), std::nullopt, 2).size(), 2);
}

TEST_F(FileIndexSearch, ListingsByStatusWithPaging)
{
    // Padding to two digits makes the order by name equal to the order by number, on which the
    // paging checks below rely.
    for (int i = 0; i < 70; ++i)
        entry(QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0')));
    entry(QStringLiteral("m-missing"), {}, QStringLiteral("MISSING"));
    entry(QStringLiteral("e-error"), {}, QStringLiteral("ERROR"));
    EXPECT_EQ(m_index.get_all_files().size(), 70);
    EXPECT_EQ(m_index.get_all_files(std::nullopt).size(), 72);
    EXPECT_EQ(names(m_index.get_all_files(FileStatus::MISSING)), QStringList{QStringLiteral("m-missing")});
    // The second argument is the page size, the third the number of rows to skip: 30 after 30
    // gives n30 to n59, and 30 after 60 gives the last 10 of 70.
    const QList<FileRecord> second = m_index.get_all_files(FileStatus::ACTIVE, 30, 30);
    ASSERT_EQ(second.size(), 30);
    EXPECT_EQ(second.first().filename, QStringLiteral("n30"));
    EXPECT_EQ(second.last().filename, QStringLiteral("n59"));
    EXPECT_EQ(m_index.get_all_files(FileStatus::ACTIVE, 30, 60).size(), 10);
}

TEST_F(FileIndexSearch, LookUpsByIdAndByResolvedPath)
{
    const QString root = tree(QStringLiteral("look"));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/Doc.txt"), "d"));
    m_index.scan_root(m_index.add_root(root));
    const QString link = m_dir + QStringLiteral("/lookLink");
    ASSERT_EQ(::symlink(root.toUtf8().constData(), link.toUtf8().constData()), 0);
    // The path given runs through the link, yet the record found carries the path below the real
    // folder, so the look-up resolves the path before it searches.
    const auto byLink = m_index.get_file_by_path(link + QStringLiteral("/Doc.txt"));
    ASSERT_TRUE(byLink.has_value());
    EXPECT_EQ(byLink->original_path, root + QStringLiteral("/Doc.txt"));
    EXPECT_EQ(byLink->extension, QStringLiteral("txt"));
    EXPECT_EQ(byLink->size_bytes, 1);
    EXPECT_TRUE(byLink->last_verified_at.has_value());
    EXPECT_FALSE(m_index.get_file_by_path(root + QStringLiteral("/doc.txt")).has_value());
    EXPECT_EQ(m_index.get_file_by_id(*byLink->id), byLink);
    EXPECT_FALSE(m_index.get_file_by_id(9999).has_value());
}

TEST_F(FileIndexSearch, VerifyingWritesOnlyAChangeOfStatus)
{
    const QString root = tree(QStringLiteral("verify"));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/here.txt"), "h"));
    const qint64 here = row(root + QStringLiteral("/here.txt"), QStringLiteral("ERROR"));
    const qint64 gone = row(root + QStringLiteral("/gone.txt"));
    // This row is for a folder, which counts as existing just as a file does.
    const qint64 same = row(root, QStringLiteral("ACTIVE"));
    const qint64 web = row(QStringLiteral("https://example.org/page"));
    struct Row
    {
        const char *name;
        qint64 id;
        bool exists;
        QString status;
    };
    const Row rows[] = {
        {"error row, file there", here, true, QStringLiteral("ACTIVE")},
        {"active row, file gone", gone, false, QStringLiteral("MISSING")},
        {"no change", same, true, QStringLiteral("ACTIVE")},
        {"a web address is left alone", web, false, QStringLiteral("ACTIVE")},
    };
    for (const Row &r : rows) {
        // The return value tells whether something is at the path, which is separate from the
        // status: the web address gives false and yet its row stays ACTIVE.
        EXPECT_EQ(m_index.verify_file_existence(r.id), r.exists) << r.name;
        EXPECT_EQ(m_index.get_file_by_id(r.id)->status, kestrune::core::require_from_text<FileStatus>(r.status)) << r.name;
    }
    // Two rows changed status and got a new date. The other two, the unchanged one and the web
    // address, keep the old one, which shows that they were not written.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM indexed_files WHERE last_verified_at = '2000-01-01 00:00:00'")), 2);
    // An id without a row gives false and not an error.
    EXPECT_FALSE(m_index.verify_file_existence(12345));
}

} // namespace KESTRUNE_TEST_FILE
