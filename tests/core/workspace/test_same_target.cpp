#include "core/workspace/same_target.h"

#include "core/workspace/canonical_path.h"
#include "base/profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::canonical_path;
using kestrune::core::canonical_path_or_none;
using kestrune::core::same_path;
using kestrune::core::SameTargetTest;
namespace platform = kestrune::platform;

// real/a.txt is the file; folder-link leads to real, real/alias.txt and
// top-link to a.txt; loop-a and loop-b lead to each other.
class SameTarget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = QDir(kestrune::test::makeTempDir(QStringLiteral("same-target"))).canonicalPath();
        QDir(m_root).mkpath(QStringLiteral("real/sub"));
        QDir(m_root).mkpath(QStringLiteral("other"));
        touch(QStringLiteral("real/a.txt"));
        touch(QStringLiteral("real/b.txt"));
        link(QStringLiteral("real"), QStringLiteral("folder-link"));
        link(QStringLiteral("real/a.txt"), QStringLiteral("real/alias.txt"));
        link(QStringLiteral("real/a.txt"), QStringLiteral("top-link"));
        link(QStringLiteral("loop-b"), QStringLiteral("loop-a"));
        link(QStringLiteral("loop-a"), QStringLiteral("loop-b"));
        m_file = m_root + QStringLiteral("/real/a.txt");
    }

    void touch(const QString &relative) const
    {
        QFile file(m_root + u'/' + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    void link(const QString &target, const QString &relative) const
    {
        ASSERT_TRUE(QFile::link(m_root + u'/' + target, m_root + u'/' + relative));
    }

    // What the full resolution answers for `stored`.
    bool resolves_to_file(const QString &stored) const
    {
        const std::optional<QString> resolved = canonical_path_or_none(stored);
        return resolved && same_path(*resolved, m_file);
    }

    QString m_root;
    QString m_file;
};

// Each spelling gets the full resolution's answer, whether the test meets
// it alone or after many paths of its folder (when it lists the folder).
TEST_F(SameTarget, AnswersAsTheFullResolutionForEverySpelling)
{
    struct Row
    {
        const char *label;
        QString stored; // relative to the root unless it starts with "//" or is relative
        bool leads_there;
    };
    const Row rows[] = {
        {"the file", QStringLiteral("real/a.txt"), true},
        {"through a folder link", QStringLiteral("folder-link/a.txt"), true},
        {"a link to it", QStringLiteral("real/alias.txt"), true},
        {"a link at the top", QStringLiteral("top-link"), true},
        {"dot steps", QStringLiteral("real/./sub/../a.txt"), true},
        {"trailing separator", QStringLiteral("real/a.txt/"), true},
        {"trailing dot step", QStringLiteral("real/a.txt/."), true},
        {"another file", QStringLiteral("real/b.txt"), false},
        {"a missing file", QStringLiteral("real/gone.txt"), false},
        {"same name elsewhere", QStringLiteral("other/a.txt"), false},
        {"inside a loop", QStringLiteral("loop-a/a.txt"), false},
        {"double separator", QStringLiteral("real//a.txt"), true},
    };
    for (const bool after_many : {false, true}) {
        SameTargetTest test(m_file);
        if (after_many) {
            // Enough paths of each folder for it to be listed.
            for (const QString &folder : {QStringLiteral("real"), QStringLiteral("folder-link"), QStringLiteral("other"),
                                         QStringLiteral("")}) {
                for (int index = 0; index < 40; ++index)
                    EXPECT_FALSE(test.leads_there(m_root + u'/' + folder + QStringLiteral("/none%1").arg(index)));
            }
        }
        for (const Row &row : rows) {
            const QString stored = m_root + u'/' + row.stored;
            EXPECT_EQ(resolves_to_file(stored), row.leads_there) << row.label;
            EXPECT_EQ(test.leads_there(stored), row.leads_there) << row.label << (after_many ? " after many" : "");
        }
    }
}

TEST_F(SameTarget, PathsTheQuickWayDoesNotTakeGoTheFullWay)
{
    const QString relative = QDir(m_root).relativeFilePath(m_file);
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_root));
    SameTargetTest test(m_file);
    EXPECT_TRUE(test.leads_there(relative));
    EXPECT_TRUE(test.leads_there(QStringLiteral("./") + relative));
    EXPECT_FALSE(test.leads_there(QStringLiteral("//server/share/real/a.txt")));
    EXPECT_FALSE(test.leads_there(QStringLiteral("/?\?/") + m_file));
    EXPECT_FALSE(test.leads_there(m_file + QChar(0)));
    EXPECT_FALSE(test.leads_there(QString()));
    ASSERT_TRUE(QDir::setCurrent(previous));
}

// A link made in a folder already listed is not seen until a new test: the
// answers hold for the disk as it was while the test lived.
TEST_F(SameTarget, ALinkAmongManyPathsOfAListedFolderIsFollowed)
{
    SameTargetTest test(m_file);
    for (int index = 0; index < 100; ++index) {
        const QString stored = m_root + QStringLiteral("/real/f%1.txt").arg(index);
        EXPECT_FALSE(test.leads_there(stored));
    }
    EXPECT_TRUE(test.leads_there(m_root + QStringLiteral("/real/alias.txt")));
    EXPECT_FALSE(test.leads_there(m_root + QStringLiteral("/real/b.txt")));
}

TEST_F(SameTarget, WindowsNamesCompareWithoutCase)
{
    const platform::ScopedProfile windows(platform::PlatformProfile::windows);
    SameTargetTest test(m_file);
    EXPECT_EQ(test.leads_there(m_root + QStringLiteral("/REAL/A.TXT")), resolves_to_file(m_root + QStringLiteral("/REAL/A.TXT")));
    EXPECT_TRUE(test.leads_there(m_file));
}

} // namespace KESTRUNE_TEST_FILE
