// A seeded sweep of Store answers through the check and the download
// session: whatever the stand-in answers, every interface handed out is
// given back exactly once, every string deleted once, and the thread is
// uninitialised exactly as often as the code's own RoInitialize calls
// obliged it to.

#include "core/update/store_update_query.h"
#include "core/update/store_update_session.h"
#include "support/worlds/store_update_world.h"

#include <gtest/gtest.h>

#include <random>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::native::HResult;
using platform::native::StandInAsyncScript;
using platform::native::StandInUpdateEntry;
using platform::native::StandInWinRtScript;

// Every draw comes from one generator, so the script of a run depends on all draws made before it.
// Adding, removing or reordering a draw changes the rest of the sweep. The standard fixes the
// output of mt19937 but not that of uniform_int_distribution, so another standard library may
// build other scripts from the same seed.
class Answers
{
public:
    explicit Answers(std::uint32_t seed)
        : m_random(seed)
    {
    }

    bool one_in(int n) { return std::uniform_int_distribution<int>(1, n)(m_random) == 1; }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    // Mostly success; now and then a failure or S_FALSE.
    HResult code()
    {
        // The repeats are the weights: of ten equally likely entries six are 0, one is the
        // non-zero success 1 and three are negative, which makes them failures. code() draws an
        // index from 0 to 9, so the bounds there must change together with the length of this
        // table.
        static constexpr HResult kCodes[] = {0, 0, 0, 0, 0, 0, 1, -2147467259, -2147024891, -2147417850};
        return kCodes[between(0, 9)];
    }
    void async(StandInAsyncScript &script)
    {
        script.statuses.clear();
        const int reads = between(1, 4);
        // One read in six, on average, takes any value from -1 to 5, so an odd status can turn up
        // at any place. Otherwise all reads but the last give 0 and the last gives 1 to 3: with
        // reads = 3 the usual list is 0, 0 and then one of 1, 2 or 3.
        for (int i = 0; i < reads; ++i)
            script.statuses.append(between(0, 5) == 0 ? between(-1, 5) : (i + 1 < reads ? 0 : between(1, 3)));
        // code() can itself answer 0 or 1, so a one_in(8) field ends up as a failure in only 1/8 *
        // 3/10 of the cases, about 4 percent. Rates this low let many runs get past the early
        // steps and reach the later ones.
        script.status_read = one_in(8) ? code() : 0;
        script.error_code = between(-5, 5);
        script.error_code_read = one_in(6) ? code() : 0;
        script.info_query = one_in(12) ? -2147467259 : 0;
        script.cancel = one_in(3) ? code() : 0;
        script.results = one_in(6) ? code() : 0;
        script.results_null = one_in(10);
    }
    StandInUpdateEntry entry()
    {
        StandInUpdateEntry entry;
        entry.get_at = one_in(8) ? code() : 0;
        entry.entry_null = one_in(12);
        entry.mandatory_read = one_in(8) ? code() : 0;
        entry.mandatory = one_in(2);
        entry.package_read = one_in(8) ? code() : 0;
        entry.package_null = one_in(12);
        entry.id_read = one_in(8) ? code() : 0;
        entry.id_null = one_in(12);
        entry.name_read = one_in(8) ? code() : 0;
        // Ten names for up to four entries make repeated packages likely enough to turn up during
        // the sweep.
        entry.name = QStringLiteral("Package%1").arg(between(0, 9));
        entry.name_null = one_in(10);
        entry.name_raises = one_in(10);
        entry.version_read = one_in(8) ? code() : 0;
        entry.version = {static_cast<std::uint16_t>(between(0, 3)), 0, static_cast<std::uint16_t>(between(0, 2)), 0};
        return entry;
    }
    void script(StandInWinRtScript &script)
    {
        script.ro_initialize = one_in(4) ? code() : 0;
        script.create_string = one_in(12) ? code() : 0;
        script.string_null = one_in(20);
        script.activation = one_in(12) ? code() : 0;
        script.factory_null = one_in(20);
        script.get_default = one_in(12) ? code() : 0;
        script.context_null = one_in(20);
        script.with_window_query = one_in(12) ? code() : 0;
        script.with_window_null = one_in(20);
        script.initialize = one_in(12) ? code() : 0;
        script.query_start = one_in(10) ? code() : 0;
        script.query_null = one_in(20);
        async(script.query);
        script.size_read = one_in(8) ? code() : 0;
        script.entries.clear();
        // Zero entries is a wanted case: a successful answer that lists no update.
        const int entries = between(0, 4);
        for (int i = 0; i < entries; ++i)
            script.entries.append(entry());
        script.iterable_query = one_in(10) ? code() : 0;
        script.iterable_null = one_in(20);
        script.install_start = one_in(10) ? code() : 0;
        script.install_null = one_in(20);
        async(script.install);
        script.overall_state_read = one_in(8) ? code() : 0;
        script.overall_state = between(-1, 9);
        script.release_raises = one_in(10);
        script.delete_string_raises = one_in(10);
        script.raw_buffer_null = one_in(10);
    }

private:
    std::mt19937 m_random;
};

