// Target sync's synchronisation of its watch set with 10 000 real files in
// 2 000 real folders: the first one, which adds 2 000 inotify watches, and
// an unchanged one, which runs after every canvas reload and fence change
// and must add and remove nothing.

#include "core/target_sync.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

namespace {

constexpr int kFolders = 2000;
constexpr int kFilesPerFolder = 5;

// The files, made once for every benchmark of the run.
struct Tree
{
    Tree()
    {
        entries.reserve(kFolders * kFilesPerFolder);
        for (int folder = 0; folder < kFolders; ++folder) {
            const QString path = dir.filePath(QStringLiteral("folder-%1").arg(folder));
            QDir().mkpath(path);
            for (int file = 0; file < kFilesPerFolder; ++file) {
                const QString name = path + QStringLiteral("/file-%1.txt").arg(file);
                QFile out(name);
                if (out.open(QIODevice::WriteOnly))
                    out.write("x");
                entries.append(core::WatchableTarget{.item_type = QStringLiteral("FILE"), .target_path = name,
                                                     .size_bytes = 0});
            }
        }
    }

    QTemporaryDir dir;
    QList<core::WatchableTarget> entries;
};

const Tree &tree()
{
    static const Tree made;
    return made;
}

bool all_watched(const core::TargetSyncService &sync, benchmark::State &state)
{
    if (sync.watched_directories().size() == kFolders)
        return true;
    state.SkipWithError("not every folder was watched (inotify watch limit?)");
    return false;
}

void BM_SyncFirstRun(benchmark::State &state)
{
    const Tree &files = tree();
    for (auto _ : state) {
        state.PauseTiming();
        auto sync = std::make_unique<core::TargetSyncService>(nullptr);
        state.ResumeTiming();
        sync->sync_watched_paths(files.entries);
        state.PauseTiming();
        const bool ok = all_watched(*sync, state);
        sync.reset(); // stops and joins the observer, closing its watches
        state.ResumeTiming();
        if (!ok)
            break;
    }
    state.counters["watches"] = kFolders;
}
BENCHMARK(BM_SyncFirstRun)->Unit(benchmark::kMillisecond);

void BM_SyncUnchanged(benchmark::State &state)
{
    const Tree &files = tree();
    core::TargetSyncService sync(nullptr);
    sync.sync_watched_paths(files.entries);
    if (!all_watched(sync, state))
        return;
    for (auto _ : state)
        sync.sync_watched_paths(files.entries);
    state.counters["targets"] = double(files.entries.size());
}
BENCHMARK(BM_SyncUnchanged)->Unit(benchmark::kMillisecond);

} // namespace
