// Target sync's marks of the program's own changes (their lifetime, what
// lies under them, what is never marked) and the quick look-up's answer on
// this platform.

#include "core/sync/target_sync.h"
#include "base/profile.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <chrono>
#include <optional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using namespace std::chrono_literals;
using core::TargetSyncService;

namespace {

// A service whose marks read a clock the test moves by hand.
struct Marks
{
    // The clock is a lambda that captures this, so the service keeps reading the now of this very
    // object. Keep a Marks where it was built: a copy or a move would go on asking the old one for
    // the time. The clock is set in the body, when both members already exist.
    Marks()
        : sync(nullptr)
    {
        sync._set_self_change_clock([this] { return now; });
    }

    TargetSyncService sync;
    // Starts at the clock's epoch and stands still until a test adds to it, so a deadline can be
    // hit to the millisecond without sleeping.
    std::chrono::steady_clock::time_point now{};
};

struct MarkRow
{
    const char *name;
    // In force for the marking and for the asking, because it decides how the two paths compare:
    // C:\W\A.txt covers c:\w\a.TXT under windows, while A.txt and a.txt stay apart under linux and
    // mac.
    platform::PlatformProfile profile;
    QString marked;
    // Seconds, with a floor of 0.2: a mark asked to last 0.05 still holds at 200 ms and is gone at
    // 201 ms.
    double ttl_sec;
    QString asked;
    // How far the clock moves between the marking and the question.
    std::chrono::milliseconds later;
    // The expected answer; true means an event on the asked path counts as the program's own.
    bool dropped;
};

// GoogleTest finds this through the namespace of MarkRow, so the two have to stay together;
// without it a failing row would be shown as raw bytes.
void PrintTo(const MarkRow &row, std::ostream *os)
{
    *os << row.name;
}

class MarkRows : public ::testing::TestWithParam<MarkRow>
{
};

TEST_P(MarkRows, DropEventsOnAndUnderTheMarkWhileItLasts)
{
    const MarkRow &row = GetParam();
    // Declared before marks and thus destroyed after it, so the service lives under the row's
    // profile from start to end.
    const platform::ScopedProfile profile(row.profile);
    Marks marks;
    marks.sync.mark_self_change(row.marked, row.ttl_sec);
    marks.now += row.later;
    EXPECT_EQ(marks.sync.is_self_change(row.asked), row.dropped);
}

using platform::PlatformProfile;

// The answer reaches both ways from a mark: to what lies below it and to the folders above it.
// Both go by whole path parts, not by leading letters: /w/docs covers /w/docs/sub/a.txt but not
// /w/docs-old/a.txt. The deadline itself still belongs to the lifetime, so 5.0 holds at 5000 ms
// and ends at 5001 ms.
INSTANTIATE_TEST_SUITE_P(
    Rows, MarkRows,
    ::testing::Values(
        MarkRow{"the_path_itself", PlatformProfile::linux, "/w/a.txt", 5.0, "/w/a.txt", 0ms, true},
        MarkRow{"trimmed_when_marked", PlatformProfile::linux, "  /w/a.txt\n", 5.0, "/w/a.txt", 0ms, true},
        MarkRow{"under_a_marked_folder", PlatformProfile::linux, "/w/docs/", 5.0, "/w/docs/sub/a.txt", 0ms, true},
        MarkRow{"a_sibling_sharing_the_prefix", PlatformProfile::linux, "/w/docs", 5.0, "/w/docs-old/a.txt", 0ms,
                false},
        MarkRow{"a_sibling_in_the_same_folder", PlatformProfile::linux, "/w/a.txt", 5.0, "/w/b.txt", 0ms, false},
        MarkRow{"the_parent_of_a_marked_file", PlatformProfile::linux, "/w/docs/a.txt", 5.0, "/w/docs", 0ms, true},
        MarkRow{"a_folder_two_levels_above", PlatformProfile::linux, "/w/docs/a.txt", 5.0, "/w", 0ms, true},
        MarkRow{"a_longer_name_is_not_below", PlatformProfile::linux, "/a/b", 5.0, "/a/bc", 0ms, false},
        MarkRow{"a_longer_name_is_not_above", PlatformProfile::linux, "/a/bc", 5.0, "/a/b", 0ms, false},
        MarkRow{"still_alive_just_before_its_end", PlatformProfile::linux, "/w/a.txt", 5.0, "/w/a.txt", 4999ms,
                true},
        MarkRow{"still_alive_at_its_deadline", PlatformProfile::linux, "/w/a.txt", 5.0, "/w/a.txt", 5000ms, true},
        MarkRow{"gone_after_its_end", PlatformProfile::linux, "/w/a.txt", 5.0, "/w/a.txt", 5001ms, false},
        MarkRow{"a_short_lifetime_lasts_0_2_s", PlatformProfile::linux, "/w/a.txt", 0.05, "/w/a.txt", 200ms, true},
        MarkRow{"the_shortest_lifetime_ends", PlatformProfile::linux, "/w/a.txt", 0.05, "/w/a.txt", 201ms, false},
        MarkRow{"letter_case_counts_on_linux", PlatformProfile::linux, "/w/A.txt", 5.0, "/w/a.txt", 0ms, false},
        MarkRow{"letter_case_counts_on_mac", PlatformProfile::mac, "/w/A.txt", 5.0, "/w/a.txt", 0ms, false},
        MarkRow{"letter_case_ignored_on_windows", PlatformProfile::windows, "C:\\W\\A.txt", 5.0, "c:\\w\\a.TXT",
                0ms, true},
        MarkRow{"below_a_marked_folder_on_windows", PlatformProfile::windows, "C:\\W", 5.0, "c:\\w\\sub\\a.txt",
                0ms, true},
        MarkRow{"an_empty_path_marks_nothing", PlatformProfile::linux, "  ", 5.0, "/w/a.txt", 0ms, false},
        MarkRow{"a_path_on_another_machine_is_not_marked", PlatformProfile::linux, "//server/share/a.txt", 5.0,
                "//server/share/a.txt", 0ms, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A new mark of a path replaces its deadline, also with an earlier one.
TEST(TargetSyncMarks, ALaterMarkReplacesTheDeadline)
{
    Marks marks;
    marks.sync.mark_self_change(QStringLiteral("/w/a.txt"), 5.0);
    marks.now += 1s;
    // Made at 1 s for 1 s, so the deadline moves from 5 s back to 2 s. The question at exactly 2 s
    // is still answered yes; one millisecond later it is no, though the first mark would have had
    // three seconds left.
    marks.sync.mark_self_change(QStringLiteral("/w/a.txt"), 1.0);
    marks.now += 1s;
    EXPECT_TRUE(marks.sync.is_self_change(QStringLiteral("/w/a.txt")));
    marks.now += 1ms;
    EXPECT_FALSE(marks.sync.is_self_change(QStringLiteral("/w/a.txt")));

    // The other direction, starting at 2.001 s: the deadline goes from 2.501 s out to 5.001 s, and
    // the question comes at 4.001 s, when the shorter mark alone would be over.
    marks.sync.mark_self_change(QStringLiteral("/w/a.txt"), 0.5);
    marks.sync.mark_self_change(QStringLiteral("/w/a.txt"), 3.0);
    marks.now += 2s;
    EXPECT_TRUE(marks.sync.is_self_change(QStringLiteral("/w/a.txt")));
}

// A marked path does not shield a sibling from a later mark's expiry: each
// mark lives on its own.
TEST(TargetSyncMarks, EachPathKeepsItsOwnDeadline)
{
    Marks marks;
    marks.sync.mark_self_change(QStringLiteral("/w/a.txt"), 1.0);
    marks.sync.mark_self_change(QStringLiteral("/w/b.txt"), 5.0);
    marks.now += 2s;
    EXPECT_FALSE(marks.sync.is_self_change(QStringLiteral("/w/a.txt")));
    EXPECT_TRUE(marks.sync.is_self_change(QStringLiteral("/w/b.txt")));
    // The folder above both still counts through the living mark.
    EXPECT_TRUE(marks.sync.is_self_change(QStringLiteral("/w")));
}

// The GUI thread marks while the watcher thread asks.
TEST(TargetSyncMarks, MarkingAndAskingFromTwoThreadsAtOnce)
{
    TargetSyncService sync(nullptr);
    std::atomic_bool stop = false;
    // Counted but not checked, since how often the asker finds the mark depends on the timing of
    // the threads.
    std::atomic_int seen = 0;
    QThread *asker = QThread::create([&] {
        while (!stop)
            seen += sync.is_self_change(QStringLiteral("/w/f0")) ? 1 : 0;
    });
    asker->start();
    // Fifty paths marked again and again, so the asker meets both new entries and replaced ones.
    // f0 gets its last mark at i = 1950, and the final check needs that one to be still alive.
    for (int i = 0; i < 2000; ++i)
        sync.mark_self_change(QStringLiteral("/w/f%1").arg(i % 50));
    // The asker loops until it sees this, so it must come before wait(). The thread from
    // QThread::create belongs to the caller, and deleting it while it still runs would abort the
    // program.
    stop = true;
    asker->wait();
    delete asker;
    EXPECT_TRUE(sync.is_self_change(QStringLiteral("/w/f0")));
}

TEST(TargetSyncQuickResolve, FindsNothingOnThisPlatformUnlessAResolverIsGiven)
{
    TargetSyncService sync(nullptr);
    EXPECT_EQ(sync.try_quick_resolve_item(QStringLiteral("/w/gone.txt")), std::nullopt);

    core::QuickResolveQuery seen;
    sync._set_quick_resolver([&seen](const QString &, const core::QuickResolveQuery &query) {
        seen = query;
        return std::optional<QString>(QStringLiteral("/w/found.txt"));
    });
    // Filled by position, so the values follow the order of the struct's fields. 7 and 9 differ so
    // that a swap of the two numbers on the way to the resolver would show.
    const core::QuickResolveQuery query{QStringLiteral("APP"), 7, 9, QStringLiteral("u-1"), QStringLiteral("/l.lnk")};
    EXPECT_EQ(sync.try_quick_resolve_item(QStringLiteral("/w/gone.txt"), query), QStringLiteral("/w/found.txt"));
    EXPECT_EQ(seen.item_type, QStringLiteral("APP"));
    EXPECT_EQ(seen.vol_serial, 7);
    EXPECT_EQ(seen.file_index, 9);
    EXPECT_EQ(seen.item_uuid, QStringLiteral("u-1"));
    EXPECT_EQ(seen.source_lnk_path, QStringLiteral("/l.lnk"));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
