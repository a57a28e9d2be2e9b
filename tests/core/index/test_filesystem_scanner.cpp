/*
 * Runs the scanner over real folders built in temporary directories and checks which files it
 * hands out, in what order, and what it logs. A scan is lazy: scan_directory() returns an object
 * and the walk moves on as next() is called, so some tests change the tree, count descriptors or
 * cancel between pulls. The order of folders depends on the file system, so order tests ask the
 * system for its listing first and build the expected paths from that. Tests of log lines create
 * their CategoryLog before the scan starts.
 */
#include "base/config.h"
#include "base/profile.h"
#include "core/index/filesystem_scanner.h"
#include "support/logs/category_log.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::FileRecord;
using kestrune::core::FilesystemScanner;
using kestrune::core::scanned_extension;
using kestrune::test::CategoryLog;
using kestrune::test::makeTempDir;
using kestrune::test::writeFile;

const char *const kScannerCategory = "kestrune.core.scanner";

// Drains one scan to its end and keeps the records in delivery order. The scanner comes in by
// reference so that a progress callback can cancel the same object while this loop is still
// pulling.
std::vector<FileRecord> collect(FilesystemScanner &scanner, const QString &root, bool recursive = true,
                                kestrune::core::ScanProgress progress = {})
{
    std::vector<FileRecord> records;
    auto scan = scanner.scan_directory(root, recursive, std::move(progress));
    // next() gives an empty optional once the walk is over, which ends the loop; a cancelled walk
    // ends the same way.
    while (auto record = scan.next())
        records.push_back(*record);
    return records;
}

QStringList pathsOf(const std::vector<FileRecord> &records)
{
    QStringList paths;
    for (const FileRecord &record : records)
        paths.append(record.original_path);
    return paths;
}

