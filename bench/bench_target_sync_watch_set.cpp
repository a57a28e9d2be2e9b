// Target sync's synchronisation of its watch set with 10 000 real files in
// 2 000 real folders: the first one, which adds 2 000 inotify watches, and
// an unchanged one, which runs after every canvas reload and fence change
// and must add and remove nothing. The canvas's own re-sync reads the
// targets from a real database; BM_SyncFromEngine is all of it on the
// calling thread, BM_RequestSyncLongestCallerHold what request_sync leaves on
// the calling (GUI) thread while the service's pool does the rest.

#include "core/sync/target_sync.h"

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QFileInfo>

#include <algorithm>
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

// The tree's files as desktop items of one workspace in a real database.
struct TrackedTree
{
    TrackedTree()
    {
        db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
        engine = std::make_unique<core::VirtualEngine>(db);
        const qint64 workspace = *engine->create_workspace(QStringLiteral("Desk")).id;
        QList<QVariantList> rows;
        for (const core::WatchableTarget &entry : tree().entries)
            rows.append({workspace, QStringLiteral("FILE"), QFileInfo(entry.target_path).fileName(),
                         entry.target_path});
        db->transaction([&](core::Connection &conn) {
            conn.execute_many(QStringLiteral("INSERT INTO workspace_desktop_items "
                                             "(workspace_id, item_type, name, target_path) VALUES (?, ?, ?, ?)"),
                              rows);
        });
    }

    QTemporaryDir dir;
    std::shared_ptr<core::DatabaseManager> db;
    std::unique_ptr<core::VirtualEngine> engine;
};

void BM_SyncFromEngine(benchmark::State &state)
{
    TrackedTree tracked;
    core::TargetSyncService sync(tracked.engine.get());
    sync.sync_watched_paths();
    if (!all_watched(sync, state))
        return;
    for (auto _ : state)
        sync.sync_watched_paths();
    state.counters["targets"] = double(tree().entries.size());
}
BENCHMARK(BM_SyncFromEngine)->Unit(benchmark::kMillisecond);

// Manual time: the longest the calling thread is held at a time (the
// request, or one pass of its event loop with the queued notice of the
// end); the whole sync, up to that notice, is the counter.
void BM_RequestSyncLongestCallerHold(benchmark::State &state)
{
    TrackedTree tracked;
    core::TargetSyncService sync(tracked.engine.get());
    sync.sync_watched_paths();
    if (!all_watched(sync, state))
        return;
    bool done = false;
    double caller = 0;
    QObject::connect(&sync, &core::TargetSyncService::watched_paths_synced, &sync, [&] { done = true; });
    double whole = 0;
    for (auto _ : state) {
        done = false;
        QElapsedTimer timer;
        timer.start();
        QElapsedTimer held;
        held.start();
        sync.request_sync();
        caller = held.nsecsElapsed() / 1e9;
        while (!done) {
            held.restart();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            caller = std::max(caller, held.nsecsElapsed() / 1e9);
            if (!done)
                QThread::usleep(100);
        }
        whole += timer.nsecsElapsed() / 1e6;
        state.SetIterationTime(caller);
    }
    state.counters["sync_ms"] = benchmark::Counter(whole, benchmark::Counter::kAvgIterations);
    state.counters["targets"] = double(tree().entries.size());
}
BENCHMARK(BM_RequestSyncLongestCallerHold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
