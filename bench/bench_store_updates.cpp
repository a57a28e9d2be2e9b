// The Store path's costs against the Windows Runtime stand-in: one poll of
// a running download session (the GUI thread pays it every 150 ms), and a
// whole update check that reads a list of 500 entries.

#include "core/update/store_update_query.h"
#include "core/update/store_update_session.h"
#include "support/worlds/store_update_world.h"

#include <benchmark/benchmark.h>

using namespace kestrune;

namespace {

constexpr std::intptr_t kWindow = 0x10;

void BM_StoreSessionPoll(benchmark::State &state)
{
    // The world is declared before the session, so it outlives it, and its script is filled in
    // before start is called.
    test::StoreUpdateWorld world;
    world.script().entries = {platform::native::StandInUpdateEntry{}};
    world.script().install.statuses = {0};
    core::store::StoreUpdateDownloadSession session;
    // The poll is reached only if start succeeded, and it has to report the installing phase. Both
    // happen before the loop, so the timed polls leave out the session's start.
    if (!session.start(kWindow).first || session.poll().phase != QStringLiteral("installing")) {
        state.SkipWithError("the session did not reach the install");
        return;
    }
    for (auto _ : state) {
        const core::store::StoreSessionPoll answer = session.poll();
        benchmark::DoNotOptimize(answer.phase.size());
    }
    session.cancel();
}
BENCHMARK(BM_StoreSessionPoll);

void BM_StoreCheckReadsUpdateList(benchmark::State &state)
{
    test::StoreUpdateWorld world;
    const auto entries = static_cast<int>(state.range(0));
    for (int i = 0; i < entries; ++i) {
        platform::native::StandInUpdateEntry entry;
        entry.name = QStringLiteral("Kestrune.Package%1").arg(i);
        // Entry 123 gets version 2.3.123.0. The third part is the index itself, so versions stay
        // distinct only up to 65536 entries, where the 16-bit cast wraps.
        entry.version = {2, static_cast<std::uint16_t>(i % 10), static_cast<std::uint16_t>(i), 0};
        entry.mandatory = i % 7 == 0;
        world.script().entries.append(entry);
    }
    for (auto _ : state) {
        // Each check gets a new clock, so none begins with time an earlier check has used up.
        test::SteppedStoreClock clock;
        const core::StoreUpdateCheckResult result = core::store::check_store_package_updates(15.0, clock);
        // A check that stopped early would look fast, so a count other than the scripted one ends
        // the benchmark with an error instead of a figure.
        if (result.package_count != entries) {
            state.SkipWithError("the list was not read whole");
            return;
        }
        benchmark::DoNotOptimize(result.latest_version.size());
    }
}
BENCHMARK(BM_StoreCheckReadsUpdateList)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
