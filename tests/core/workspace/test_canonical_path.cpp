/*
 * Checks how a path is brought to one canonical text, and how two paths and their duplicate keys
 * compare under the profile in force. The fixture lays out a real folder with a file and a link to
 * it, and its tests compare results with texts built from that root. The case test needs no files:
 * it switches the profile for each row and compares two spellings of one path.
 */
#include "core/workspace/canonical_path.h"

#include "base/profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <filesystem>
#include <stdexcept>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::canonical_path;
using kestrune::core::duplicate_key;
using kestrune::core::same_path;
namespace platform = kestrune::platform;

namespace {

class CanonicalPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected texts are built from this root, so it must hold no link itself; a temporary
        // folder reached through one would make the results differ from them.
        m_root = QDir(kestrune::test::makeTempDir(QStringLiteral("canon"))).canonicalPath();
        QDir(m_root).mkpath(QStringLiteral("docs"));
        QFile file(m_root + QStringLiteral("/docs/notes.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QFile::link(m_root + QStringLiteral("/docs/notes.txt"), m_root + QStringLiteral("/notes-link")));
    }

    QString m_root;
};

TEST_F(CanonicalPathTest, FollowsLinksAndDropsDotsAndTrailingSeparators)
{
    const QString notes = m_root + QStringLiteral("/docs/notes.txt");
    EXPECT_EQ(canonical_path(m_root + QStringLiteral("/notes-link")), notes);
    EXPECT_EQ(canonical_path(m_root + QStringLiteral("/docs/./../docs/notes.txt")), notes);
    EXPECT_EQ(canonical_path(m_root + QStringLiteral("/docs/")), m_root + QStringLiteral("/docs"));
    // What does not exist is normalised by its text.
    EXPECT_EQ(canonical_path(m_root + QStringLiteral("/docs/gone/../new.txt")), m_root + QStringLiteral("/docs/new.txt"));
    EXPECT_EQ(canonical_path(QStringLiteral("/")), QStringLiteral("/"));
}

TEST_F(CanonicalPathTest, RefusesPathsOnOtherMachinesAndEmptyText)
{
    for (const QString &remote : {QStringLiteral("//server/share/a.txt"), QStringLiteral("\\\\server\\share\\a.txt"),
                                  QStringLiteral("file://server/share/a.txt"), QString()})
        EXPECT_EQ(canonical_path(remote), std::nullopt) << remote.toStdString();
}

TEST_F(CanonicalPathTest, NulCharacterAndLinkLoopsThrow)
{
    EXPECT_THROW(canonical_path(m_root + QStringLiteral("/a") + QChar(0) + QStringLiteral("b")), std::invalid_argument);
    // A link may name a target that does not exist yet, so it can point at itself; following it
    // never reaches a file.
    ASSERT_TRUE(QFile::link(m_root + QStringLiteral("/loop"), m_root + QStringLiteral("/loop")));
    EXPECT_THROW(canonical_path(m_root + QStringLiteral("/loop")), std::filesystem::filesystem_error);
}

struct CaseRow
{
    const char *name;
    platform::PlatformProfile profile;
    bool same;
    bool same_key;
};

// On mac /a/Notes.txt and /a/notes.txt are two paths that share one duplicate key, which is why a
// row needs two flags.
const CaseRow kCaseRows[] = {
    {"mac: paths keep case, keys do not", platform::PlatformProfile::mac, false, true},
    {"windows: neither keeps case", platform::PlatformProfile::windows, true, true},
    {"linux: both keep case", platform::PlatformProfile::linux, false, false},
};

TEST(CanonicalPathCase, FollowsTheProfile)
{
    for (const CaseRow &row : kCaseRows) {
        // Lives for one pass of the loop, so the row's profile is gone before the next one is set.
        platform::ScopedProfile profile{row.profile};
        EXPECT_EQ(same_path(QStringLiteral("/a/Notes.txt"), QStringLiteral("/a/notes.txt")), row.same) << row.name;
        EXPECT_TRUE(same_path(QStringLiteral("/a/notes.txt"), QStringLiteral("/a/notes.txt"))) << row.name;
        EXPECT_EQ(duplicate_key(QStringLiteral("/a/Notes.txt")) == duplicate_key(QStringLiteral("/a/notes.txt")),
                  row.same_key)
            << row.name;
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
