// The blocking Store check against the Windows Runtime stand-in, its time
// driven by a clock that moves only in the check's own pauses.

#include "core/update/store_update_query.h"
#include "support/logs/category_log.h"
#include "support/worlds/store_update_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::StoreUpdateCheckResult;
using platform::native::HResult;
using platform::native::StandInUpdateEntry;

// The silence checks compare what is logged under this name with an empty list, so it has to be
// the category the check really logs to. Under another name those comparisons would hold whatever
// the check wrote.
constexpr const char *kCategory = "kestrune.platform.store_updates";

StandInUpdateEntry entry_with(QString name, platform::native::_PackageVersion version, bool mandatory = false)
{
    StandInUpdateEntry entry;
    entry.name = std::move(name);
    entry.version = version;
    entry.mandatory = mandatory;
    return entry;
}

class StoreQuery : public ::testing::Test
{
protected:
    // Passes the fixture's stepped clock, so even the full 15 s would pass without real waiting.
    StoreUpdateCheckResult check(double timeout = 15.0) { return core::store::check_store_package_updates(timeout, m_clock); }

    test::StoreUpdateWorld m_world;
    test::SteppedStoreClock m_clock;
};

TEST_F(StoreQuery, ABuildTheStoreDoesNotManageAsksNothing)
{
    // The profile holds until the end of the test, so the check below runs under it. The empty
    // call list then shows that the refusal comes before RoInitialize, with nothing to balance
    // afterwards.
    const platform::ScopedProfile mac(platform::PlatformProfile::mac);
    const test::CategoryLog log(kCategory);
    const StoreUpdateCheckResult result = check();
    EXPECT_EQ(result.error, QStringLiteral("Updates are only queried from the Microsoft Store in the MSIX Store version."));
    EXPECT_FALSE(result.update_available);
    EXPECT_EQ(m_world.calls(), QStringList());
    EXPECT_EQ(log.captured(), QStringList());
}

TEST_F(StoreQuery, WithoutCombaseTheFailureIsLoggedAndNothingIsUninitialised)
{
    // Removes the function table that the world put in place, so the check fails before it can
    // reach any Runtime call.
    platform::native::set_combase_api(nullptr);
    const test::CategoryLog log(kCategory);
    const StoreUpdateCheckResult result = check();
    const QString text = QStringLiteral("Windows Runtime StoreContext is only supported on Windows.");
    EXPECT_EQ(result.error, text);
    // lines() puts the level in front of the text, while captured(), used in the other tests,
    // gives the bare message. Here the level is part of what is tested: this failure is logged as
    // debug only.
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("debug: StoreContext package update check error: ") + text});
}