// The RoUninitialize calls the code owed: one per RoInitialize it made on
// a thread that answered S_OK or S_FALSE.
int owed_uninitialize(const test::StoreUpdateWorld &world, HResult answer)
{
    // The opening bracket is part of the prefix, so only calls of exactly this function are
    // counted.
    const int initialized = static_cast<int>(world.calls_starting(QStringLiteral("RoInitialize(")).size());
    // Two calls answered with 1 owe two RoUninitialize calls, because S_FALSE counts as an
    // initialisation too. After a failure nothing is owed, however often the call was made.
    return answer == 0 || answer == 1 ? initialized : 0;
}

TEST(StoreUpdateSweep, EveryAnswerLeavesNothingHeldAndTheRuntimeBalanced)
{
    // The seed is fixed, so the run number printed by SCOPED_TRACE identifies a failing case. To
    // get there again all earlier runs have to be replayed, because they share the generator.
    constexpr std::uint32_t kSeed = 20261219;
    constexpr int kRuns = 400;
    Answers answers(kSeed);
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        // The world is made anew for each run, and declared before the session so that it outlives
        // it.
        test::StoreUpdateWorld world;
        answers.script(world.script());
        const HResult init_answer = world.script().ro_initialize;
        if (answers.one_in(2)) {
            test::SteppedStoreClock clock;
            const core::StoreUpdateCheckResult result = core::store::check_store_package_updates(0.2, clock);
            // Both directions are checked: an error rules out an available update even when
            // packages were read, and packages without an error must be reported as one.
            EXPECT_EQ(result.update_available, result.error.isEmpty() && result.package_count > 0);
            EXPECT_EQ(result.package_count, result.packages.size());
        } else {
            core::store::StoreUpdateDownloadSession session;
            if (answers.one_in(4)) {
                // Started twice: the second start gives back the first run.
                (void)session.start(0x10);
                (void)session.poll();
            }
            if (session.start(0x10).first) {
                // A script holds one to four status reads and the loop makes one to six polls, so
                // cleanup() meets sessions that are finished as well as ones still under way, with
                // or without a cancel() before it.
                const int polls = answers.between(1, 6);
                for (int i = 0; i < polls; ++i) {
                    const core::store::StoreSessionPoll answer = session.poll();
                    // A result comes with the phase "done" and with no other phase.
                    EXPECT_EQ(answer.phase == QStringLiteral("done"), answer.result.has_value());
                    if (answer.phase == QStringLiteral("done"))
                        break;
                }
                if (answers.one_in(2))
                    session.cancel();
            }
            // Reached on every path, also when start() was refused, so cleanup() has to cope with
            // a session that never ran.
            session.cleanup();
            EXPECT_EQ(session.phase(), QStringLiteral("idle"));
        }
        // The session and the check result are out of scope by now, so whatever their destructors
        // give back is counted as well. Leaks and surplus releases have separate counters, so one
        // cannot hide the other.
        EXPECT_EQ(world.winrt->live_objects(), 0);
        EXPECT_EQ(world.winrt->over_releases(), 0);
        EXPECT_EQ(world.winrt->live_strings(), 0);
        EXPECT_EQ(world.winrt->double_deletes(), 0);
        EXPECT_EQ(world.winrt->count(QStringLiteral("RoUninitialize")), owed_uninitialize(world, init_answer));
    }
}

} // namespace KESTRUNE_TEST_FILE
