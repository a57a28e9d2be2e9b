// Finding files again by device and inode under the linux profile, on real
// files below the test's own home folder: what one walk finds, where it
// looks and in which order, what it refuses (the wrong kind, a refused
// candidate, a link to follow, another file system) and where it stops.

#include "platform/linux/file_identity.h"
#include "platform/linux/identity_walk.h"
#include "base/profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::IdentityLookup;
using platform::IdentityWalkLimits;
using platform::IdentityWalkReport;
using platform::PlatformProfile;
using platform::ScopedProfile;
namespace win = platform::windows;

namespace {

// Each test takes a lookup while the file still stands at its old path, renames or removes things
// on disk, then hands the lookups to resolve_file_ids and compares the answers by position. The
// order matters: the identity is read from the old path, so a lookup made after the move would
// have nothing to read. Renaming keeps the inode, which is what lets the stored identity match at
// the new place. The fixture holds the linux profile for the length of a test, and the bounded
// tests further down build on it with a file placed behind many others.
class IdentityWalk : public ::testing::Test
{
protected:
    QString home(const QString &relative) const { return m_home + QLatin1Char('/') + relative; }

    // Writes the file and answers the lookup of its identity as it is now.
    IdentityLookup made(const QString &relative, const QByteArray &bytes = "data")
    {
        // The kind is left open here, so the lookup would match a file or a folder with this
        // identity; tests that care about the kind set expected_is_dir themselves.
        const QString path = home(relative);
        EXPECT_TRUE(test::writeFile(path, bytes));
        return lookupOf(path, false);
    }

    // Reads the identity at once, so the path must exist at the time of the call. If it doesn't,
    // the test is marked failed but goes on with a default FileId instead of dereferencing an
    // empty optional. The path is kept as old_path because the roots of the walk are worked out
    // from it.
    static IdentityLookup lookupOf(const QString &path, std::optional<bool> is_dir)
    {
        IdentityLookup lookup;
        const auto id = win::get_file_id(path);
        EXPECT_TRUE(id) << path.toStdString();
        lookup.id = id.value_or(win::FileId{});
        lookup.expected_is_dir = is_dir;
        lookup.old_path = path;
        return lookup;
    }

    // Creates the target's parent folders first, since a rename does not. A failed ASSERT leaves
    // only this helper, not the calling test, which then runs on with the file unmoved.
    void move(const QString &from, const QString &to) const
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(home(to)).absolutePath()));
        ASSERT_TRUE(QFile::rename(home(from), home(to))) << from.toStdString() << " -> " << to.toStdString();
    }

    // Declared first, so the profile is in force before m_home is set and until the fixture is
    // gone.
    ScopedProfile m_profile{PlatformProfile::linux};
    // Cleaned because the tests compare whole path strings; a trailing slash or a doubled one
    // would make equal folders look different.
    QString m_home = QDir::cleanPath(QDir::homePath());
};

// ---- the identity of a path ---------------------------------------------------

TEST(DeviceFolding, KeepsMajorAndMinorApartInThirtyTwoBits)
{
    // The upper 12 bits hold the major number and the lower 20 the minor. For 259 and 0x12345 that
    // is 0x103 shifted left by 20, or 0x10300000, plus 0x12345, giving 0x10312345. The last row
    // fills both fields to their maximum, so an overlap or a lost bit would show.
    struct Row
    {
        unsigned major_number;
        unsigned minor_number;
        std::uint32_t folded;
    };
    const Row rows[] = {
        {0, 1, 0x00000001u},       // an anonymous device (tmpfs, overlay)
        {8, 1, 0x00800001u},       // the first partition of the first disk
        {259, 0x12345, 0x10312345u}, // an NVMe partition with a wide minor
        {0xFFF, 0xFFFFF, 0xFFFFFFFFu},
    };
    for (const Row &row : rows) {
        const auto device = static_cast<std::uint64_t>(makedev(row.major_number, row.minor_number));
        EXPECT_EQ(platform::fold_device(device), row.folded) << row.major_number << ":" << row.minor_number;
    }
}