// The names of a folder's subfolders in the order the system lists them.
QStringList listedFolders(const QString &dir)
{
    QStringList names;
    DIR *listing = ::opendir(dir.toUtf8().constData());
    while (const dirent *item = ::readdir(listing)) {
        const QString name = QString::fromUtf8(item->d_name);
        // The entries "." and ".." are folders too, so they are dropped by name. Links have their
        // own type and do not count as folders here. The order of readdir is kept, which QDir's
        // default sorting by name would hide.
        if (item->d_type == DT_DIR && name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    ::closedir(listing);
    return names;
}

// Matches only the start of a line, so a test need not know the tail, such as the system's error
// text or an escaped name.
int countStartingWith(const QStringList &lines, const QString &prefix)
{
    int count = 0;
    for (const QString &line : lines)
        count += line.startsWith(prefix) ? 1 : 0;
    return count;
}

TEST(ScannedExtension, FollowsTheLastDotOfTheName)
{
    struct Row
    {
        const char *name;
        const char *extension;
    };
    // Only the last dot counts and the result is lower case: "a.tar.GZ" gives "gz". A name whose
    // only dot comes first has no extension, but "..x" does, since its last dot is the second
    // character. Nothing after the last dot gives an empty extension.
    const Row rows[] = {
        {".profile", ""}, {"a.tar.GZ", "gz"}, {"name.", ""}, {"..x", "x"},
        {"plain", ""},    {"Report.PDF", "pdf"}, {".a.b", "b"}, {"a..", ""},
    };
    for (const Row &row : rows)
        EXPECT_EQ(scanned_extension(QString::fromUtf8(row.name)), QString::fromUtf8(row.extension)) << row.name;
}

class ScannerTree : public ::testing::Test
{
protected:
    // The scanner delivers paths below the resolved root, so the root is made canonical here;
    // otherwise a temporary directory reached through a link would make the path comparisons fail.
    ScannerTree() : m_root(QDir(makeTempDir(QStringLiteral("scan"))).canonicalPath()) {}

    // Writes a file below the root and returns its full path, ready to compare with original_path.
    // Callers pass nested names such as "one/two/c.txt" without making the folders first. EXPECT
    // is used because a fatal ASSERT cannot stand in a function that returns a value.
    QString file(const QString &relative, const QByteArray &bytes = "x")
    {
        const QString path = m_root + QLatin1Char('/') + relative;
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }

    QString m_root;
};

TEST_F(ScannerTree, WalksDepthFirstWithTheLastListedFolderFirst)
{
    file(QStringLiteral("top.txt"));
    for (const QString &sub : {QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d3")}) {
        file(sub + QStringLiteral("/inner.txt"));
        file(sub + QStringLiteral("/deeper/leaf.txt"));
    }
    // A set that is not empty replaces the protected list, so this one path, which matches nothing
    // in the tree, leaves the walk without exclusions that matter here.
    FilesystemScanner scanner(QSet<QString>{QStringLiteral("/nonexistent-excluded")});
    const QStringList paths = pathsOf(collect(scanner, m_root));
    // One file in the root plus two in each of three folders: 1 + 3 * 2 = 7.
    ASSERT_EQ(paths.size(), 7);
    EXPECT_EQ(paths.first(), m_root + QStringLiteral("/top.txt"));
    const QStringList listed = listedFolders(m_root);
    ASSERT_EQ(listed.size(), 3);
    // Each folder's own file comes before its subfolder's, and the folder
    // the system listed last is walked first, to its bottom, before the next.
    QStringList expected{m_root + QStringLiteral("/top.txt")};
    // Read backwards because waiting folders form a stack: if the system lists d2, d3, d1, the
    // walk takes d1, then d3, then d2.
    for (auto it = listed.crbegin(); it != listed.crend(); ++it) {
        expected.append(m_root + QLatin1Char('/') + *it + QStringLiteral("/inner.txt"));
        expected.append(m_root + QLatin1Char('/') + *it + QStringLiteral("/deeper/leaf.txt"));
    }
    EXPECT_EQ(paths, expected);
}

TEST_F(ScannerTree, RecordsCarryTheFilesOwnMetadata)
{
    const QString path = file(QStringLiteral("Notes.Final.TXT"), QByteArray(1234, 'a'));
    struct stat info {};
    ASSERT_EQ(::lstat(path.toUtf8().constData(), &info), 0);
    FilesystemScanner scanner;
    const auto records = collect(scanner, m_root);
    ASSERT_EQ(records.size(), 1u);
    const FileRecord &record = records.front();
    // The scanner fills in what the file system knows and leaves the id unset.
    EXPECT_FALSE(record.id.has_value());
    EXPECT_EQ(record.original_path, path);
    EXPECT_EQ(record.filename, QStringLiteral("Notes.Final.TXT"));
    EXPECT_EQ(record.extension, QStringLiteral("txt"));
    EXPECT_EQ(record.size_bytes, 1234);
    // Seconds and nanoseconds are joined into one double, which cannot hold every nanosecond of a
    // present-day time, so the comparison allows for rounding.
    EXPECT_DOUBLE_EQ(record.mtime, double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9);
    EXPECT_DOUBLE_EQ(record.ctime, double(info.st_ctim.tv_sec) + double(info.st_ctim.tv_nsec) / 1e9);
    EXPECT_EQ(record.status, kestrune::core::FileStatus::ACTIVE);
}

TEST_F(ScannerTree, LinksAndSpecialFilesAreNeverFollowedNorDelivered)
{
    const QString outside = QDir(makeTempDir(QStringLiteral("outside"))).canonicalPath();
    ASSERT_TRUE(writeFile(outside + QStringLiteral("/secret.txt"), "s"));
    const QString real = file(QStringLiteral("real.txt"));
    ASSERT_EQ(::symlink(real.toUtf8().constData(), (m_root + QStringLiteral("/to_file")).toUtf8().constData()), 0);
    ASSERT_EQ(::symlink(outside.toUtf8().constData(), (m_root + QStringLiteral("/to_folder")).toUtf8().constData()), 0);
    ASSERT_EQ(::symlink("/nowhere/at/all", (m_root + QStringLiteral("/broken")).toUtf8().constData()), 0);
    // Opening a pipe for reading normally blocks until a writer appears, so a scan that opened it
    // like a file could hang rather than fail.
    ASSERT_EQ(::mkfifo((m_root + QStringLiteral("/pipe")).toUtf8().constData(), 0600), 0);
    FilesystemScanner scanner;
    EXPECT_EQ(pathsOf(collect(scanner, m_root)), QStringList{real});
}

TEST_F(ScannerTree, AFolderSwappedForALinkAfterItWasListedIsNotEntered)
{
    const QString outside = QDir(makeTempDir(QStringLiteral("outside"))).canonicalPath();
    ASSERT_TRUE(writeFile(outside + QStringLiteral("/secret.txt"), "s"));
    // A folder's own files come before its subfolders, so these make sure that the first record
    // arrives while "sub" is still waiting to be entered.
    for (int i = 0; i < 3; ++i)
        file(QStringLiteral("f%1.txt").arg(i));
    file(QStringLiteral("sub/inside.txt"));
    FilesystemScanner scanner;
    auto scan = scanner.scan_directory(m_root);
    QStringList paths;
    bool swapped = false;
    while (auto record = scan.next()) {
        paths.append(record->original_path);
        if (!swapped) {
            // The root's listing is open; the folder is swapped for a link
            // to a folder outside the root before the walk comes to it.
            ASSERT_TRUE(QDir().rename(m_root + QStringLiteral("/sub"), m_root + QStringLiteral("/.old")));
            ASSERT_EQ(::symlink(outside.toUtf8().constData(), (m_root + QStringLiteral("/sub")).toUtf8().constData()),
                      0);
            swapped = true;
        }
    }
    // Only the outside file is ruled out. Whether inside.txt turns up under its new name ".old" is
    // left open, as a listing already in progress may or may not show a renamed entry.
    for (const QString &path : paths)
        EXPECT_FALSE(path.contains(QStringLiteral("secret"))) << path.toStdString();
}

// Descriptors this process holds open now.
int openDescriptors()
{
    // Entries here are links whose targets can be pipes or sockets with no real path, and QDir
    // lists those only with the System flag. The listing's own descriptor is counted too, but in
    // every call, so it cancels out when two counts are subtracted.
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// Of the two folders a and b of `dir`, the one the system lists last.
QString listedLast(const QString &dir)
{
    const QStringList listed = listedFolders(dir);
    return listed.isEmpty() ? QString() : listed.last();
}

TEST_F(ScannerTree, AChainFarDeeperThanTheOpenFoldersIsWalkedInOrder)
{
    // Every level holds f.txt and two folders: the one listed last goes on,
    // so the walk enters it first, and the other holds leaf.txt and waits
    // on the stack until the walk comes back up from the bottom.
    const int depth = 200;
    QString level = m_root;
    // "down" collects the f.txt files met on the way to the bottom, "up" the leaves met on the way
    // back. With a depth of 2 the order would be f0, f1, f2, leaf1, leaf0.
    QStringList down;
    QStringList up;
    for (int i = 0; i <= depth; ++i) {
        // mid() cuts off the root and its slash, since file() takes a relative name. At level 0
        // nothing is left, so the name must then go without a leading slash.
        down.append(file(level.mid(m_root.size() + 1) + (i ? QStringLiteral("/f.txt") : QStringLiteral("f.txt"))));
        if (i == depth)
            break;
        ASSERT_TRUE(QDir(level).mkdir(QStringLiteral("a")) && QDir(level).mkdir(QStringLiteral("b")));
        // Both folders must exist before the system is asked for their order, because that order
        // decides which one carries the chain on.
        const QString next = listedLast(level);
        const QString leaf = level + QLatin1Char('/') + (next == QLatin1String("a") ? QStringLiteral("b") : QStringLiteral("a"));
        ASSERT_TRUE(writeFile(leaf + QStringLiteral("/leaf.txt"), "x"));
        // Prepended because the leaf put aside last, at the deepest level, is the first to be
        // delivered on the way up.
        up.prepend(leaf + QStringLiteral("/leaf.txt"));
        level += QLatin1Char('/') + next;
    }

    const int before = openDescriptors();
    int most = before;
    FilesystemScanner scanner;
    QStringList paths;
    auto scan = scanner.scan_directory(m_root);
    while (auto record = scan.next()) {
        paths.append(record->original_path);
        // Counted between pulls, while the scan still holds its folders open; after the last
        // record they could already be closed.
        most = std::max(most, openDescriptors());
    }
    EXPECT_EQ(paths, down + up);
    // A few folders' worth, not one per level.
    EXPECT_LT(most - before, depth / 4);
}

TEST_F(ScannerTree, DepthLimitsAndTheRecursiveFlag)
{
    file(QStringLiteral("a.txt"));
    file(QStringLiteral("one/b.txt"));
    file(QStringLiteral("one/two/c.txt"));
    struct Row
    {
        const char *name;
        std::optional<int> max_depth;
        bool recursive;
        qsizetype files;
    };
    // Depth counts folders below the root: c.txt lies in one/two, so it needs a limit of 2.
    // Without recursion the result equals that of depth 0.
    const Row rows[] = {
        {"no limit", std::nullopt, true, 3},
        {"depth 0: the root's own files", 0, true, 1},
        {"depth 1: and its direct folders", 1, true, 2},
        {"depth 2", 2, true, 3},
        {"not recursive", std::nullopt, false, 1},
    };
    for (const Row &row : rows) {
        FilesystemScanner scanner(std::nullopt, row.max_depth);
        EXPECT_EQ(qsizetype(collect(scanner, m_root, row.recursive).size()), row.files) << row.name;
    }
}

TEST_F(ScannerTree, ProgressEveryFiftyFilesBeforeTheFileIsHandedOver)
{
    for (int i = 0; i < 120; ++i)
        file(QStringLiteral("f%1.dat").arg(i, 3, 10, QLatin1Char('0')));
    FilesystemScanner scanner;
    struct Call
    {
        qint64 count;
        QString path;
        // How many records the test held when the callback ran. 49 at a count of 50 proves that
        // the call comes before the fiftieth record is handed over.
        qsizetype received;
    };
    std::vector<Call> calls;
    QStringList received;
    auto scan2 = scanner.scan_directory(m_root, true, [&](qint64 count, const QString &path) {
        calls.push_back(Call{count, path, received.size()});
    });
    while (auto record = scan2.next())
        received.append(record->original_path);
    ASSERT_EQ(received.size(), 120);
    // 120 files give calls at 50 and 100 only; the remaining 20 bring no closing call.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].count, 50);
    EXPECT_EQ(calls[0].path, received.at(49));
    EXPECT_EQ(calls[0].received, 49);
    EXPECT_EQ(calls[1].count, 100);
    EXPECT_EQ(calls[1].path, received.at(99));
    EXPECT_EQ(calls[1].received, 99);
}

TEST_F(ScannerTree, CancelInTheCallbackKeepsTheFiftiethAndEndsTheWalk)
{
    // All 80 lie in the root and so come before sub/late.txt. Cancelling at 50 therefore has to
    // stop both the rest of this folder and the folder still waiting.
    for (int i = 0; i < 80; ++i)
        file(QStringLiteral("f%1").arg(i));
    file(QStringLiteral("sub/late.txt"));
    const CategoryLog log(kScannerCategory);
    FilesystemScanner scanner;
    const auto records = collect(scanner, m_root, true, [&](qint64 count, const QString &) {
        if (count == 50)
            scanner.cancel();
    });
    EXPECT_EQ(records.size(), 50u);
    EXPECT_TRUE(scanner.is_cancelled());
    // A cancelled walk still writes its completion line, with the number of files delivered up to
    // then.
    EXPECT_TRUE(log.lines().contains(QStringLiteral("info: Scan completed for ") + m_root + QStringLiteral(". Scanned 50 files.")))
        << log.lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ScannerTree, CancelBeforeTheFirstPullIsUndone)
{
    for (int i = 0; i < 5; ++i)
        file(QStringLiteral("sub%1/f.txt").arg(i));
    FilesystemScanner scanner;
    auto scan = scanner.scan_directory(m_root);
    // The cancel flag is cleared when the walk really starts, at the first next(), not in
    // scan_directory(). A cancel between the two is lost and all five files arrive; to stop a
    // scan, cancel after the first pull.
    scanner.cancel();
    int count = 0;
    while (scan.next())
        ++count;
    EXPECT_EQ(count, 5);
}

TEST_F(ScannerTree, NamesThatAreNotUtf8AreSkippedAndLogged)
{
    file(QStringLiteral("good.txt"));
    // Built as raw bytes and passed to the system calls directly, since a QString could not carry
    // them unchanged. 0xFF and 0xFE never occur in UTF-8, and the 0xC3 of the folder below opens a
    // two-byte character that is never completed.
    const QByteArray bad = m_root.toUtf8() + "/bad\xff\xfe.txt";
    const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QByteArray badFolder = m_root.toUtf8() + "/folder\xc3";
    ASSERT_EQ(::mkdir(badFolder.constData(), 0700), 0);
    ASSERT_EQ(::close(::open((badFolder + "/inner.txt").constData(), O_CREAT | O_WRONLY, 0600)), 0);
    const CategoryLog log(kScannerCategory);
    FilesystemScanner scanner;
    const auto records = collect(scanner, m_root);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().filename, QStringLiteral("good.txt"));
    // One warning for the file and one for the folder. The folder is not entered, so inner.txt is
    // neither delivered nor logged.
    EXPECT_EQ(countStartingWith(log.lines(), QStringLiteral("warning: Skipping a name that is not valid UTF-8")), 2);
    // Bytes that are not valid appear percent-encoded in the message, which keeps the log readable
    // and the name identifiable.
    EXPECT_TRUE(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("bad%FF%FE.txt")));
}

TEST_F(ScannerTree, AnUnreadableFolderIsReportedOnceAndTheRestIsScanned)
{
    // Permission bits do not keep root out, so the folder would open and the expected warning
    // would never come.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    file(QStringLiteral("closed/hidden.txt"));
    file(QStringLiteral("open/seen.txt"));
    file(QStringLiteral("top.txt"));
    const QByteArray closed = (m_root + QStringLiteral("/closed")).toUtf8();
    // Mode 0 must be set after hidden.txt has been written, because it also bars the owner from
    // entering the folder.
    ASSERT_EQ(::chmod(closed.constData(), 0), 0);
    const CategoryLog log(kScannerCategory);
    FilesystemScanner scanner;
    const auto records = collect(scanner, m_root);
    ::chmod(closed.constData(), 0700);
    EXPECT_EQ(records.size(), 2u);
    EXPECT_EQ(countStartingWith(log.lines(), QStringLiteral("warning: Could not open directory ") + m_root
                                                 + QStringLiteral("/closed: ")),
              1);
}

TEST_F(ScannerTree, RootsThatAreNoFolderEndAtOnce)
{
    const QString plain = file(QStringLiteral("plain.txt"));
    struct Row
    {
        QString root;
        QString warning;
    };
    const Row rows[] = {
        {plain, QStringLiteral("warning: Scan root does not exist or is not a directory: ") + plain},
        {m_root + QStringLiteral("/missing"),
         QStringLiteral("warning: Scan root does not exist or is not a directory: ") + m_root + QStringLiteral("/missing")},
    };
    for (const Row &row : rows) {
        const CategoryLog log(kScannerCategory);
        FilesystemScanner scanner;
        EXPECT_TRUE(collect(scanner, row.root).empty());
        // The whole log is compared, so a rejected root gives this single warning and no
        // completion line.
        EXPECT_EQ(log.lines(), QStringList{row.warning});
    }
}

TEST_F(ScannerTree, ARootReachedThroughALinkIsScannedWhereItLies)
{
    file(QStringLiteral("real/a.txt"));
    const QString link = QDir(makeTempDir(QStringLiteral("links"))).canonicalPath() + QStringLiteral("/via");
    ASSERT_EQ(::symlink((m_root + QStringLiteral("/real")).toUtf8().constData(), link.toUtf8().constData()), 0);
    FilesystemScanner scanner;
    // The link at the root is resolved and the paths name the real folder, not "/via". This
    // differs from links met inside a tree, which are skipped.
    EXPECT_EQ(pathsOf(collect(scanner, link)), QStringList{m_root + QStringLiteral("/real/a.txt")});
}

TEST_F(ScannerTree, ExclusionsByPathAndByName)
{
    kestrune::config::_forget_protected_system_paths();
    const QString home = QDir::homePath();
    ASSERT_TRUE(writeFile(home + QStringLiteral("/Library/Prefs/p.txt"), "p"));
    ASSERT_TRUE(writeFile(home + QStringLiteral("/Library2/q.txt"), "q"));
    // A separate folder from "Library" where the file system tells case apart, used to show that
    // the protected path is matched without regard to case.
    ASSERT_TRUE(writeFile(home + QStringLiteral("/LIBRARY/r.txt"), "r"));
    file(QStringLiteral("keep/a.txt"));
    file(QStringLiteral("deep/x/Cache/b.txt"));
    file(QStringLiteral("CACHE/c.txt"));

    struct Row
    {
        const char *name;
        std::optional<QSet<QString>> excluded;
        QString root;
        qsizetype files;
        bool protectedLine;
    };
    // No set and an empty set both keep the protected list; a set with entries replaces it, so the
    // last row finds p.txt inside Library. Paths match by whole components, which lets Library2
    // through. The bare name "cache" drops deep/x/Cache and CACHE, leaving only keep/a.txt.
    const Row rows[] = {
        {"below the home Library", std::nullopt, home + QStringLiteral("/Library/Prefs"), 0, true},
        {"the home Library in other letters", std::nullopt, home + QStringLiteral("/LIBRARY"), 0, true},
        {"a folder beside it that only starts alike", std::nullopt, home + QStringLiteral("/Library2"), 1, false},
        {"an empty set keeps the protected list", QSet<QString>{}, home + QStringLiteral("/Library"), 0, true},
        {"a bare name at any depth and case", QSet<QString>{QStringLiteral("cache")}, m_root, 1, false},
        {"a bare name replaces the protected list", QSet<QString>{QStringLiteral("cache")},
         home + QStringLiteral("/Library"), 1, false},
    };
    for (const Row &row : rows) {
        const CategoryLog log(kScannerCategory);
        FilesystemScanner scanner(row.excluded);
        EXPECT_EQ(qsizetype(collect(scanner, row.root).size()), row.files) << row.name;
        // A count of 0 files could also come from a missing folder, so the warning is checked to
        // show that the root was turned away by an exclusion.
        EXPECT_EQ(countStartingWith(log.lines(), QStringLiteral("warning: Scan root is protected or excluded: ")),
                  row.protectedLine ? 1 : 0)
            << row.name;
    }
    kestrune::config::_forget_protected_system_paths();
}

TEST(ScannerDefaults, LinuxLeavesOutTheKernelsFileSystems)
{
    // Set before the scanner is built and held until the test ends, so the default exclusions are
    // those of Linux.
    const kestrune::platform::ScopedProfile profile(kestrune::platform::PlatformProfile::linux);
    FilesystemScanner scanner;
    for (const char *path : {"/proc", "/sys/kernel", "/dev", "/run/user"})
        EXPECT_TRUE(scanner.is_excluded(QString::fromLatin1(path))) << path;
    // Starts with the letters of "/proc" but is another folder, so a plain prefix comparison would
    // wrongly exclude it.
    EXPECT_FALSE(scanner.is_excluded(QStringLiteral("/process")));
}

} // namespace KESTRUNE_TEST_FILE
