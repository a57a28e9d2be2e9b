#include "base/config.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QVariantList>

#include <memory>

using kestrune::core::Connection;
using kestrune::core::DatabaseManager;
using kestrune::core::VirtualEngine;

namespace {

constexpr int kDesktopItems = 20000;
constexpr int kLinkedEntries = 5000;
constexpr int kFolders = 50;

// Where the targets live: nine in ten exist, as on a real desk, so the
// stat of each target is the stat of a present file and not only the cheap
// answer for a missing one; every tenth is gone.
const QString &targetRoot()
{
    static const QString root = QString::fromLocal8Bit(qgetenv("KESTRUNE_TEST_SANDBOX")) + QStringLiteral("/tracked");
    return root;
}

QString desktopTarget(int i)
{
    return targetRoot() + QStringLiteral("/desktop/%1/file-%2.txt").arg(i % 97).arg(i);
}

QString linkedTarget(int e)
{
    return targetRoot() + QStringLiteral("/linked/entry-%1.pdf").arg(e);
}

void makeTargets()
{
    static const bool made = [] {
        QDir().mkpath(targetRoot() + QStringLiteral("/linked"));
        for (int f = 0; f < 97; ++f)
            QDir().mkpath(targetRoot() + QStringLiteral("/desktop/%1").arg(f));
        const auto touch = [](const QString &path) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
        };
        for (int i = 0; i < kDesktopItems; ++i) {
            if (i % 10 != 9)
                touch(desktopTarget(i));
        }
        for (int e = 0; e < kLinkedEntries; ++e) {
            if (e % 10 != 9)
                touch(linkedTarget(e));
        }
        return true;
    }();
    (void)made;
}

// 20 000 desktop items over 10 workspaces, plus 5 000 folder entries linked
// twice each into 50 folders: the size of a heavy user's start-up reconcile.
std::shared_ptr<DatabaseManager> trackedDatabase()
{
    makeTargets();
    auto db = std::make_shared<DatabaseManager>(kestrune::config::get_default_db_path());
    db->transaction([](Connection &conn) {
        conn.execute(QStringLiteral("DELETE FROM workspaces"));
        conn.execute(QStringLiteral("DELETE FROM indexed_files"));
        QList<QVariantList> workspaces;
        for (int w = 0; w < 10; ++w)
            workspaces.append({QStringLiteral("Workspace %1").arg(w), QStringLiteral("uuid-%1").arg(w)});
        conn.execute_many(QStringLiteral("INSERT INTO workspaces (name, uuid) VALUES (?, ?)"), workspaces);
        const qint64 firstWs = conn.query_one(QStringLiteral("SELECT MIN(id) FROM workspaces"))->at(0).toLongLong();

        QList<QVariantList> items;
        for (int i = 0; i < kDesktopItems; ++i)
            items.append({firstWs + i % 10, QStringLiteral("Item %1").arg(i), desktopTarget(i),
                          QStringLiteral(R"({"name":"file-%1.txt","size":%1})").arg(i)});
        conn.execute_many(QStringLiteral("INSERT INTO workspace_desktop_items (workspace_id, item_type, name, "
                                         "target_path, dna) VALUES (?, 'FILE', ?, ?, ?)"),
                          items);

        QList<QVariantList> folders;
        for (int f = 0; f < kFolders; ++f)
            folders.append({firstWs + f % 10, QStringLiteral("Folder %1").arg(f)});
        conn.execute_many(QStringLiteral("INSERT INTO virtual_folders (workspace_id, name) VALUES (?, ?)"), folders);
        const qint64 firstFolder =
            conn.query_one(QStringLiteral("SELECT MIN(id) FROM virtual_folders"))->at(0).toLongLong();

        QList<QVariantList> entries;
        for (int e = 0; e < kLinkedEntries; ++e)
            entries.append({linkedTarget(e), QStringLiteral("entry-%1.pdf").arg(e)});
        conn.execute_many(QStringLiteral("INSERT INTO indexed_files (original_path, filename, extension, size_bytes, "
                                         "mtime, ctime) VALUES (?, ?, 'pdf', 1000, 0, 0)"),
                          entries);
        const qint64 firstEntry = conn.query_one(QStringLiteral("SELECT MIN(id) FROM indexed_files"))->at(0).toLongLong();

        QList<QVariantList> links;
        for (int e = 0; e < kLinkedEntries; ++e) {
            links.append({firstFolder + e % kFolders, firstEntry + e});
            links.append({firstFolder + (e + 7) % kFolders, firstEntry + e});
        }
        conn.execute_many(QStringLiteral("INSERT INTO virtual_folder_items (virtual_folder_id, file_id) VALUES (?, ?)"),
                          links);
    });
    return db;
}

// Target sync's start-up reconcile and every unpaired deletion read this.
void BM_GetAllTrackedItems20k(benchmark::State &state)
{
    const VirtualEngine engine(trackedDatabase());
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.get_all_tracked_items());
    state.SetItemsProcessed(state.iterations() * (kDesktopItems + kLinkedEntries));
}
BENCHMARK(BM_GetAllTrackedItems20k)->Iterations(20)->Unit(benchmark::kMillisecond);

// Watcher synchronisation without a given list: the query, the exclusions
// and one stat per distinct target.
void BM_GetWatchableLocalTargets20k(benchmark::State &state)
{
    const VirtualEngine engine(trackedDatabase());
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.get_watchable_local_targets());
    state.SetItemsProcessed(state.iterations() * (kDesktopItems + kLinkedEntries));
}
BENCHMARK(BM_GetWatchableLocalTargets20k)->Iterations(10)->Unit(benchmark::kMillisecond);

// Each drop and each file created in a watched folder asks for the relink
// candidates: every item here carries a fingerprint, one in ten is missing.
void BM_GetMissingItemsWithDna20k(benchmark::State &state)
{
    const VirtualEngine engine(trackedDatabase());
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.get_missing_items_with_dna());
    state.SetItemsProcessed(state.iterations() * kDesktopItems);
}
BENCHMARK(BM_GetMissingItemsWithDna20k)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
