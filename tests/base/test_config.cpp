#include "base/config.h"
#include "base/runtime.h"
#include "base/profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::ScopedProfile;

TEST(Config, DataFolderPerProfile)
{
    const QString home = QDir::homePath();
    {
        ScopedProfile mac(PlatformProfile::mac);
        EXPECT_EQ(config::get_app_data_dir(), home + "/Library/Application Support/Kestrune");
    }
    {
        ScopedProfile linux(PlatformProfile::linux);
        EXPECT_EQ(config::get_app_data_dir(), qEnvironmentVariable("XDG_DATA_HOME") + "/Kestrune");
    }
}

TEST(Config, SecondCallSucceedsAndDatabaseFileIsNotCreated)
{
    const QString first = config::get_app_data_dir();
    EXPECT_EQ(config::get_app_data_dir(), first);
    const QString db = config::get_default_db_path();
    EXPECT_EQ(db, first + "/kestrune.db");
    EXPECT_TRUE(QFileInfo(first).isDir());
    EXPECT_FALSE(QFileInfo::exists(db));
}

TEST(Config, LogsFolderCreatesEveryParent)
{
    ScopedProfile mac(PlatformProfile::mac);
    const QString root = QDir::homePath() + "/Library/Application Support/Kestrune";
    ASSERT_FALSE(QFileInfo::exists(root));
    EXPECT_EQ(config::get_logs_dir(), root + "/logs");
    EXPECT_TRUE(QFileInfo(root + "/logs").isDir());
}

TEST(Config, FileInTheWayRaisesEverywhere)
{
    const QString root = qEnvironmentVariable("XDG_DATA_HOME") + "/Kestrune";
    ASSERT_TRUE(test::writeFile(root, "not a folder"));
    EXPECT_THROW(config::get_app_data_dir(), std::filesystem::filesystem_error);
    EXPECT_THROW(config::get_default_db_path(), std::filesystem::filesystem_error);
    EXPECT_THROW(config::get_logs_dir(), std::filesystem::filesystem_error);
}

TEST(Config, ProtectedPathsAreExactlyEight)
{
    const auto &paths = config::protected_system_paths();
    EXPECT_EQ(paths.size(), 8);
    EXPECT_TRUE(paths.contains("/usr"));
    EXPECT_FALSE(paths.contains("/usr/"));
    EXPECT_FALSE(paths.contains("/usr/lib"));
    EXPECT_TRUE(paths.contains(QDir::homePath() + "/.Trash"));
}

TEST(Runtime, DevelopmentRunHasNoBundleFolder)
{
    EXPECT_FALSE(runtime::is_frozen());
    EXPECT_FALSE(runtime::get_bundle_dir().has_value());
    EXPECT_TRUE(QFileInfo(runtime::resource_root() + "/CMakeLists.txt").exists());
}

// An installed program keeps its resources in the data folder its
// executable's folder names; one run from its build folder keeps them
// beside the executable.
TEST(Runtime, BundleFolderIsTheInstalledDataFolderWhenThereIsOne)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString bin = root.filePath("usr/bin");
    const QString data = QDir::cleanPath(bin + '/' + runtime::installed_data_dir());
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString real_root = QFileInfo(root.path()).canonicalFilePath();

    EXPECT_EQ(runtime::bundle_dir_for(bin), bin) << "no data folder yet";

    ASSERT_TRUE(test::writeFile(data, "a file, not a folder"));
    EXPECT_EQ(runtime::bundle_dir_for(bin), bin) << "a file in the data folder's place";
    ASSERT_TRUE(QFile::remove(data));

    ASSERT_TRUE(QDir().mkpath(data));
    EXPECT_EQ(runtime::bundle_dir_for(bin), QFileInfo(data).canonicalFilePath());

    // A data folder that is a link is given with the link resolved, as the
    // executable's own folder is.
    ASSERT_TRUE(QDir(data).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(root.filePath("opt/kestrune-data")));
    ASSERT_TRUE(QFile::link(root.filePath("opt/kestrune-data"), data));
    EXPECT_EQ(runtime::bundle_dir_for(bin), real_root + "/opt/kestrune-data");
}

} // namespace KESTRUNE_TEST_FILE
