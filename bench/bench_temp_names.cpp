// The temporary-name test target sync runs for every creation it is told
// of: a mixed set of bare names and full paths, a quarter of them
// temporary, judged a million at a time.

#include "core/sync/watcher.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

using namespace kestrune;

namespace {

QStringList mixed_names(int count)
{
    const QStringList kinds{
        QStringLiteral("Report %1.docx"),
        QStringLiteral("/home/user/Documents/Project %1/notes.txt"),
        QStringLiteral("~$Budget %1.xlsx"),
        QStringLiteral("/home/user/Downloads/setup-%1.dmg.crdownload"),
        QStringLiteral("IMG_%1.JPG"),
        QStringLiteral("/home/user/.config/app/library-%1.db-journal"),
        QStringLiteral("/home/user/Pictures/holiday %1/Thumbs.db"),
        QStringLiteral("/home/user/Music/Album %1/track 01 - a rather long title of a song.flac"),
    };
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names << kinds.at(i % kinds.size()).arg(i);
    return names;
}

void BM_TransientOrTempFile(benchmark::State &state)
{
    const QStringList names = mixed_names(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int transient = 0;
        for (const QString &name : names)
            transient += core::is_transient_or_temp_file(name) ? 1 : 0;
        benchmark::DoNotOptimize(transient);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ns_per_name"] = benchmark::Counter(
        static_cast<double>(state.iterations() * state.range(0)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_TransientOrTempFile)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace
