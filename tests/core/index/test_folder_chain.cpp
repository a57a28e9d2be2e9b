#include "core/index/folder_chain.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::FolderChain;
using kestrune::test::makeTempDir;

// Folders 1..depth nested below a fresh root, level n named "n".
class NestedLevels : public ::testing::Test
{
protected:
    static constexpr int kDepth = 100;

    NestedLevels() : m_root(QDir(makeTempDir(QStringLiteral("chain"))).canonicalPath())
    {
        QString path = m_root;
        for (int level = 1; level <= kDepth; ++level) {
            path += QLatin1Char('/') + QString::number(level);
            QDir().mkdir(path);
        }
    }

    QString pathOf(int level) const
    {
        QString path = m_root;
        for (int i = 1; i <= level; ++i)
            path += QLatin1Char('/') + QString::number(i);
        return path;
    }

    // Enters every level from the root down.
    void enterAll(FolderChain &chain) const
    {
        int error = 0;
        ASSERT_TRUE(chain.open_root(QFile::encodeName(m_root), false, error));
        for (int level = 1; level <= kDepth; ++level)
            ASSERT_TRUE(chain.enter(QByteArray::number(level), error)) << level;
    }

    // The folder now at `path` is the one `fd` stands for.
    static bool sameFolder(int fd, const QString &path)
    {
        struct stat open {};
        struct stat named {};
        return fd >= 0 && ::fstat(fd, &open) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0
               && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
    }

    // Moves the folder of `level` out of the chain's way and puts another
    // folder of the same name in its place.
    void replace(int level) const
    {
        const QString path = pathOf(level);
        ASSERT_TRUE(QDir().rename(path, m_root + QStringLiteral("/moved-") + QString::number(level)));
        ASSERT_TRUE(QDir().mkpath(path));
    }

    QString m_root;
};

TEST_F(NestedLevels, LevelsLetGoAreFoundAgainOnTheWayUp)
{
    FolderChain chain;
    enterAll(chain);
    // Every level back up to the root, far past the ones kept open.
    for (int level = kDepth; level >= 0; --level) {
        int error = 0;
        const int fd = chain.cut_to(level, error);
        EXPECT_TRUE(sameFolder(fd, pathOf(level))) << level;
        EXPECT_EQ(chain.depth(), level);
    }
}

TEST_F(NestedLevels, AFolderMovedOrReplacedIsNeverTakenForTheOneEntered)
{
    FolderChain chain;
    enterAll(chain);
    // Up through ".." the walk meets level 50 where it no longer was, and
    // down by name it meets another folder in place of level 20.
    replace(50);
    replace(20);
    int error = 0;
    EXPECT_LT(chain.cut_to(45, error), 0);
    EXPECT_EQ(error, ENOENT);
    error = 0;
    EXPECT_LT(chain.cut_to(45, error), 0) << "a lost level stays lost";
    EXPECT_EQ(error, ENOENT);
    // Above the replaced folder the names still hold.
    EXPECT_TRUE(sameFolder(chain.cut_to(10, error), pathOf(10)));
}

TEST_F(NestedLevels, ALinkInAFoldersPlaceIsNotEntered)
{
    FolderChain chain;
    int error = 0;
    ASSERT_TRUE(chain.open_root(QFile::encodeName(m_root), false, error));
    ASSERT_TRUE(QDir().rename(pathOf(1), m_root + QStringLiteral("/real")));
    ASSERT_TRUE(QFile::link(m_root + QStringLiteral("/real"), pathOf(1)));
    EXPECT_FALSE(chain.enter("1", error));
    EXPECT_TRUE(error == ENOTDIR || error == ELOOP) << error;
    EXPECT_EQ(chain.depth(), 0);
}

} // namespace KESTRUNE_TEST_FILE
