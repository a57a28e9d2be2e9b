// Arming the Save-As monitor: which folder texts get a watch, under which
// key, which are refused without a word, and what is logged.

#include "core/sync/watcher.h"

#include "support/logs/category_log.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <ostream>
#include <string>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::SaveAsMonitorService;
using core::SaveAsWatch;

namespace {

constexpr const char *kCategory = "kestrune.core.watcher";

// A folder "docs" with a file in it, a link to it and a link loop.
class SaveAsArming : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Watches are listed under resolved paths, so m_docs has to be one itself to serve as the
        // expected key.
        m_dir = QFileInfo(test::makeTempDir(QStringLiteral("arming"))).canonicalFilePath();
        m_docs = m_dir + QStringLiteral("/docs");
        ASSERT_TRUE(QDir().mkpath(m_docs));
        ASSERT_TRUE(test::writeFile(m_docs + QStringLiteral("/a.txt"), "a"));
        ASSERT_TRUE(QFile::link(m_docs, m_dir + QStringLiteral("/docs-link")));
        // The two links point at each other, so following either never reaches a folder. The first
        // one is made while its target does not exist yet, which a symbolic link allows.
        ASSERT_TRUE(QFile::link(m_dir + QStringLiteral("/loop-b"), m_dir + QStringLiteral("/loop-a")));
        ASSERT_TRUE(QFile::link(m_dir + QStringLiteral("/loop-a"), m_dir + QStringLiteral("/loop-b")));
        m_monitor.emplace(SaveAsMonitorService::Callback{});
        // Stands in for the question whether a path is on a removable disk and notes each path
        // asked about. The added '/' stops at whole names: with m_removable at <dir>/docs,
        // <dir>/docs/a.txt counts as removable but <dir>/docs-link does not. Left empty, no path
        // counts.
        m_monitor->_set_drive_test([this](const QString &path) {
            m_drive_asked << path;
            return !m_removable.isEmpty() && (path == m_removable || path.startsWith(m_removable + QLatin1Char('/')));
        });
    }

    QString m_dir;
    QString m_docs;
    QString m_removable; // paths below it count as on a removable disk
    // In the order of asking, repeats included, so a test can check which spelling was tested and
    // when.
    QStringList m_drive_asked;
    std::optional<SaveAsMonitorService> m_monitor;
};

struct ArmRow
{
    const char *name;
    // A function, because the temporary folder is known only once the test runs.
    std::function<QString(const QString &dir)> folder;
    bool watched; // under the key <dir>/docs
};

void PrintTo(const ArmRow &row, std::ostream *os)
{
    *os << row.name;
}

// Takes the folders, links and replaced drive test from SaveAsArming and adds the row as a
// parameter.
class SaveAsArmRows : public SaveAsArming, public ::testing::WithParamInterface<ArmRow>
{
};

TEST_P(SaveAsArmRows, KeyOrSilentRefusal)
{
    const ArmRow &row = GetParam();
    test::CategoryLog log(kCategory);

    const bool watched = m_monitor->watch_folder(row.folder(m_dir), 3, QStringLiteral("a.txt"), 5);

    EXPECT_EQ(watched, row.watched);
    if (row.watched) {
        // However the folder was spelled, its key is the one resolved path, while the ids and the
        // opened name are kept as given.
        EXPECT_EQ(m_monitor->watches(), (QList<SaveAsWatch>{{m_docs, 3, QStringLiteral("a.txt"), 5}}));
        EXPECT_TRUE(m_monitor->watching());
    } else {
        EXPECT_EQ(m_monitor->watches(), QList<SaveAsWatch>{});
        EXPECT_FALSE(m_monitor->watching()) << "a refusal starts no thread";
        // Holds for folders that are absent, remote or no folder at all. A path that fails to
        // resolve is another case and does leave a warning.
        EXPECT_EQ(log.lines(), QStringList{}) << "refused in silence";
    }
}

QString on_another_machine(const QString &)
{
    // With the escapes read, this is \\server\share\docs. The argument is ignored since the text
    // does not depend on the test folder.
    return QStringLiteral("\\\\server\\share\\docs");
}

