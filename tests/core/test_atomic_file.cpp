/*
 * Checks that writing or copying a file in one step either puts the complete new content in place
 * or leaves what was there. Each test works in a folder from makeTempDir, calls the function on
 * paths inside it and then inspects the target. It also compares the folder's whole listing, so a
 * leftover working file fails the test whatever its name is.
 */
#include "core/atomic_file.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <filesystem>

#include <sys/stat.h>

using namespace kestrune;

namespace {

// Hidden has to be asked for, or a leftover whose name starts with a dot would go unseen. QDir
// sorts by name unless told otherwise, so expected lists must be in name order.
QStringList entries(const QString &folder)
{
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
    // The inner folder keeps "busy" from being empty, so a simple rmdir could not clear it out of
    // the way.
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
    // Also shows that the missing "absent" folder was not created.
    EXPECT_EQ(entries(folder), QStringList({"busy"}));
}

TEST(AtomicFile, CopyKeepsPermissionBitsAndTimes)
{
    const QString folder = test::makeTempDir("atomic");
    const QString source = folder + "/source.png";
    ASSERT_TRUE(test::writeFile(source, QByteArray(70000, 's')));
    // Unlike what a new file usually gets: with a umask of 022 that would be 0644, so finding 0604
    // on the copy means the bits were carried over.
    ASSERT_EQ(::chmod(source.toLocal8Bit().constData(), 0604), 0);
    // Far enough back that a copy stamped with the current time cannot match. It is set after the
    // content, since writing would renew it.
    const auto stamp = std::filesystem::file_time_type::clock::now() - std::chrono::hours(100);
    std::filesystem::last_write_time(source.toStdString(), stamp);
    ASSERT_TRUE(test::writeFile(folder + "/copy.png", "old"));

    ASSERT_TRUE(core::copy_file_atomically(source, folder + "/copy.png"));

    EXPECT_EQ(test::readFile(folder + "/copy.png"), QByteArray(70000, 's'));
    EXPECT_EQ(std::filesystem::last_write_time((folder + "/copy.png").toStdString()), stamp);
    struct stat facts {};
    ASSERT_EQ(::stat((folder + "/copy.png").toLocal8Bit().constData(), &facts), 0);
    // The mask removes the file type bits: a regular file's 0100604 becomes 0604.
    EXPECT_EQ(facts.st_mode & 07777, 0604u);
    EXPECT_EQ(entries(folder), QStringList({"copy.png", "source.png"}));
}

TEST(AtomicFile, CopyRefusesWhatIsNotAReadableFile)
{
    const QString folder = test::makeTempDir("atomic");
    ASSERT_TRUE(test::writeFile(folder + "/dest.png", "keep"));
    EXPECT_FALSE(core::copy_file_atomically(folder + "/missing.png", folder + "/dest.png"));
    EXPECT_FALSE(core::copy_file_atomically(folder, folder + "/dest.png"));
    EXPECT_EQ(test::readFile(folder + "/dest.png"), "keep");
    EXPECT_EQ(entries(folder), QStringList({"dest.png"}));
}