TEST_F(IdentityWalk, IdentityIsTheDeviceAndInodeOfThePathItself)
{
    const QString file = home(QStringLiteral("Documents/a.txt"));
    ASSERT_TRUE(test::writeFile(file, "data"));
    const QString link = home(QStringLiteral("Documents/link.txt"));
    ASSERT_TRUE(QFile::link(file, link));

    // lstat describes the path itself, where stat would follow a link; it is the yardstick for the
    // link check below.
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &info), 0);
    const auto id = win::get_file_id(file);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->vol_serial, platform::fold_device(info.st_dev));
    EXPECT_EQ(id->file_index, static_cast<std::uint64_t>(info.st_ino));

    // A link is an object of its own: an item whose target is the link
    // follows the link, not what it points at.
    const auto linkId = win::get_file_id(link);
    ASSERT_TRUE(linkId);
    EXPECT_NE(linkId->file_index, id->file_index);

    // A missing file, an empty path and a network-style path each give no identity rather than a
    // default one that could match something.
    EXPECT_EQ(win::get_file_id(home(QStringLiteral("Documents/missing.txt"))), std::nullopt);
    EXPECT_EQ(win::get_file_id(QString()), std::nullopt);
    EXPECT_EQ(win::get_file_id(QStringLiteral("//server/share/a.txt")), std::nullopt);

    // Overrides the fixture's linux profile until the end of this scope, so it has to come after
    // the linux checks.
    ScopedProfile mac(PlatformProfile::mac);
    EXPECT_EQ(win::get_file_id(file), std::nullopt) << "the mac profile keeps its absent answer";
}

// ---- what one walk finds ------------------------------------------------------

