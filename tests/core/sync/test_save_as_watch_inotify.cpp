// The Save-As watch on real folders: what a program saving beside an opened
// document does to the folder, and what the monitor reports of it on its
// watcher thread.

#include "core/sync/watcher.h"

#include "support/logs/category_log.h"
#include "support/doubles/save_as_reports.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::SaveAsMonitorService;
using test::SaveAsReport;
using namespace std::chrono_literals;

namespace {

// A watched folder "docs" holding the opened "Report.docx", a folder
// "elsewhere" beside it, and a monitor whose clock the test moves.
class SaveAsWatchFixture : public ::testing::Test
{
protected:
    // Report.docx is written before any arming, so it is part of the folder that a watch finds and
    // not something new.
    void SetUp() override
    {
        // The expected paths are compared as whole strings with resolved ones. The test folder is
        // therefore resolved first, or a link somewhere above it would make every comparison fail.
        m_dir = QFileInfo(test::makeTempDir(QStringLiteral("saveas"))).canonicalFilePath();
        m_docs = m_dir + QStringLiteral("/docs");
        m_elsewhere = m_dir + QStringLiteral("/elsewhere");
        ASSERT_TRUE(QDir().mkpath(m_docs));
        ASSERT_TRUE(QDir().mkpath(m_elsewhere));
        ASSERT_TRUE(test::writeFile(doc(QStringLiteral("Report.docx")), "v1"));
        m_monitor.emplace(m_reports.callback());
        // The lambda reads m_clock at each call, so advance() reaches a monitor that is already
        // watching. It is installed before the first arming, so no watch starts on another clock.
        m_monitor->_set_clock([this] {
            return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(m_clock.load()));
        });
    }

    // The monitor goes first, while m_reports and m_clock, which its callback and its clock reach
    // into, still exist.
    void TearDown() override { m_monitor.reset(); }

    QString doc(const QString &name) const { return m_docs + QLatin1Char('/') + name; }

    // The defaults 3 and 7 are the same as in report_of(), so a test that names no ids on either
    // side compares like with like. Note the order: watch_folder() takes the opened name before
    // the virtual folder, this helper takes it last.
    void arm(qint64 workspace = 3, std::optional<qint64> folder = 7,
             const QString &opened = QStringLiteral("Report.docx"))
    {
        ASSERT_TRUE(m_monitor->watch_folder(m_docs, workspace, opened, folder));
    }

    // Time stands still between calls. A test crosses the whole watch window with one call and
    // without sleeping, and slow machines do not eat into the window.
    void advance(std::chrono::steady_clock::duration by) { m_clock += by.count(); }

    // Writes a file, as a program saving it does (create, write, close).
    static void save(const QString &path, const QByteArray &bytes = "saved")
    {
        // ASSERT_TRUE needs a function that returns void, which is why reports_until_sentinel()
        // leaves the checked write to this helper.
        ASSERT_TRUE(test::writeFile(path, bytes));
    }

    // The reports up to and including the one of a sentinel file made now.
    std::vector<SaveAsReport> reports_until_sentinel(const QString &sentinel = QStringLiteral("sentinel.txt"))
    {
        // Quiet cannot be waited for, so a test makes one last file that must be reported. The
        // folder's events come in order, so whatever an earlier step caused has been looked at by
        // then, and an unwanted report would stand before the sentinel's. This needs an armed
        // "docs" and a sentinel name not yet used under the current watch.
        save(doc(sentinel));
        return m_reports.wait_for_path(doc(sentinel));
    }

    SaveAsReport report_of(const QString &name, qint64 workspace = 3, std::optional<qint64> folder = 7) const
    {
        return {doc(name), workspace, folder};
    }

    QString m_dir;
    QString m_docs;
    // Atomic because the test thread moves it while the watcher thread may be reading it.
    QString m_elsewhere;
    // Ticks of the monotonic clock the monitor reads.
    std::atomic<std::chrono::steady_clock::rep> m_clock{
        std::chrono::steady_clock::duration(std::chrono::hours(1)).count()};
    test::SaveAsReports m_reports;
    // Declared last and so destroyed first, should TearDown() ever not have emptied it. It is
    // optional so that a test can replace the monitor by another one with emplace().
    std::optional<SaveAsMonitorService> m_monitor;
};

