/*
 * Tests file writes and copies that must either finish whole or leave the target as it was, and
 * the clean-up of part files that unfinished writes leave behind. Each test works in temp folders
 * made for it and checks the disk itself: contents, mode bits, times and a full folder listing, so
 * a stray part file fails the test. The name pattern tested in the middle is the one the clean-up
 * tests at the end build on: a file goes only if its name, its folder and its age all fit.
 */
#include "base/atomic_file.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <filesystem>

#include <sys/stat.h>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;

namespace {

QStringList entries(const QString &folder)
{
    // Part file names start with a dot, so without QDir::Hidden a leftover would not show up here.
    // QDir sorts by name by default, which is why callers can compare with a fixed list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(AtomicFile, WritesAndReplacesWithoutLeavingTemporaryFiles)
{
    const QString folder = test::makeTempDir("atomic");
    const QString path = folder + "/picture.jpg";
    QString error;
    ASSERT_TRUE(core::write_file_atomically(path, "first", &error)) << error.toStdString();
    EXPECT_EQ(test::readFile(path), "first");
    // The second write differs in length as well as content, so bytes left over from the first
    // would show. It also leaves out the error argument, which is optional.
    ASSERT_TRUE(core::write_file_atomically(path, QByteArray(100000, 'z')));
    EXPECT_EQ(test::readFile(path), QByteArray(100000, 'z'));
    EXPECT_EQ(entries(folder), QStringList({"picture.jpg"}));
}

TEST(AtomicFile, FailedWritesKeepWhatWasThere)
{
    struct Row {
        const char *name;
        QString target;
    };
    const QString folder = test::makeTempDir("atomic");
    // One mkpath makes both levels, so "busy" is a folder with something in it when the write aims
    // at its name.
    ASSERT_TRUE(QDir().mkpath(folder + "/busy/inner"));
    const Row rows[] = {
        {"missing folder", folder + "/absent/picture.jpg"},
        {"a folder in the way", folder + "/busy"},
    };
    for (const Row &row : rows) {
        QString error;
        EXPECT_FALSE(core::write_file_atomically(row.target, "bytes", &error)) << row.name;
        EXPECT_FALSE(error.isEmpty()) << row.name;
    }
    EXPECT_TRUE(QFileInfo(folder + "/busy").isDir());
    // The listing shows that no part file stayed behind and that the missing folder "absent" was
    // not created on the way.
    EXPECT_EQ(entries(folder), QStringList({"busy"}));
}

TEST(AtomicFile, CopyKeepsPermissionBitsAndTimes)
{
    const QString folder = test::makeTempDir("atomic");
    const QString source = folder + "/source.png";
    ASSERT_TRUE(test::writeFile(source, QByteArray(70000, 's')));
    // 0604 is a mode that the usual umask would not give (022 gives 0644), so finding it on the
    // copy means that it came from the source.
    ASSERT_EQ(::chmod(source.toLocal8Bit().constData(), 0604), 0);
    // A time 100 hours back cannot be mistaken for the moment the copy was made.
    const auto stamp = std::filesystem::file_time_type::clock::now() - std::chrono::hours(100);
    std::filesystem::last_write_time(source.toStdString(), stamp);
    // The destination already exists, so the copy has to replace its contents, mode and time
    // alike.
    ASSERT_TRUE(test::writeFile(folder + "/copy.png", "old"));

    ASSERT_TRUE(core::copy_file_atomically(source, folder + "/copy.png"));

    EXPECT_EQ(test::readFile(folder + "/copy.png"), QByteArray(70000, 's'));
    EXPECT_EQ(std::filesystem::last_write_time((folder + "/copy.png").toStdString()), stamp);
    struct stat facts {};
    ASSERT_EQ(::stat((folder + "/copy.png").toLocal8Bit().constData(), &facts), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(facts.st_mode & 07777, 0604u);
    EXPECT_EQ(entries(folder), QStringList({"copy.png", "source.png"}));
}

TEST(AtomicFile, CopyRefusesWhatIsNotAReadableFile)
{
    const QString folder = test::makeTempDir("atomic");
    ASSERT_TRUE(test::writeFile(folder + "/dest.png", "keep"));
    EXPECT_FALSE(core::copy_file_atomically(folder + "/missing.png", folder + "/dest.png"));
    // The source here is a folder: it exists but has no bytes to copy.
    EXPECT_FALSE(core::copy_file_atomically(folder, folder + "/dest.png"));
    EXPECT_EQ(test::readFile(folder + "/dest.png"), "keep");
    EXPECT_EQ(entries(folder), QStringList({"dest.png"}));
}

namespace {

// Uses lstat, so a link would report its own mode and not its target's. A failed call gives 0,
// which matches none of the expected modes.
mode_t mode_of(const QString &path)
{
    struct stat facts {};
    if (::lstat(QFile::encodeName(path).constData(), &facts) != 0)
        return 0;
    return facts.st_mode & 07777;
}

// Sets the process umask for a scope and puts the old one back.
class Umask
{
public:
    // ::umask sets the new mask and returns the old one in a single call. The mask belongs to the
    // whole process, so files made by other threads in this scope get it too.
    explicit Umask(mode_t mask) : m_previous(::umask(mask)) {}
    ~Umask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

} // namespace

TEST(AtomicFile, NewAndReplacedFilesTakeTheModeTheUmaskGives)
{
    struct Row {
        const char *name;
        mode_t mask;
        mode_t expected;
    };
    // Expected is 0666 with the mask's bits cleared: 0666 & ~022 = 0644, and 0666 & ~002 = 0664.
    const Row rows[] = {
        {"private umask", 077, 0600},
        {"usual umask", 022, 0644},
        {"group-writable umask", 002, 0664},
    };
    for (const Row &row : rows) {
        const QString folder = test::makeTempDir("atomic");
        const QString path = folder + "/favicon.png";
        // Set after the temp folder is made and undone at the end of each pass, so the mask
        // applies only to the two writes and the checks.
        Umask umask(row.mask);
        ASSERT_TRUE(core::write_file_atomically(path, "first")) << row.name;
        EXPECT_EQ(mode_of(path), row.expected) << row.name;
        ASSERT_TRUE(core::write_file_atomically(path, "second")) << row.name;
        EXPECT_EQ(mode_of(path), row.expected) << row.name;
        EXPECT_EQ(entries(folder), QStringList({"favicon.png"})) << row.name;
    }
}

TEST(AtomicFile, PartFileNamesAreOnlyOurOwnPattern)
{
    struct Row {
        const char *name;
        QString file;
        bool ours;
    };
    // The pattern is a dot, a name of at least one character, ".part-" and exactly six letters or
    // digits. The last marker counts: ".x.part-aaaaaa.part-BBBBBB" is the part file of
    // "x.part-aaaaaa". In ".part-Ab3dE9" the only dot belongs to the marker, so no name is left.
    const Row rows[] = {
        {"picture", ".sky.png.part-Ab3dE9", true},
        {"name without suffix", ".catalog.part-000000", true},
        {"one-letter name", ".a.part-zzzzzz", true},
        {"name that holds the marker", ".x.part-aaaaaa.part-BBBBBB", true},
        {"no leading dot", "sky.png.part-Ab3dE9", false},
        {"no name", ".part-Ab3dE9", false},
        {"suffix too short", ".sky.png.part-Ab3dE", false},
        {"suffix too long", ".sky.png.part-Ab3dE9x", false},
        {"suffix with a dash", ".sky.png.part-Ab-dE9", false},
        {"other marker", ".sky.png.tmp-Ab3dE9", false},
        {"finished file", "sky.png", false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(core::is_part_file_name(row.file), row.ours) << row.name;
}

class CacheLeftovers : public ::testing::Test
{
protected:
    QString m_data = test::makeTempDir("data");
    QString m_outside = test::makeTempDir("outside");

    // A file last written `age` ago: two minutes by default, older than
    // any write still at work.
    QString put(const QString &relative, qsizetype size = 10, std::chrono::seconds age = std::chrono::minutes(2))
    {
        const QString path = m_data + '/' + relative;
        EXPECT_TRUE(test::writeFile(path, QByteArray(size, 'p')));
        // Must come after the write, which sets the time to now.
        std::filesystem::last_write_time(path.toStdString(), std::filesystem::file_time_type::clock::now() - age);
        return path;
    }
};

TEST_F(CacheLeftovers, OnlyOurOldPartFilesInsideTheCacheFoldersGo)
{
    // The sizes all differ and add up to the byte count expected below: 1000 + 200 + 30 + 4 + 5 =
    // 1239.
    const QStringList removed{
        put("thumbs/.sky.png.part-Ab3dE9", 1000),
        put("favicons_v2/.example.com.png.part-000000", 200),
        put("wallpapers/thumbnails/.a.jpg.part-zzzzzz", 30),
        put("links/.0f4c.lnk.part-QQQQQQ", 4),
        put("logs/.blackbox.log.part-a1b2c3", 5),
    };
    // Each of these misses a condition: the first two by name, the next three by place, the last
    // by age.
    const QStringList kept{
        put("thumbs/sky.png"),
        put("thumbs/.sky.png.part-Ab3"),
        put(".kestrune.db.part-Ab3dE9"),  // the data folder itself is no cache
        put("backups/.set.kestrune.part-Ab3dE9"),  // nor is a folder we do not cache in
        put("wallpapers/a/b/c/.deep.jpg.part-Ab3dE9"),  // deeper than any cache nests
        put("thumbs/.busy.png.part-Ab3dE9", 10, std::chrono::seconds(5)),  // a write may still be at it
    };
    // A folder whose name fits the pattern: it must be neither removed nor counted.
    ASSERT_TRUE(QDir().mkpath(m_data + "/thumbs/.folder.part-Ab3dE9"));

    const core::LeftoverSweep sweep = core::remove_cache_leftovers(m_data);

    EXPECT_EQ(sweep.files, 5);
    EXPECT_EQ(sweep.bytes, 1239);
    for (const QString &path : removed)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString &path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo(m_data + "/thumbs/.folder.part-Ab3dE9").isDir());
}

TEST_F(CacheLeftovers, SymbolicLinksAreNeitherFollowedNorRemoved)
{
    // A cache folder that is a link to somewhere else, and a link named like
    // a part file pointing at a file outside.
    const QString outsidePart = m_outside + "/.precious.doc.part-Ab3dE9";
    ASSERT_TRUE(test::writeFile(outsidePart, "keep"));
    // The outside file can now be reached through two linked folders, one directly in the data
    // folder and one a level down, and through a link to the file itself.
    ASSERT_TRUE(QFile::link(m_outside, m_data + "/favicons_v2"));
    ASSERT_TRUE(QDir().mkpath(m_data + "/thumbs"));
    const QString linkedPart = m_data + "/thumbs/.sky.png.part-Ab3dE9";
    ASSERT_TRUE(QFile::link(outsidePart, linkedPart));
    ASSERT_TRUE(QDir().mkpath(m_data + "/wallpapers"));
    ASSERT_TRUE(QFile::link(m_outside, m_data + "/wallpapers/thumbnails"));

    const core::LeftoverSweep sweep = core::remove_cache_leftovers(m_data);

    EXPECT_EQ(sweep.files, 0);
    EXPECT_EQ(test::readFile(outsidePart), "keep");
    // isSymLink looks at the link itself, whereas exists() would answer for its target.
    EXPECT_TRUE(QFileInfo(linkedPart).isSymLink());
}

TEST_F(CacheLeftovers, AMissingDataFolderOrCacheFolderIsNoError)
{
    EXPECT_EQ(core::remove_cache_leftovers(m_data + "/absent").files, 0);
    // Here the data folder exists but is empty, so every cache folder is missing.
    EXPECT_EQ(core::remove_cache_leftovers(m_data).files, 0);
}

} // namespace KESTRUNE_TEST_FILE
