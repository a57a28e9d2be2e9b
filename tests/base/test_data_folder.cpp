// The data folder's mode: a new one is its owner's alone, whatever the
// umask; the shared folders above it and everything below it keep the mode
// the umask gives.

#include "base/config.h"
#include "base/profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

#include <sys/stat.h>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;

namespace {

mode_t mode_of(const QString &path)
{
    struct stat facts {};
    if (::stat(QFile::encodeName(path).constData(), &facts) != 0)
        return 0;
    return facts.st_mode & 07777;
}

// Points the data folder somewhere new for one test.
class DataFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = qgetenv("XDG_DATA_HOME");
        m_xdg = test::makeTempDir("xdg") + "/not/yet";
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_xdg));
        m_previousMask = ::umask(022);
    }
    void TearDown() override
    {
        ::umask(m_previousMask);
        qputenv("XDG_DATA_HOME", m_saved);
    }

    platform::ScopedProfile m_profile{platform::PlatformProfile::linux};
    QByteArray m_saved;
    QString m_xdg;
    mode_t m_previousMask = 022;
};

} // namespace

TEST_F(DataFolder, ANewOneIsTheOwnersAloneAndItsParentsFollowTheUmask)
{
    const QString data = config::get_app_data_dir();
    EXPECT_EQ(data, m_xdg + "/Kestrune");
    EXPECT_EQ(mode_of(data), 0700u);
    EXPECT_EQ(mode_of(m_xdg), 0755u);
    // The caches below it are ordinary folders.
    EXPECT_EQ(mode_of(config::get_logs_dir()), 0755u);
}

TEST_F(DataFolder, AnExistingOneKeepsItsMode)
{
    ASSERT_TRUE(QDir().mkpath(m_xdg + "/Kestrune"));
    ASSERT_EQ(::chmod(QFile::encodeName(m_xdg + "/Kestrune").constData(), 0750), 0);
    EXPECT_EQ(config::get_app_data_dir(), m_xdg + "/Kestrune");
    EXPECT_EQ(mode_of(m_xdg + "/Kestrune"), 0750u);
}

TEST_F(DataFolder, AFileInTheWayIsAnError)
{
    ASSERT_TRUE(test::writeFile(m_xdg + "/Kestrune", "not a folder"));
    EXPECT_THROW(config::get_app_data_dir(), std::filesystem::filesystem_error);
}

} // namespace KESTRUNE_TEST_FILE