TEST_F(SaveAsWatchFixture, ANewFileIsReportedOnceWithItsResolvedPathAndTheWatchsIds)
{
    arm();
    save(doc(QStringLiteral("Report copy.docx")));
    // Saved again and again: closes after writes, a rename onto itself.
    save(doc(QStringLiteral("Report copy.docx")), "more");
    save(doc(QStringLiteral("Report copy.docx")), "even more");

    // Three saves, one report: a second one for the copy would sit between the two entries and
    // break the equality.
    EXPECT_EQ(reports_until_sentinel(), (std::vector<SaveAsReport>{report_of(QStringLiteral("Report copy.docx")),
                                                                   report_of(QStringLiteral("sentinel.txt"))}));
}

TEST_F(SaveAsWatchFixture, AWatchWithoutAVirtualFolderReportsNone)
{
    arm(4, std::nullopt);
    EXPECT_EQ(reports_until_sentinel(),
              (std::vector<SaveAsReport>{report_of(QStringLiteral("sentinel.txt"), 4, std::nullopt)}));
}

TEST_F(SaveAsWatchFixture, AFileMovedInFromAnotherFolderIsNew)
{
    arm();
    // "elsewhere" is not armed here, so the monitor learns of the draft only through the rename
    // into "docs", and the report must carry the new name and not "draft.txt".
    save(m_elsewhere + QStringLiteral("/draft.txt"));
    ASSERT_TRUE(QFile::rename(m_elsewhere + QStringLiteral("/draft.txt"), doc(QStringLiteral("final.txt"))));

    EXPECT_EQ(reports_until_sentinel(), (std::vector<SaveAsReport>{report_of(QStringLiteral("final.txt")),
                                                                   report_of(QStringLiteral("sentinel.txt"))}));
}

TEST_F(SaveAsWatchFixture, ALinkSavedInTheFolderIsReportedAsItsTarget)
{
    // The target is made before the arming and outside the watched folder. What happens in "docs"
    // is the link alone, yet the reported path lies in "elsewhere", with the ids of the watch on
    // "docs".
    save(m_elsewhere + QStringLiteral("/real.txt"));
    arm();
    ASSERT_TRUE(QFile::link(m_elsewhere + QStringLiteral("/real.txt"), doc(QStringLiteral("alias.txt"))));

    EXPECT_EQ(reports_until_sentinel(), (std::vector<SaveAsReport>{{m_elsewhere + QStringLiteral("/real.txt"), 3, 7},
                                                                   report_of(QStringLiteral("sentinel.txt"))}));
}

// Things that happen in a watched folder and are no newly saved file.
struct QuietRow
{
    // Becomes the end of the test's name, so it must be unique among the rows and hold only
    // letters, digits and underscores.
    const char *name;
    // Runs on the test thread once "docs" is armed; "elsewhere" is handed over too but has no
    // watch.
    std::function<void(const QString &docs, const QString &elsewhere)> act;
};

// GoogleTest finds this by its name and argument type and prints the row's name on a failure, in
// place of the raw bytes of the struct.
void PrintTo(const QuietRow &row, std::ostream *os)
{
    *os << row.name;
}

class SaveAsQuietRows : public SaveAsWatchFixture, public ::testing::WithParamInterface<QuietRow>
{
};

TEST_P(SaveAsQuietRows, NothingButTheSentinelIsReported)
{
    arm();
    GetParam().act(m_docs, m_elsewhere);
    // The sentinel also proves that the monitor was alive, so a row cannot pass merely because
    // nothing was being watched.
    EXPECT_EQ(reports_until_sentinel(), std::vector<SaveAsReport>{report_of(QStringLiteral("sentinel.txt"))});
}