TEST_F(IdentityWalk, FindsFilesRenamedOrMovedAroundTheirOldFolder)
{
    struct Row
    {
        const char *name;
        const char *from;
        const char *to;
    };
    // The sources lie in different folders on purpose: one batch has to cover several old folders,
    // at different depths, in the same walk.
    const Row rows[] = {
        {"renamed in place", "Projects/notes.txt", "Projects/notes-old.txt"},
        {"into a subfolder", "Projects/plan.txt", "Projects/archive/2026/plan.txt"},
        {"up to the home", "Projects/deep/er/todo.txt", "todo.txt"},
        {"into a sibling folder", "Projects/a/list.txt", "Projects/b/list.txt"},
        {"into a user folder", "Projects/song.txt", "Music/song.txt"},
    };
    QList<IdentityLookup> lookups;
    // All identities are taken before the first move, so every file exists at the same time and no
    // two can share an inode.
    for (const Row &row : rows)
        lookups.append(made(QString::fromLatin1(row.from)));
    for (const Row &row : rows)
        move(QString::fromLatin1(row.from), QString::fromLatin1(row.to));

    // The count runs on across calls, so only the difference from this reading means anything.
    const std::uint64_t walks = platform::identity_walks_started();
    const QList<std::optional<QString>> found = platform::resolve_file_ids(lookups);
    EXPECT_EQ(platform::identity_walks_started(), walks + 1) << "one walk serves the whole batch";
    ASSERT_EQ(found.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(found[i], home(QString::fromLatin1(rows[i].to))) << rows[i].name;
}

TEST_F(IdentityWalk, UserFoldersAreSearchedWhereUserDirsPutsThem)
{
    // A Music folder outside the home, as user-dirs.dirs may name it.
    const QString tunes = test::makeTempDir(QStringLiteral("tunes"));
    // Has to be in place before the roots are asked for, as the Music folder's location is read
    // from it.
    ASSERT_TRUE(test::writeFile(home(QStringLiteral(".config/user-dirs.dirs")),
                                "XDG_MUSIC_DIR=\"" + QFile::encodeName(tunes) + "\"\n"));
    const IdentityLookup lookup = made(QStringLiteral("Documents/track.txt"));
    // The identity survives only if this is a true rename. QFile::rename falls back to copying
    // between file systems, and the copy would have a new inode.
    ASSERT_TRUE(QFile::rename(home(QStringLiteral("Documents/track.txt")), tunes + QStringLiteral("/track.txt")));

    EXPECT_TRUE(platform::identity_walk_roots({lookup}, {}).contains(tunes));
    // value(0) gives an empty optional if the list is too short, so a missing answer fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(platform::resolve_file_ids({lookup}).value(0), tunes + QStringLiteral("/track.txt"));
}

TEST_F(IdentityWalk, RootsClimbFromTheOldFoldersToTheHomeThenUserAndWatchedFolders)
{
    // Only old_path is filled in: roots come from paths alone, and neither A/B nor C has to exist.
    IdentityLookup deep;
    deep.old_path = home(QStringLiteral("A/B/f.txt"));
    IdentityLookup near;
    near.old_path = home(QStringLiteral("C/g.txt"));
    const QString watched = test::makeTempDir(QStringLiteral("watched"));

    const QStringList roots = platform::identity_walk_roots({deep, near}, {watched});
    // The files' own folders come first, A/B and C, and only then their parents, A and the home.
    // The home is reached from both lookups but is listed once. A watched folder comes last.
    const QStringList expected{home(QStringLiteral("A/B")), home(QStringLiteral("C")), home(QStringLiteral("A")), m_home,
                               home(QStringLiteral("Desktop")), home(QStringLiteral("Documents")),
                               home(QStringLiteral("Downloads")), home(QStringLiteral("Music")),
                               home(QStringLiteral("Pictures")), home(QStringLiteral("Videos")), watched};
    EXPECT_EQ(roots, expected);

    // Outside the home the climb stops two levels below "/": "/srv" or
    // "/tmp" as a whole is no place to look for a document.
    struct Row
    {
        const char *old_path;
        QStringList climbed;
    };
    // The old folder itself is a root even when it lies directly below "/", as /tmp does here; it
    // is the climb to further parents that stops early, so /srv and /mnt do not appear.
    const Row rows[] = {
        {"/srv/data/projects/x.txt", {QStringLiteral("/srv/data/projects"), QStringLiteral("/srv/data")}},
        {"/mnt/usb/x.txt", {QStringLiteral("/mnt/usb")}},
        {"/tmp/x.txt", {QStringLiteral("/tmp")}},
    };
    for (const Row &row : rows) {
        IdentityLookup outside;
        outside.old_path = QLatin1String(row.old_path);
        const QStringList outsideRoots = platform::identity_walk_roots({outside}, {});
        // Takes one root more than the climb should give. For /mnt/usb that is two entries,
        // /mnt/usb and the home's Desktop, so an extra /mnt or the home itself in between would
        // fail the comparison.
        EXPECT_EQ(outsideRoots.mid(0, row.climbed.size() + 1), row.climbed + QStringList{home(QStringLiteral("Desktop"))})
            << row.old_path;
    }
}

TEST_F(IdentityWalk, HardLinkLeftBehindIsTheSameFile)
{
    IdentityLookup lookup = made(QStringLiteral("Documents/report.txt"));
    // The second name must exist before the first is removed; otherwise the inode's last link
    // would go and there would be nothing left to find.
    ASSERT_EQ(::link(QFile::encodeName(home(QStringLiteral("Documents/report.txt"))).constData(),
                     QFile::encodeName(home(QStringLiteral("Documents/copy.txt"))).constData()),
              0);
    ASSERT_TRUE(QFile::remove(home(QStringLiteral("Documents/report.txt"))));
    EXPECT_EQ(platform::resolve_file_ids({lookup}).value(0), home(QStringLiteral("Documents/copy.txt")));
}

TEST_F(IdentityWalk, FoldersAndFilesAnswerOnlyToTheirOwnKind)
{
    ASSERT_TRUE(QDir().mkpath(home(QStringLiteral("Documents/Project"))));
    const IdentityLookup folder = lookupOf(home(QStringLiteral("Documents/Project")), true);
    const IdentityLookup file = made(QStringLiteral("Documents/file.txt"));
    move(QStringLiteral("Documents/Project"), QStringLiteral("Documents/Project 2"));
    move(QStringLiteral("Documents/file.txt"), QStringLiteral("Documents/file 2.txt"));

    // The copies keep the same identity and old path and differ only in the expected kind. The
    // batch therefore holds several lookups for one inode, and each must get its own answer.
    IdentityLookup folderAsFile = folder;
    folderAsFile.expected_is_dir = false;
    IdentityLookup fileAsFolder = file;
    fileAsFolder.expected_is_dir = true;
    IdentityLookup eitherKind = file;
    eitherKind.expected_is_dir = std::nullopt;

    const auto found = platform::resolve_file_ids({folder, folderAsFile, fileAsFolder, eitherKind});
    EXPECT_EQ(found.value(0), home(QStringLiteral("Documents/Project 2")));
    EXPECT_EQ(found.value(1), std::nullopt);
    EXPECT_EQ(found.value(2), std::nullopt);
    EXPECT_EQ(found.value(3), home(QStringLiteral("Documents/file 2.txt")));
}

TEST_F(IdentityWalk, RefusedCandidateLeavesTheLookupOpen)
{
    IdentityLookup lookup = made(QStringLiteral("Documents/a.txt"));
    move(QStringLiteral("Documents/a.txt"), QStringLiteral("Documents/b.txt"));
    QStringList asked;
    // The callback records into a local by reference, which must outlive the resolve call.
    // Refusing makes the answer empty, and the list shows the candidate was offered just once
    // although the old folder and the home are overlapping roots.
    lookup.accept = [&asked](const QString &path) {
        asked.append(path);
        return false;
    };
    EXPECT_EQ(platform::resolve_file_ids({lookup}).value(0), std::nullopt);
    EXPECT_EQ(asked, QStringList{home(QStringLiteral("Documents/b.txt"))});
}

TEST_F(IdentityWalk, NeverFollowsALinkIntoAFolderOutsideTheRoots)
{
    const QString elsewhere = test::makeTempDir(QStringLiteral("elsewhere"));
    const IdentityLookup lookup = made(QStringLiteral("Documents/a.txt"));
    ASSERT_TRUE(QFile::rename(home(QStringLiteral("Documents/a.txt")), elsewhere + QStringLiteral("/a.txt")));
    // The link makes the moved file reachable by path from inside a root, so an empty answer shows
    // that the walk did not go through it.
    ASSERT_TRUE(QFile::link(elsewhere, home(QStringLiteral("Documents/shortcut"))));
    EXPECT_EQ(platform::resolve_file_ids({lookup}).value(0), std::nullopt);
}

TEST_F(IdentityWalk, AnotherFileSystemIsNeverEntered)
{
    struct stat homeInfo {};
    struct stat shmInfo {};
    // The device numbers are compared last, because both structures are filled in only if both
    // stat calls succeeded.
    if (::stat("/dev/shm", &shmInfo) != 0 || ::stat(QFile::encodeName(m_home).constData(), &homeInfo) != 0
        || shmInfo.st_dev == homeInfo.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    // A writable array, since mkdtemp replaces the X characters in place with the name it chose.
    char shmTemplate[] = "/dev/shm/kestrune-walk-XXXXXX";
    ASSERT_NE(::mkdtemp(shmTemplate), nullptr);
    const QString shm = QString::fromLocal8Bit(shmTemplate);
    // Enough entries to make a difference in the count: with a.txt the folder holds 21, which
    // would show up in the second report if it were read.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(test::writeFile(shm + QStringLiteral("/f%1").arg(i), "x"));

    const IdentityLookup lookup = made(QStringLiteral("Documents/a.txt"));
    // Moved across file systems a file is copied: a new inode there.
    const QString moved = shm + QStringLiteral("/a.txt");
    ASSERT_TRUE(QFile::copy(home(QStringLiteral("Documents/a.txt")), moved));
    ASSERT_TRUE(QFile::remove(home(QStringLiteral("Documents/a.txt"))));

    // The two runs differ only in the watched folder, so any difference in entries could come only
    // from /dev/shm.
    IdentityWalkReport without;
    IdentityWalkReport with;
    EXPECT_EQ(platform::resolve_file_ids({lookup}, {}, {}, &without).value(0), std::nullopt);
    EXPECT_EQ(platform::resolve_file_ids({lookup}, {shm}, {}, &with).value(0), std::nullopt);
    EXPECT_EQ(with.entries, without.entries) << "nothing on the other file system was read";
    QDir(shm).removeRecursively();
}

TEST_F(IdentityWalk, TwoHundredFilesOfAMovedFolderInOneWalk)
{
    QList<IdentityLookup> lookups;
    for (int i = 0; i < 200; ++i)
        lookups.append(made(QStringLiteral("Documents/Shoot/img%1.raw").arg(i)));
    // Renaming the folder leaves the inodes of the files in it unchanged. The old folder no longer
    // exists when the walk starts, so a root that is missing must not end the search.
    move(QStringLiteral("Documents/Shoot"), QStringLiteral("Pictures/2026/Shoot"));

    const std::uint64_t walks = platform::identity_walks_started();
    const auto found = platform::resolve_file_ids(lookups);
    EXPECT_EQ(platform::identity_walks_started(), walks + 1);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(found.value(i), home(QStringLiteral("Pictures/2026/Shoot/img%1.raw").arg(i))) << i;
    EXPECT_EQ(platform::resolve_file_ids({}), QList<std::optional<QString>>{});
    EXPECT_EQ(platform::identity_walks_started(), walks + 1) << "an empty batch walks nothing";
}

// ---- where a walk stops -------------------------------------------------------

class BoundedWalk : public IdentityWalk
{
protected:
    void SetUp() override
    {
        // The file ends up beyond a folder of 100 others.
        m_lookup = made(QStringLiteral("Documents/wanted.txt"));
        // The limits in the tests below are chosen against this number: 50 entries is less than
        // this one folder holds.
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(test::writeFile(home(QStringLiteral("Documents/a/f%1").arg(i)), "x"));
        move(QStringLiteral("Documents/wanted.txt"), QStringLiteral("Documents/a/b/wanted.txt"));
    }
    IdentityLookup m_lookup;
};

TEST_F(BoundedWalk, StopsAtItsEntryLimit)
{
    IdentityWalkReport report;
    IdentityWalkLimits limits;
    // The count stops at exactly 50, and running into the limit gives an empty answer with the
    // reason in the report.
    limits.max_entries = 50;
    EXPECT_EQ(platform::resolve_file_ids({m_lookup}, {}, limits, &report).value(0), std::nullopt);
    EXPECT_TRUE(report.entry_limit_reached);
    EXPECT_FALSE(report.time_limit_reached);
    EXPECT_EQ(report.entries, 50);

    // The same report is passed again, so this also checks that a call clears the flag left by the
    // one before.
    EXPECT_EQ(platform::resolve_file_ids({m_lookup}, {}, {}, &report).value(0),
              home(QStringLiteral("Documents/a/b/wanted.txt")))
        << "the default limits reach it";
    EXPECT_FALSE(report.entry_limit_reached);
}

TEST_F(BoundedWalk, StopsAtItsTimeLimit)
{
    // Every reading of the clock is a second later than the one before.
    auto tick = std::make_shared<int>(0);
    IdentityWalkLimits limits;
    // Readings are 1 s, 2 s, 3 s and so on, so time passes by looking at the clock and the result
    // does not depend on the machine's speed. The counter is shared, so copies of the function go
    // on from the same value instead of starting over.
    limits.clock = [tick] { return std::chrono::steady_clock::time_point(std::chrono::seconds(++*tick)); };
    IdentityWalkReport report;
    EXPECT_EQ(platform::resolve_file_ids({m_lookup}, {}, limits, &report).value(0), std::nullopt);
    EXPECT_TRUE(report.time_limit_reached);
    EXPECT_FALSE(report.entry_limit_reached);
    // Fewer entries than the 100 filler files means the clock is consulted during the walk, not
    // just once it is over.
    EXPECT_LT(report.entries, 100) << "the walk ends at the first look at the clock past its limit";
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
