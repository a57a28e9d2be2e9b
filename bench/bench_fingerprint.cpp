// Fingerprint costs on the paths that run on the GUI thread: taking the
// fingerprint of a large folder (a drop, a relink prompt) and scoring one
// fresh fingerprint against every missing item (a watcher event).

#include "core/engine/fingerprint.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <string>
#include <vector>

using kestrune::core::compute_dna;
using kestrune::core::DnaRecord;
using kestrune::core::score_dna;

namespace {

// A folder of `count` small files and a few sub-folders, made once per run.
QString largeFolder(int count)
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = QString::fromLocal8Bit(std::getenv("KESTRUNE_TEST_SANDBOX")) + QStringLiteral("/large-%1").arg(count);
    QDir().mkpath(path);
    for (int i = 0; i < count; ++i) {
        const QString name = path + QStringLiteral("/Entry_%1.dat").arg(i, 5, 10, QLatin1Char('0'));
        if (i % 100 == 0) {
            QDir().mkpath(name);
            continue;
        }
        QFile file(name);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(i % 64, 'x'));
    }
    return path;
}

void BM_ComputeDnaLargeFolder(benchmark::State &state)
{
    const QString path = largeFolder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto dna = compute_dna(path);
        benchmark::DoNotOptimize(dna);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ComputeDnaLargeFolder)->Arg(10000)->Unit(benchmark::kMillisecond);

DnaRecord folderRecord(int seed)
{
    DnaRecord record = DnaRecord::object();
    record["kind"] = "folder";
    record["name"] = "Folder " + std::to_string(seed % 700);
    record["child_count"] = 40 + seed % 20;
    DnaRecord children = DnaRecord::array();
    for (int i = 0; i < 50; ++i)
        children.push_back("item_" + std::to_string((seed * 7 + i) % 400) + ".txt|" + std::to_string(i * 13));
    record["children"] = std::move(children);
    record["children_hash"] = std::to_string(seed);
    return record;
}

DnaRecord fileRecord(int seed)
{
    DnaRecord record = DnaRecord::object();
    record["kind"] = "file";
    record["name"] = "file_" + std::to_string(seed) + ".pdf";
    record["size"] = 1000 + seed;
    record["mtime"] = 1700000000.25 + seed;
    return record;
}

// One candidate against 5 000 stored records, half folders and half files,
// keeping the first best score as the callers do.
void BM_ScoreDnaAgainstStored(benchmark::State &state)
{
    std::vector<DnaRecord> stored;
    for (int i = 0; i < 5000; ++i)
        stored.push_back(i % 2 ? fileRecord(i) : folderRecord(i));
    const DnaRecord candidate = folderRecord(1234);
    for (auto _ : state) {
        int best = -1;
        size_t bestIndex = 0;
        for (size_t i = 0; i < stored.size(); ++i) {
            const int score = score_dna(stored[i], candidate);
            if (score > best) {
                best = score;
                bestIndex = i;
            }
        }
        benchmark::DoNotOptimize(bestIndex);
    }
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_ScoreDnaAgainstStored)->Unit(benchmark::kMillisecond);

} // namespace