// Two rows touch the opened document's name, one of them in other letters: "report.DOCX" is a
// separate file on a case-sensitive disk, but still counts as the opened "Report.docx".
INSTANTIATE_TEST_SUITE_P(
    Rows, SaveAsQuietRows,
    ::testing::Values(
        QuietRow{"the_opened_document_saved_again",
                 [](const QString &d, const QString &) { test::writeFile(d + QStringLiteral("/Report.docx"), "v2"); }},
        QuietRow{"the_opened_document_saved_in_other_case",
                 [](const QString &d, const QString &) { test::writeFile(d + QStringLiteral("/report.DOCX"), "v2"); }},
        QuietRow{"office_lock_and_scratch_files",
                 [](const QString &d, const QString &) {
                     // None of these names is the opened document's and all four files are really
                     // new, so it must be the form of the name that keeps them quiet.
                     for (const char *name : {"~$Report.docx", ".~lock.Report.docx#", "3F2A9C1B", "Report.tmp"})
                         test::writeFile(d + QLatin1Char('/') + QLatin1String(name), "x");
                 }},
        QuietRow{"a_file_rewritten_in_place",
                 [](const QString &d, const QString &) {
                     // ReadWrite without Truncate keeps the file and writes over its bytes, "v1"
                     // becoming "rewritten". The file is closed when the lambda ends, so the close
                     // also falls before the sentinel.
                     QFile old(d + QStringLiteral("/Report.docx"));
                     if (old.open(QIODevice::ReadWrite))
                         old.write("rewritten");
                 }},
        QuietRow{"a_file_deleted",
                 [](const QString &d, const QString &) { QFile::remove(d + QStringLiteral("/Report.docx")); }},
        QuietRow{"a_new_subfolder", [](const QString &d, const QString &) { QDir(d).mkdir(QStringLiteral("sub")); }},
        QuietRow{"a_file_in_a_subfolder",
                 [](const QString &d, const QString &) { test::writeFile(d + QStringLiteral("/sub/inner.txt"), "x"); }},
        QuietRow{"a_folder_moved_in",
                 [](const QString &d, const QString &e) {
                     // Made outside first, so that "docs" sees a finished folder arrive by a
                     // rename, unlike the row that creates one in place.
                     QDir(e).mkdir(QStringLiteral("moved"));
                     QDir().rename(e + QStringLiteral("/moved"), d + QStringLiteral("/moved"));
                 }},
        QuietRow{"a_dangling_link",
                 [](const QString &d, const QString &) {
                     // The target "gone.txt" does not exist, so the link's name is new in the
                     // folder but leads to no file.
                     QFile::link(d + QStringLiteral("/gone.txt"), d + QStringLiteral("/dangling.txt"));
                 }},
        QuietRow{"a_link_to_a_folder",
                 [](const QString &d, const QString &e) { QFile::link(e, d + QStringLiteral("/to-elsewhere")); }},
        QuietRow{"a_named_pipe",
                 [](const QString &d, const QString &) {
                     ::mkfifo(QFile::encodeName(d + QStringLiteral("/pipe")).constData(), 0600);
                 }},
        QuietRow{"a_file_saved_in_another_folder",
                 [](const QString &, const QString &e) { test::writeFile(e + QStringLiteral("/other.txt"), "x"); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SaveAsWatchFixture, AnExpiredWatchIsDroppedWhenItsFolderNextStirs)
{
    arm();
    ASSERT_TRUE(m_monitor->watch_folder(m_elsewhere, 5, QStringLiteral("x.txt")));
    // One millisecond past the window for both watches. From here on "elsewhere" lives only
    // through its second arming, while "docs" is left expired.
    advance(std::chrono::seconds(core::SAVE_AS_WATCH_SECONDS) + 1ms);
    save(doc(QStringLiteral("too-late.txt")));
    // Re-armed, the other folder reports its sentinel after the late file
    // was looked at.
    ASSERT_TRUE(m_monitor->watch_folder(m_elsewhere, 5, QStringLiteral("x.txt")));
    save(m_elsewhere + QStringLiteral("/sentinel.txt"));
    // A count of one also shows that "too-late.txt" was not reported, since it was saved before
    // this sentinel.
    ASSERT_EQ(m_reports.wait_for_path(m_elsewhere + QStringLiteral("/sentinel.txt")).size(), 1u);

    // The expired watch is gone from the list and not merely silent. The late file was the event
    // that made the monitor look at it.
    ASSERT_EQ(m_monitor->watches().size(), 1);
    EXPECT_EQ(m_monitor->watches()[0].folder, m_elsewhere);
}

TEST_F(SaveAsWatchFixture, AWatchLastsItsWindowToTheSecond)
{
    arm();
    // The window includes its last instant: an age of exactly SAVE_AS_WATCH_SECONDS still reports,
    // one millisecond more does not.
    advance(std::chrono::seconds(core::SAVE_AS_WATCH_SECONDS));
    save(doc(QStringLiteral("at-the-end.txt")));
    // The wait must come before the next advance(). Otherwise the watcher thread could look at
    // this file with the clock already past the end.
    ASSERT_EQ(m_reports.wait_for(1).size(), 1u) << "an event exactly at the end still counts";

    advance(1ms);
    // A folder armed now has a window left; its sentinel, saved after the
    // late file, arrives after the late file was looked at.
    ASSERT_TRUE(m_monitor->watch_folder(m_elsewhere, 5, QStringLiteral("x.txt")));
    save(doc(QStringLiteral("too-late.txt")));
    save(m_elsewhere + QStringLiteral("/sentinel.txt"));
    // Waiting here keeps the late file out of the window that the next arm() opens; looked at
    // after that, it could count as a file saved in time.
    m_reports.wait_for_path(m_elsewhere + QStringLiteral("/sentinel.txt"));

    arm(); // the window starts again
    // The list holds all reports since the start of the test, so "at-the-end.txt" shows up again
    // although it was waited for above. The two sentinels share a name but not a folder.
    EXPECT_EQ(reports_until_sentinel(),
              (std::vector<SaveAsReport>{report_of(QStringLiteral("at-the-end.txt")),
                                         {m_elsewhere + QStringLiteral("/sentinel.txt"), 5, std::nullopt},
                                         report_of(QStringLiteral("sentinel.txt"))}));
}

TEST_F(SaveAsWatchFixture, ArmingAgainStartsAFreshWatchForTheNewDocument)
{
    arm(3, 7, QStringLiteral("Report.docx"));
    save(doc(QStringLiteral("copy.txt")));
    // The first report must be in before the second arming, or the copy could be reported with the
    // ids of the new watch.
    ASSERT_EQ(m_reports.wait_for(1).size(), 1u);

    // A second document opened from the same folder.
    arm(4, std::nullopt, QStringLiteral("Notes.txt"));
    // The copy leaves for an unwatched folder and comes back under the same name. The first watch
    // had already reported it; a fresh one does not remember that, so it is reported a second
    // time, now with 4 and no virtual folder.
    ASSERT_TRUE(QFile::rename(doc(QStringLiteral("copy.txt")), m_elsewhere + QStringLiteral("/copy.txt")));
    ASSERT_TRUE(QFile::rename(m_elsewhere + QStringLiteral("/copy.txt"), doc(QStringLiteral("copy.txt"))));
    // A file new to the folder, but bearing the name of the document now opened, so it stays
    // quiet.
    save(doc(QStringLiteral("Notes.txt")));
    save(doc(QStringLiteral("Report.docx")), "v2"); // no longer the opened one, but not new either
    // Under the first watch this spelling would have counted as the opened document. Now
    // "Notes.txt" is the opened one, and "report.docx" is just a new file beside "Report.docx".
    save(doc(QStringLiteral("report.docx")));

    EXPECT_EQ(reports_until_sentinel(),
              (std::vector<SaveAsReport>{report_of(QStringLiteral("copy.txt")),
                                         report_of(QStringLiteral("copy.txt"), 4, std::nullopt),
                                         report_of(QStringLiteral("report.docx"), 4, std::nullopt),
                                         report_of(QStringLiteral("sentinel.txt"), 4, std::nullopt)}));
}

TEST_F(SaveAsWatchFixture, EachFolderReportsForItsOwnWatch)
{
    arm(3, 7);
    ASSERT_TRUE(m_monitor->watch_folder(m_elsewhere, 8, QStringLiteral("x.txt")));
    save(m_elsewhere + QStringLiteral("/there.txt"));
    const std::vector<SaveAsReport> reports = m_reports.wait_for(1);
    // Both folders are armed, so a mix-up would show as workspace 3 and virtual folder 7 here
    // instead of 8 and none.
    EXPECT_EQ(reports, (std::vector<SaveAsReport>{{m_elsewhere + QStringLiteral("/there.txt"), 8, std::nullopt}}));
}

TEST_F(SaveAsWatchFixture, AFailingCallbackIsLoggedAndTheWatchGoesOn)
{
    test::CategoryLog log("kestrune.core.watcher");
    std::atomic_int calls{0};
    // This replaces the fixture's monitor. The new one is not given the test's clock, so advance()
    // has no effect on it. The callback runs on the watcher thread, hence the atomic counter.
    m_monitor.emplace([&, forward = m_reports.callback()](const QString &path, qint64 ws, std::optional<qint64> vf) {
        if (calls++ == 0)
            throw std::runtime_error("receiver gone");
        forward(path, ws, vf);
    });
    arm();
    save(doc(QStringLiteral("first.txt")));

    // The report whose callback threw is lost and not tried again, while the sentinel after it
    // goes through: the exception did not end the watcher thread.
    EXPECT_EQ(reports_until_sentinel(), std::vector<SaveAsReport>{report_of(QStringLiteral("sentinel.txt"))});
    EXPECT_TRUE(log.lines().contains(QStringLiteral("debug: SaveAsEventHandler error evaluating '%1': receiver gone")
                                         .arg(doc(QStringLiteral("first.txt")))))
        << log.lines().join('\n').toStdString();
}

TEST_F(SaveAsWatchFixture, AWatchedFolderThatIsDeletedDropsItsWatch)
{
    arm();
    ASSERT_TRUE(QDir(m_docs).removeRecursively());
    ASSERT_TRUE(test::writeFile(m_elsewhere + QStringLiteral("/x"), "x"));
    // Dropping a watch makes no report to wait for, so the list is polled every 5 ms, for 5
    // seconds at most. If time runs out, the comparison below fails and prints what is left.
    QDeadlineTimer deadline(5000);
    while (!m_monitor->watches().isEmpty() && !deadline.hasExpired())
        QThread::msleep(5);
    EXPECT_EQ(m_monitor->watches(), QList<core::SaveAsWatch>{});
    EXPECT_TRUE(m_monitor->watching()) << "the thread stays for the next arming";
}

TEST_F(SaveAsWatchFixture, StopJoinsTheWatcherAndNothingIsReportedAfterwards)
{
    arm();
    m_monitor->stop();
    EXPECT_FALSE(m_monitor->watching());
    save(doc(QStringLiteral("after-stop.txt")));

    // A second monitor on the same folder sees the file; the stopped one
    // has said nothing by then.
    test::SaveAsReports other;
    // Declared after the reports its callback writes to, so it is destroyed before them.
    SaveAsMonitorService second(other.callback());
    ASSERT_TRUE(second.watch_folder(m_docs, 1, QStringLiteral("Report.docx")));
    save(doc(QStringLiteral("sentinel.txt")));
    ASSERT_EQ(other.wait_for(1).size(), 1u);
    // The second monitor's report gave the file system time to deliver the events. An empty list
    // then covers both "after-stop.txt" and the sentinel.
    EXPECT_EQ(m_reports.reports(), std::vector<SaveAsReport>{});
}

// A file "a.txt" that was in "docs" before the arming, moved somewhere; a
// second folder "elsewhere" is armed too, a third one "outside" is not.
struct MoveRow
{
    const char *name;
    // The file's new path, name included, so a row can rename as well as move.
    const char *to; // below the test folder
    // No value means that the sentinel alone is expected. The temporary folder is not known when
    // the rows are built, so the test puts it in front of the path.
    std::optional<SaveAsReport> report; // path below the test folder
};

void PrintTo(const MoveRow &row, std::ostream *os)
{
    *os << row.name;
}

class SaveAsMoveRows : public SaveAsWatchFixture, public ::testing::WithParamInterface<MoveRow>
{
};

TEST_P(SaveAsMoveRows, AMoveIsJudgedByWhereItEnds)
{
    const MoveRow &row = GetParam();
    ASSERT_TRUE(QDir().mkpath(m_dir + QStringLiteral("/outside")));
    // Both the subfolder and "a.txt" exist before the arming, so the rename is the one thing the
    // watches see before the sentinel.
    ASSERT_TRUE(QDir().mkpath(m_docs + QStringLiteral("/sub")));
    save(doc(QStringLiteral("a.txt")));
    arm();
    ASSERT_TRUE(m_monitor->watch_folder(m_elsewhere, 5, QStringLiteral("x.txt")));

    ASSERT_TRUE(QFile::rename(doc(QStringLiteral("a.txt")), m_dir + QLatin1Char('/') + QLatin1String(row.to)));

    std::vector<SaveAsReport> expected;
    // For "renamed_inside", "docs/b.txt" becomes <test folder>/docs/b.txt with 3 and 7, and must
    // come before the sentinel.
    if (row.report)
        expected.push_back({m_dir + QLatin1Char('/') + row.report->path, row.report->workspace_id,
                            row.report->virtual_folder_id});
    expected.push_back(report_of(QStringLiteral("sentinel.txt")));
    EXPECT_EQ(reports_until_sentinel(), expected);
}

// A known file under another name counts as new, even if only the letter case differs: "A.TXT" is
// reported because the opened document is "Report.docx" and not "a.txt". A move into "elsewhere"
// takes that watch's ids, 5 and none.
INSTANTIATE_TEST_SUITE_P(
    Rows, SaveAsMoveRows,
    ::testing::Values(MoveRow{"renamed_inside", "docs/b.txt", SaveAsReport{QStringLiteral("docs/b.txt"), 3, 7}},
                      MoveRow{"renamed_inside_to_other_case", "docs/A.TXT",
                              SaveAsReport{QStringLiteral("docs/A.TXT"), 3, 7}},
                      MoveRow{"moved_out_to_an_unwatched_folder", "outside/a.txt", std::nullopt},
                      MoveRow{"moved_down_into_a_subfolder", "docs/sub/a.txt", std::nullopt},
                      MoveRow{"moved_out_into_another_armed_folder", "elsewhere/a.txt",
                              SaveAsReport{QStringLiteral("elsewhere/a.txt"), 5, std::nullopt}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SaveAsWatchFixture, AnArmedFolderMovedAwayReportsNothingMoreUntilArmedAgain)
{
    arm();
    ASSERT_TRUE(m_monitor->watch_folder(m_elsewhere, 5, QStringLiteral("x.txt")));
    const QString moved = m_dir + QStringLiteral("/docs-moved");
    ASSERT_TRUE(QDir().rename(m_docs, moved));
    // A new folder under the old name is not the armed one either.
    ASSERT_TRUE(QDir().mkpath(m_docs));
    // One file goes under the old path and one into the moved folder, so a watch that followed
    // either the name or the folder itself would give itself away.
    save(doc(QStringLiteral("after-the-move.txt")));
    save(moved + QStringLiteral("/after-the-move.txt"));
    save(m_elsewhere + QStringLiteral("/sentinel.txt"));

    EXPECT_EQ(m_reports.wait_for_path(m_elsewhere + QStringLiteral("/sentinel.txt")),
              (std::vector<SaveAsReport>{{m_elsewhere + QStringLiteral("/sentinel.txt"), 5, std::nullopt}}));
    // The move ended the watch on "docs"; the new folder of that name did not inherit it.
    ASSERT_EQ(m_monitor->watches().size(), 1);
    EXPECT_EQ(m_monitor->watches()[0].folder, m_elsewhere);

    ASSERT_TRUE(m_monitor->watch_folder(moved, 3, QStringLiteral("Report.docx"), 7));
    save(moved + QStringLiteral("/armed-again.txt"));
    // The first report is the sentinel's from above, the second must be this file. The late file
    // already in the moved folder is not reported by the new arming.
    EXPECT_EQ(m_reports.wait_for(2).back(), (SaveAsReport{moved + QStringLiteral("/armed-again.txt"), 3, 7}));
}

TEST_F(SaveAsWatchFixture, AReportIsLoggedWithItsIdsAndAnExpiredEventSaysNothing)
{
    test::CategoryLog log("kestrune.core.watcher");
    arm(3, 7);
    ASSERT_TRUE(m_monitor->watch_folder(m_elsewhere, 5, QStringLiteral("x.txt")));
    save(doc(QStringLiteral("with-folder.txt")));
    save(m_elsewhere + QStringLiteral("/without.txt"));
    // Both files must be reported before the clock moves, or they would be as late as the next
    // one.
    m_reports.wait_for(2);
    advance(std::chrono::seconds(core::SAVE_AS_WATCH_SECONDS) + 1ms);
    save(doc(QStringLiteral("too-late.txt")));
    // The late file is looked at before this arming's sentinel.
    ASSERT_TRUE(m_monitor->watch_folder(m_elsewhere, 5, QStringLiteral("x.txt")));
    save(m_elsewhere + QStringLiteral("/sentinel.txt"));
    ASSERT_EQ(m_reports.wait_for(3).size(), 3u);

    const QString report = QStringLiteral("info: SaveAsEventHandler: Detected newly saved file '%1' for workspace %2 "
                                          "(virtual_folder_id=%3)");
    // Keeps the handler's info lines and every debug line. The lines about arming are dropped,
    // while a debug line about the late file would stay and break the comparison.
    QStringList reports;
    for (const QString &line : log.lines()) {
        if (line.startsWith(QStringLiteral("info: SaveAsEventHandler")) || line.startsWith(QStringLiteral("debug")))
            reports << line;
    }
    EXPECT_EQ(reports, (QStringList{report.arg(doc(QStringLiteral("with-folder.txt"))).arg(3).arg(7),
                                    report.arg(m_elsewhere + QStringLiteral("/without.txt")).arg(5).arg("None"),
                                    report.arg(m_elsewhere + QStringLiteral("/sentinel.txt")).arg(5).arg("None")}));
}

// The callback forms: what a receiver can take decides what it is given.
static_assert(!SaveAsMonitorService::_detect_three_arg_callback<void (*)(const QString &, qint64)>());
// Checked at compile time. The answer depends on whether the receiver can be called with three
// arguments, so the service's own Callback passes and its TwoArgCallback does not.
static_assert(
    SaveAsMonitorService::_detect_three_arg_callback<void (*)(const QString &, qint64, std::optional<qint64>)>());
static_assert(SaveAsMonitorService::_detect_three_arg_callback<SaveAsMonitorService::Callback>());
static_assert(!SaveAsMonitorService::_detect_three_arg_callback<SaveAsMonitorService::TwoArgCallback>());

TEST_F(SaveAsWatchFixture, EachCallbackFormIsCalledWithWhatItTakes)
{
    // Three monitors call back from threads of their own, so the shared list needs a lock. It is
    // declared before the monitors and therefore outlives them.
    std::mutex mutex;
    std::condition_variable called;
    std::vector<std::string> calls;
    const auto record = [&](std::string call) {
        const std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
        called.notify_all();
    };
    const auto name_of = [](const QString &path) { return QFileInfo(path).fileName().toStdString(); };

    SaveAsMonitorService two([&](const QString &path, qint64 ws) {
        record("two " + name_of(path) + " " + std::to_string(ws));
    });
    // A default argument does not make this a two-argument receiver. It must be given the 7; the
    // -1 would show that the id was left out.
    SaveAsMonitorService with_default(
        [&](const QString &path, qint64 ws, std::optional<qint64> vf = std::nullopt) {
            record("default " + name_of(path) + " " + std::to_string(ws) + " " + std::to_string(vf.value_or(-1)));
        });
    // Could be called with two arguments as well as three. The longer form wins, so it records
    // "any 3".
    SaveAsMonitorService any_number([&](const auto &...args) {
        record("any " + std::to_string(sizeof...(args)));
    });
    EXPECT_FALSE(two.callback_accepts_vf_id());
    EXPECT_TRUE(with_default.callback_accepts_vf_id());
    EXPECT_TRUE(any_number.callback_accepts_vf_id());

    for (SaveAsMonitorService *monitor : {&two, &with_default, &any_number})
        ASSERT_TRUE(monitor->watch_folder(m_docs, 3, QStringLiteral("Report.docx"), 7));
    save(doc(QStringLiteral("copy.txt")));

    // Held through the sort and the comparison, so no late call changes the list meanwhile.
    // Declared after the monitors, it is released before they are destroyed, and a callback
    // waiting for it can finish.
    std::unique_lock lock(mutex);
    called.wait_for(lock, 5s, [&] { return calls.size() >= 3; });
    // The order in which the three threads call is not fixed; sorting makes the comparison
    // independent of it.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"any 3", "default copy.txt 3 7", "two copy.txt 3"}));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
