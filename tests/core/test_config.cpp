#include "base/config.h"
#include "base/runtime.h"
#include "base/profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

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

} // namespace KESTRUNE_TEST_FILE