// The accepted rows are five spellings of one folder, with blanks, a trailing slash, dot steps or
// a link, and all must end at the key <dir>/docs.
INSTANTIATE_TEST_SUITE_P(
    Rows, SaveAsArmRows,
    ::testing::Values(
        ArmRow{"existing_folder", [](const QString &d) { return d + QStringLiteral("/docs"); }, true},
        ArmRow{"trailing_separator", [](const QString &d) { return d + QStringLiteral("/docs/"); }, true},
        ArmRow{"surrounding_blanks",
               [](const QString &d) { return QStringLiteral(" \t") + d + QStringLiteral("/docs \n"); }, true},
        ArmRow{"through_a_symbolic_link", [](const QString &d) { return d + QStringLiteral("/docs-link"); }, true},
        ArmRow{"dot_steps", [](const QString &d) { return d + QStringLiteral("/docs/./../docs"); }, true},
        ArmRow{"missing_folder", [](const QString &d) { return d + QStringLiteral("/nope"); }, false},
        ArmRow{"a_file", [](const QString &d) { return d + QStringLiteral("/docs/a.txt"); }, false},
        ArmRow{"blank", [](const QString &) { return QStringLiteral("  "); }, false},
        ArmRow{"unc_share", &on_another_machine, false},
        ArmRow{"posix_double_slash_share", [](const QString &) { return QStringLiteral("//server/share"); }, false},
        // Resolved, this would be the local folder: the text test refuses it first.
        ArmRow{"share_spelling_of_a_local_folder",
               [](const QString &d) { return QStringLiteral("/") + d + QStringLiteral("/docs"); }, false},
        ArmRow{"smb_address", [](const QString &) { return QStringLiteral("smb://server/share"); }, false},
        ArmRow{"relative_missing", [](const QString &) { return QStringLiteral("docs-nowhere"); }, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SaveAsArming, AFolderOnAnotherMachineIsNeverStatted)
{
    for (const QString &remote : {QStringLiteral("\\\\server\\share\\docs"), QStringLiteral("//server/share")})
        EXPECT_FALSE(m_monitor->watch_folder(remote, 1, QStringLiteral("a.txt")));
    // The replaced drive test notes every path it is asked about, so an empty list shows that both
    // texts were refused before that step.
    EXPECT_EQ(m_drive_asked, QStringList{}) << "the text test comes before the mount test";
}

TEST_F(SaveAsArming, ARemovableDiskIsRefusedAlsoWhenReachedThroughALink)
{
    m_removable = m_docs;
    EXPECT_FALSE(m_monitor->watch_folder(m_docs, 1, QStringLiteral("a.txt")));
    EXPECT_FALSE(m_monitor->watch_folder(m_dir + QStringLiteral("/docs-link"), 1, QStringLiteral("a.txt")));
    // The first call asks once, about m_docs, and is refused. The second asks about the link,
    // which passes since only m_docs is removable, and then about the folder it leads to, which is
    // refused. Testing the text alone would let the link through.
    EXPECT_EQ(m_drive_asked, (QStringList{m_docs, m_dir + QStringLiteral("/docs-link"), m_docs}))
        << "the text as given, then the resolved folder";
    EXPECT_FALSE(m_monitor->watching());
}

TEST_F(SaveAsArming, ALaterWatchOfTheSameFolderReplacesTheEarlierOne)
{
    const QString other = m_dir + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(other));
    m_monitor->watch_folder(m_docs, 1, QStringLiteral("a.txt"));
    m_monitor->watch_folder(other, 1, QStringLiteral("b.txt"));
    // The link with its trailing slash resolves to m_docs, so this meets the first watch under the
    // same key and replaces its workspace, opened name and virtual folder together.
    m_monitor->watch_folder(m_dir + QStringLiteral("/docs-link/"), 2, QStringLiteral("C.txt"), 5);

    // Two entries after three armings, with the watch on "other" untouched. The opened name keeps
    // its capital letter.
    EXPECT_EQ(m_monitor->watches(), (QList<SaveAsWatch>{{m_docs, 2, QStringLiteral("C.txt"), 5},
                                                        {other, 1, QStringLiteral("b.txt"), std::nullopt}}));
}

TEST_F(SaveAsArming, AnArmingIsLoggedWithItsVirtualFolderWhenItHasOne)
{
    test::CategoryLog log(kCategory);
    m_monitor->watch_folder(m_docs, 4, QStringLiteral("a.txt"));
    // A virtual folder of 0 is logged like none at all: the line is the same as for the call
    // without one. Arming the same folder again still writes a line each time.
    m_monitor->watch_folder(m_docs, 4, QStringLiteral("a.txt"), 0);
    m_monitor->watch_folder(m_docs, 4, QStringLiteral("a.txt"), 9);

    const QString line = QStringLiteral("info: SaveAsMonitorService: Watching folder '%1' for workspace 4").arg(m_docs);
    EXPECT_EQ(log.lines(), (QStringList{line, line, line + QStringLiteral(" (virtual folder 9)")}));
}

TEST_F(SaveAsArming, AFolderThatCannotBeResolvedIsLoggedAsAWarningNamingItAsGiven)
{
    test::CategoryLog log(kCategory);
    const QString looped = m_dir + QStringLiteral("/loop-a");
    // A NUL inside the text, put in as a QChar so that it does not end the string there.
    const QString with_nul = m_docs + QChar(u'\0') + QStringLiteral("x");

    EXPECT_FALSE(m_monitor->watch_folder(looped, 1, QStringLiteral("a.txt")));
    EXPECT_FALSE(m_monitor->watch_folder(with_nul, 1, QStringLiteral("a.txt")));

    const QStringList lines = log.lines();
    // An ASSERT and not an EXPECT, since the checks below index both lines.
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    // The warning names the link as it was given. What follows the colon is the reason, which is
    // left open here because its wording may differ between systems.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("warning: SaveAsMonitorService failed to watch '%1': ").arg(looped)))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("warning: SaveAsMonitorService failed to watch '")))
        << lines[1].toStdString();
    EXPECT_EQ(m_monitor->watches(), QList<SaveAsWatch>{});
}

TEST_F(SaveAsArming, StopEndsEveryWatchAndAWatchAfterwardsStartsAgain)
{
    ASSERT_TRUE(m_monitor->watch_folder(m_docs, 1, QStringLiteral("a.txt")));
    ASSERT_TRUE(m_monitor->watching());
    // Opened after the arming, so the one line expected below is the one about the stop.
    test::CategoryLog log(kCategory);

    m_monitor->stop();

    EXPECT_FALSE(m_monitor->watching()) << "joined";
    EXPECT_EQ(m_monitor->watches(), QList<SaveAsWatch>{});
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("info: SaveAsMonitorService stopped.")});

    EXPECT_TRUE(m_monitor->watch_folder(m_docs, 2, QStringLiteral("b.txt")));
    EXPECT_TRUE(m_monitor->watching());
    // Stopping forgot the watch for workspace 1, and the new arming does not bring it back; the
    // service can be used again without being rebuilt.
    EXPECT_EQ(m_monitor->watches(), (QList<SaveAsWatch>{{m_docs, 2, QStringLiteral("b.txt"), std::nullopt}}));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
