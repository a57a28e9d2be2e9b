/*
 * Times linking, listing and reordering at 10 000 entries in one virtual folder. The two link
 * benchmarks change what they measure, so each iteration gets a new database and an empty folder,
 * made while the clock is stopped. The listing and reordering benchmarks share one full folder,
 * built on first use and kept until the process ends. Reordering changes that shared folder's
 * order but is registered after the listing.
 */
#include "base/config.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <memory>

using kestrune::core::Connection;
using kestrune::core::DatabaseManager;
using kestrune::core::VirtualEngine;

namespace {

// Sets both the amount of work and the item counts reported. The reorder benchmark also uses it as
// the id of the last row inserted, so the two must stay in step.
constexpr int kTargets = 10000;

// A fresh database and one empty folder in its first workspace. The name
// gets a number of its own per call: a repetition must not reopen the file
// an earlier one filled, where every link would already be there.
std::pair<std::shared_ptr<DatabaseManager>, qint64> databaseWithFolder(const QString &name)
{
    static int made = 0;
    auto db = std::make_shared<DatabaseManager>(kestrune::config::get_app_data_dir()
                                                + QStringLiteral("/%1-%2").arg(++made).arg(name));
    const VirtualEngine engine(db);
    // Relies on a new database already holding a workspace: first() must not be called on an empty
    // list, nor an empty id dereferenced.
    const qint64 workspace = *engine.list_workspaces().first().id;
    // The engine ends with this function, but the returned pointer keeps the database alive for
    // the caller's own engine.
    return {db, *engine.create_virtual_folder(workspace, QStringLiteral("Bench")).id};
}

QStringList makeFiles(int count)
{
    const QString dir = kestrune::config::get_app_data_dir() + QStringLiteral("/bench_targets");
    QDir().mkpath(dir);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = dir + QStringLiteral("/file_%1.txt").arg(i);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
        // The path is added even when the file could not be opened, so the list has exactly
        // `count` entries and the reported item count fits the number of link calls.
        paths.append(path);
    }
    return paths;
}

// A drop of many files onto a fence links them one call each.
void BM_LinkLocalFiles10k(benchmark::State &state)
{
    const QStringList paths = makeFiles(kTargets);
    for (auto _ : state) {
        // Making the database and its folder is set-up and stays out of the time; only the link
        // calls below count.
        state.PauseTiming();
        const auto [db, folder] = databaseWithFolder(QStringLiteral("files.db"));
        const VirtualEngine engine(db);
        state.ResumeTiming();
        for (const QString &path : paths)
            benchmark::DoNotOptimize(engine.link_path_to_virtual_folder(folder, path));
    }
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_LinkLocalFiles10k)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LinkWebAddresses10k(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const auto [db, folder] = databaseWithFolder(QStringLiteral("urls.db"));
        const VirtualEngine engine(db);
        state.ResumeTiming();
        // Each address differs by its number, so every call links a new one instead of meeting an
        // existing link.
        for (int i = 0; i < kTargets; ++i)
            benchmark::DoNotOptimize(
                engine.link_url_to_virtual_folder(folder, QStringLiteral("https://example.com/page/%1").arg(i)));
    }
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_LinkWebAddresses10k)->Iterations(1)->Unit(benchmark::kMillisecond);

// A folder of 10 000 entries, filled through the engine once.
struct FullFolder
{
    std::shared_ptr<DatabaseManager> db;
    qint64 folder = 0;
};

const FullFolder &fullFolder()
{
    // A static local is initialised once, so whichever benchmark asks first pays for the filling,
    // before its timed loop begins.
    static const FullFolder full = [] {
        auto [db, folder] = databaseWithFolder(QStringLiteral("full.db"));
        // `folder` is a structured binding, which C++17 lambdas can't capture directly, hence the
        // copy under the same name. One transaction covers all 20 000 inserts, sparing a commit
        // for each.
        db->transaction([&, folder = folder](Connection &conn) {
            for (int i = 0; i < kTargets; ++i) {
                conn.execute(QStringLiteral("INSERT INTO indexed_files (original_path, filename, extension, "
                                            "size_bytes, mtime, ctime) VALUES (?, ?, 'txt', 1, 0, 0)"),
                             {QStringLiteral("/bench/%1").arg(i), QStringLiteral("name %1").arg(i)});
                // last_insert_rowid() must be read before another insert: here it still gives the
                // id of the indexed_files row just added. manual_order runs from 0 to 9999 in
                // insertion order.
                conn.execute(QStringLiteral("INSERT INTO virtual_folder_items (virtual_folder_id, file_id, "
                                            "manual_order) VALUES (?, ?, ?)"),
                             {folder, conn.last_insert_rowid(), i});
            }
        });
        return FullFolder{db, folder};
    }();
    return full;
}

// Every fence and folder window builds its tiles from this listing.
void BM_ListFolderOf10k(benchmark::State &state)
{
    const FullFolder &full = fullFolder();
    const VirtualEngine engine(full.db);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.get_files_in_virtual_folder(full.folder));
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_ListFolderOf10k)->Iterations(20)->Unit(benchmark::kMillisecond);

// A tile dragged to a new place renumbers the whole folder.
void BM_ReorderFolderOf10k(benchmark::State &state)
{
    const FullFolder &full = fullFolder();
    const VirtualEngine engine(full.db);
    // Ids in this fresh database run from 1 to 10 000, so this puts the last entry added ahead of
    // the first. Only the first iteration changes the order; later ones ask for the order already
    // in place.
    const QList<qint64> front{kTargets, 1};
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.reorder_virtual_folder_items(full.folder, front));
    // Counts the whole folder per call, not just the two ids passed in.
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_ReorderFolderOf10k)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