// A Store that never answers: every time-out under 2 s, and NaN, waits 2 s
// of the check's clock, then cancels the query once and gives it back.
TEST_F(StoreQuery, AQueryThatNeverEndsTimesOutAfterAtLeastTwoSeconds)
{
    // NaN is listed because every ordered comparison with it is false. A floor written as "if less
    // than 2, use 2" would let it through, and no elapsed time would ever reach such a limit.
    for (const double timeout : {0.0, -5.0, 1.5, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(timeout);
        test::StoreUpdateWorld world;
        test::SteppedStoreClock clock;
        // 0 is the asynchronous status for "started". The last status in the list is repeated for
        // all later reads, so a single 0 means a query that runs for ever.
        world.script().query.statuses = {0};
        const StoreUpdateCheckResult result = core::store::check_store_package_updates(timeout, clock);
        EXPECT_EQ(result.error, QStringLiteral("Microsoft Store update check timed out."));
        // The 1e-9 absorbs the rounding from adding up many short pauses. The upper bound allows
        // one pause of 0.05 s beyond the limit, because time passes only in pauses and the limit
        // can be noticed only between them.
        EXPECT_GE(clock.elapsed(), 2.0 - 1e-9);
        EXPECT_LT(clock.elapsed(), 2.0 + 0.05 + 1e-9);
        EXPECT_EQ(world.winrt->count(QStringLiteral("AsyncInfo(QueryOperation).Cancel")), 1);
        EXPECT_EQ(world.held_releases(),
                  (QStringList{QStringLiteral("Release(QueryOperation)"), QStringLiteral("Release(StoreContext)")}));
        // held_releases() filters the call list, so it cannot show what came after the last
        // release. The raw tail does: RoUninitialize has to follow both releases, since a Runtime
        // pointer must not be used once the thread has left the Runtime.
        EXPECT_EQ(world.calls().mid(world.calls().size() - 3),
                  (QStringList{QStringLiteral("Release(QueryOperation)"), QStringLiteral("Release(StoreContext)"),
                               QStringLiteral("RoUninitialize")}));
        EXPECT_TRUE(world.all_given_back());
    }
}

TEST_F(StoreQuery, ALongerTimeOutIsWaitedInFullAndACompletionAtTheEdgeCounts)
{
    // 3 s lies above the 2 s floor, so it must be used unchanged and not cut down to the floor.
    m_world.script().query.statuses = {0};
    EXPECT_EQ(check(3.0).error, QStringLiteral("Microsoft Store update check timed out."));
    EXPECT_GE(m_clock.elapsed(), 3.0 - 1e-9);

    test::StoreUpdateWorld world;
    test::SteppedStoreClock clock;
    // With the 0.05 s step allowed for above, reads at 0, 0.05 and so on up to 2.0 s see "started"
    // 41 times. The next read sees 1, completed. That answer must win over the time-out although
    // the limit has been reached, so there is no error and no Cancel.
    world.script().query.statuses = QList<std::int32_t>(41, 0) << 1;
    const StoreUpdateCheckResult result = core::store::check_store_package_updates(0.0, clock);
    EXPECT_EQ(result.error, QString());
    EXPECT_EQ(world.winrt->count(QStringLiteral("AsyncInfo(QueryOperation).Cancel")), 0);
}

TEST_F(StoreQuery, AStopFromTheOwnerCancelsTheQuery)
{
    m_world.script().query.statuses = {0};
    // The stop arrives in the third pause, while the query is still running. The text is the same
    // as when the Store itself reports a cancel (status 2, in the table below), but here the check
    // has to send Cancel itself.
    m_clock.stop_at_sleep(3);
    EXPECT_EQ(check().error, QStringLiteral("Store update check was canceled."));
    EXPECT_EQ(m_world.winrt->count(QStringLiteral("AsyncInfo(QueryOperation).Cancel")), 1);
    EXPECT_TRUE(m_world.all_given_back());
}

struct FailureRow
{
    const char *name;
    // A plain function pointer: the generic lambdas in the rows convert to it only because they
    // capture nothing.
    void (*script)(platform::native::StandInWinRtScript &);
    QString error;
    QStringList releases;
    // 1 for a check that got past RoInitialize. The refused initialisation sets 0, because a
    // failed RoInitialize must not be balanced.
    int uninitialize = 1;
};

// Each way the Store can refuse, with the code in its eight-digit form and
// what was held given back (the list, then the operation, then the context).
TEST_F(StoreQuery, EachRefusalHasItsTextAndGivesBackWhatWasHeld)
{
    const QString op = QStringLiteral("Release(QueryOperation)");
    const QString ctx = QStringLiteral("Release(StoreContext)");
    // Negative codes are shown as unsigned 32-bit values: 4294967296 - 2147012867 = 2147954429,
    // which is 0x80072EFD. In "query_null" the call itself succeeds but hands back no operation;
    // that is still a refusal, so the text carries the success code 0x00000000 and only the
    // context is left to release.
    const std::vector<FailureRow> rows{
        {"init_refused", [](auto &s) { s.ro_initialize = platform::native::kE_FAIL; },
         QStringLiteral("Failed to initialize Windows Runtime."), {}, 0},
        {"query_failed", [](auto &s) { s.query_start = -2147467259; },
         QStringLiteral("Microsoft Store update check failed (0x80004005)."), {ctx}},
        {"query_null", [](auto &s) { s.query_null = true; },
         QStringLiteral("Microsoft Store update check failed (0x00000000)."), {ctx}},
        {"canceled", [](auto &s) { s.query.statuses = {0, 2}; }, QStringLiteral("Store update check was canceled."),
         {op, ctx}},
        {"error", [](auto &s) { s.query.statuses = {3}; s.query.error_code = -2147012867; },
         QStringLiteral("Microsoft Store update check returned 0x80072EFD."),
         {op, ctx}},
        {"results_failed", [](auto &s) { s.query.results = platform::native::kE_FAIL; },
         QStringLiteral("Could not read Store update list (0x80004005)."),
         {op, ctx}},
        {"size_failed", [](auto &s) { s.size_read = platform::native::kE_FAIL; },
         QStringLiteral("IVectorView::get_Size failed: 0x80004005"),
         {QStringLiteral("Release(UpdateList)"), op, ctx}},
    };
    for (const FailureRow &row : rows) {
        SCOPED_TRACE(row.name);
        test::StoreUpdateWorld world;
        test::SteppedStoreClock clock;
        // The script has to be in place before the check starts, as RoInitialize is already one of
        // the scripted answers.
        row.script(world.script());
        const StoreUpdateCheckResult result = core::store::check_store_package_updates(15.0, clock);
        EXPECT_EQ(result.error, row.error);
        EXPECT_FALSE(result.update_available);
        EXPECT_EQ(result.package_count, 0);
        EXPECT_EQ(world.held_releases(), row.releases);
        EXPECT_EQ(world.winrt->count(QStringLiteral("RoUninitialize")), row.uninitialize);
        EXPECT_TRUE(world.all_given_back());
    }
}

TEST_F(StoreQuery, AnEmptyListIsASuccessWithNothingToInstall)
{
    const StoreUpdateCheckResult result = check();
    // Comparing with a default result checks the fields together: no error, no update, a count of
    // 0 and no packages. This fixture leaves the world's entry list empty, which is what makes the
    // list empty here.
    EXPECT_EQ(result, StoreUpdateCheckResult{});
    EXPECT_TRUE(m_world.all_given_back());
}

// Versions are not compared: the first one listed that has a number wins.
TEST_F(StoreQuery, TheFirstListedVersionWinsAndOneMandatoryEntryMakesItMandatory)
{
    // A has no number but still counts as a package, giving 3. B supplies the version although C's
    // is higher, and C alone supplies the mandatory flag.
    m_world.script().entries = {entry_with(QStringLiteral("A"), {}), entry_with(QStringLiteral("B"), {2, 0, 0, 0}),
                                entry_with(QStringLiteral("C"), {3, 0, 0, 0}, true)};
    const StoreUpdateCheckResult result = check();
    EXPECT_EQ(result.error, QString());
    EXPECT_TRUE(result.update_available);
    EXPECT_TRUE(result.mandatory);
    EXPECT_EQ(result.package_count, 3);
    EXPECT_EQ(result.latest_version, QStringLiteral("2.0.0.0"));
    const QList<core::StoreUpdatePackageInfo> expected{
        {QStringLiteral("A"), QString(), false},
        {QStringLiteral("B"), QStringLiteral("2.0.0.0"), false},
        {QStringLiteral("C"), QStringLiteral("3.0.0.0"), true},
    };
    EXPECT_EQ(result.packages, expected);
    // An entry costs three pointers, given back innermost first: id, package, entry.
    EXPECT_EQ(m_world.held_releases().mid(0, 3),
              (QStringList{QStringLiteral("Release(PackageId0)"), QStringLiteral("Release(Package0)"),
                           QStringLiteral("Release(UpdateEntry0)")}));
    // Three entries with three releases each fill positions 0 to 8, so the list, the operation and
    // the context start at 9.
    EXPECT_EQ(m_world.held_releases().mid(9),
              (QStringList{QStringLiteral("Release(UpdateList)"), QStringLiteral("Release(QueryOperation)"),
                           QStringLiteral("Release(StoreContext)")}));
    EXPECT_TRUE(m_world.all_given_back());
}

struct EntryRow
{
    const char *name;
    void (*script)(StandInUpdateEntry &);
    std::optional<core::StoreUpdatePackageInfo> recorded; // nothing: left out
    // Number of log lines expected. A failing code is passed over silently; only an exception in
    // the middle of an entry writes one.
    int partial_lines;
};

// An entry keeps what could be read of it; only one that cannot be fetched
// is left out, so the count is of the records read.
TEST_F(StoreQuery, EntriesKeepWhatCouldBeRead)
{
    const QString name = QStringLiteral("Kestrune");
    const QString v = QStringLiteral("1.2.3.4");
    // A failed read blanks its own field and reading goes on: "name_failed" still has version
    // 1.2.3.4. An exception ends the entry's metadata: "name_raises" loses the version too, though
    // it was readable, and keeps the mandatory flag. An unreadable flag counts as false, and
    // without a package or an id there is neither name nor version.
    const std::vector<EntryRow> rows{
        {"whole", [](auto &) {}, core::StoreUpdatePackageInfo(name, v, true), 0},
        {"get_at_failed", [](auto &e) { e.get_at = platform::native::kE_FAIL; }, std::nullopt, 0},
        {"entry_null", [](auto &e) { e.entry_null = true; }, std::nullopt, 0},
        {"mandatory_failed", [](auto &e) { e.mandatory_read = platform::native::kE_FAIL; },
         core::StoreUpdatePackageInfo(name, v, false), 0},
        {"package_failed", [](auto &e) { e.package_read = platform::native::kE_FAIL; },
         core::StoreUpdatePackageInfo(QString(), QString(), true), 0},
        {"id_null", [](auto &e) { e.id_null = true; }, core::StoreUpdatePackageInfo(QString(), QString(), true), 0},
        {"name_failed", [](auto &e) { e.name_read = platform::native::kE_FAIL; },
         core::StoreUpdatePackageInfo(QString(), v, true), 0},
        {"name_raises", [](auto &e) { e.name_raises = true; }, core::StoreUpdatePackageInfo(QString(), QString(), true),
         1},
        {"version_failed", [](auto &e) { e.version_read = platform::native::kE_FAIL; },
         core::StoreUpdatePackageInfo(name, QString(), true), 0},
        {"version_zero", [](auto &e) { e.version = {}; }, core::StoreUpdatePackageInfo(name, QString(), true), 0},
    };
    for (const EntryRow &row : rows) {
        SCOPED_TRACE(row.name);
        test::StoreUpdateWorld world;
        test::SteppedStoreClock clock;
        const test::CategoryLog log(kCategory);
        // Starts whole and mandatory, so that a lost flag shows up as false instead of matching by
        // chance.
        StandInUpdateEntry entry = entry_with(name, {1, 2, 3, 4}, true);
        row.script(entry);
        // The second entry shows that trouble with the first does not stop the loop over the list.
        world.script().entries = {entry, entry_with(QStringLiteral("Other"), {9, 0, 0, 0})};
        const StoreUpdateCheckResult result = core::store::check_store_package_updates(15.0, clock);
        EXPECT_EQ(result.error, QString());
        QList<core::StoreUpdatePackageInfo> expected;
        if (row.recorded)
            expected.append(*row.recorded);
        expected.append(core::StoreUpdatePackageInfo(QStringLiteral("Other"), QStringLiteral("9.0.0.0"), false));
        EXPECT_EQ(result.packages, expected);
        // With "get_at_failed" the list holds two entries but the count is 1.
        EXPECT_EQ(result.package_count, expected.size());
        EXPECT_EQ(log.captured().size(), row.partial_lines);
        if (row.partial_lines) {
            EXPECT_TRUE(log.captured().at(0).startsWith(QStringLiteral("StorePackageUpdate metadata read partial error: ")));
        }
        EXPECT_TRUE(world.all_given_back());
    }
}

struct BalanceRow
{
    HResult answer;
    int uninitialize;
};

TEST_F(StoreQuery, TheThreadIsUninitialisedOnceExactlyWhenThisCheckInitialisedIt)
{
    // 0 and 1 (already initialised) both add to the thread's initialisation count, so each needs
    // its RoUninitialize. -2147417850 is 0x80010106, a thread already set up in another mode:
    // nothing was added, so nothing is taken off, and the check still goes ahead.
    for (const BalanceRow row : {BalanceRow{0, 1}, BalanceRow{1, 1}, BalanceRow{-2147417850, 0}}) {
        // Run for a good and a failed query, so that both ways out of the check are balanced.
        for (const bool succeeds : {true, false}) {
            SCOPED_TRACE(row.answer);
            test::StoreUpdateWorld world;
            test::SteppedStoreClock clock;
            world.script().ro_initialize = row.answer;
            if (!succeeds)
                world.script().query.statuses = {3};
            const StoreUpdateCheckResult result = core::store::check_store_package_updates(15.0, clock);
            EXPECT_EQ(result.error.isEmpty(), succeeds);
            // 1 asks for the multithreaded mode; the download session asks for 0 on the UI thread.
            EXPECT_EQ(world.calls().first(), QStringLiteral("RoInitialize(1)"));
            EXPECT_EQ(world.winrt->count(QStringLiteral("RoUninitialize")), row.uninitialize);
        }
    }
}

// The dock's check goes through the same path.
TEST_F(StoreQuery, TheProgramsStoreCheckRunsThisQuery)
{
    m_world.script().entries = {entry_with(QStringLiteral("K"), {2, 1, 0, 0})};
    // Sets no checker of the test's own. The count of 1 at the end proves that the call reached
    // the Store query.
    core::set_update_checker(nullptr);
    const core::CheckStop stop;
    const StoreUpdateCheckResult result = core::check_store_package_updates(12.0, stop);
    EXPECT_TRUE(result.update_available);
    EXPECT_EQ(result.latest_version, QStringLiteral("2.1.0.0"));
    EXPECT_EQ(m_world.winrt->count(QStringLiteral("StoreContext.GetAppAndOptionalStorePackageUpdatesAsync")), 1);
}

} // namespace KESTRUNE_TEST_FILE
