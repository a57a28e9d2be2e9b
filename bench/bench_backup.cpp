// Backups and workspace files at the sizes a heavy user reaches: writing
// 20 000 desktop items and 40 000 folder entries, analysing 5 000 incoming
// items against 5 000 local ones, restoring 10 000 items, and listing
// 1 000 saved backups.

#include "base/config.h"
#include "core/sharing/backup.h"
#include "core/sharing/backup_folder.h"
#include "core/storage/database.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <memory>

using kestrune::core::BackupManager;
using kestrune::core::Connection;
using kestrune::core::DatabaseManager;

namespace {

// Creates the directory on each call, which does no harm when it already exists, so a benchmark
// can ask for a path here without any set-up order. Files left in it stay for the next run, which
// is why callers remove or overwrite what they use.
QString bench_dir()
{
    const QString dir = QDir::tempPath() + QStringLiteral("/kestrune-bench-backup");
    QDir().mkpath(dir);
    return dir;
}

// A fresh database: 50 workspaces, `items` desktop items, 500 folders with
// `entries` entries among them.
std::shared_ptr<DatabaseManager> filled(const QString &name, int items, int entries)
{
    const QString path = bench_dir() + QLatin1Char('/') + name;
    // A database left by an earlier run would add its rows to these and change the sizes measured.
    // Removing a file that isn't there merely returns false.
    QFile::remove(path);
    auto db = std::make_shared<DatabaseManager>(path);
    db->transaction([&](Connection &conn) {
        // Clears any workspace the new database came with, so the 50 inserted next are the only
        // ones and MIN(id) below names the first of them.
        conn.execute(QStringLiteral("DELETE FROM workspaces"));
        for (int w = 0; w < 50; ++w)
            conn.execute(QStringLiteral("INSERT INTO workspaces (uuid, name, display_order) VALUES (?, ?, ?)"),
                         {QStringLiteral("bench-%1").arg(w), QStringLiteral("W%1").arg(w), w});
        // The ids are read back, not assumed to start at 1. The arithmetic on them needs the 50
        // ids to be consecutive: folder 73 goes to first + 23, the 24th workspace.
        const qint64 first = conn.query_one(QStringLiteral("SELECT MIN(id) FROM workspaces"))->at(0).toLongLong();
        for (int f = 0; f < 500; ++f)
            conn.execute(QStringLiteral("INSERT INTO virtual_folders (workspace_id, name) VALUES (?, ?)"),
                         {first + f % 50, QStringLiteral("F%1").arg(f)});
        const qint64 folder = conn.query_one(QStringLiteral("SELECT MIN(id) FROM virtual_folders"))->at(0).toLongLong();
        QList<QVariantList> rows;
        // Items go round the workspaces in turn, so 20 000 items give each of the 50 workspaces
        // 400. With `items` at 0 the list stays empty and the workspaces get no items.
        for (int i = 0; i < items; ++i)
            rows.append({first + i % 50, QStringLiteral("Item %1").arg(i), QStringLiteral("/home/u/f%1.txt").arg(i)});
        conn.execute_many(QStringLiteral("INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path)"
                                         " VALUES (?, 'FILE', ?, ?)"),
                          rows);
        QList<QVariantList> files;
        for (int i = 0; i < entries; ++i)
            files.append({QStringLiteral("/data/e%1.pdf").arg(i), QStringLiteral("e%1.pdf").arg(i)});
        conn.execute_many(QStringLiteral("INSERT INTO indexed_files (original_path, filename, extension, size_bytes, mtime,"
                                         " ctime) VALUES (?, ?, 'pdf', 0, 0, 0)"),
                          files);
        // Links every indexed file once, spreading the files by id over the 500 consecutive folder
        // ids: file 499 goes to folder + 499, file 500 back to folder + 0. With 40 000 entries
        // each folder holds 80.
        conn.execute(QStringLiteral("INSERT INTO virtual_folder_items (virtual_folder_id, file_id)"
                                    " SELECT ? + (id % 500), id FROM indexed_files"),
                     {folder});
    });
    return db;
}

void BM_ExportBackup(benchmark::State &state)
{
    const auto db = filled(QStringLiteral("export.db"), 20000, 40000);
    BackupManager manager(db);
    // The database is filled before the loop, so only the export is timed. Each iteration writes
    // to the same path, so the later ones find a file already there.
    for (auto _ : state)
        manager.export_backup_json(bench_dir() + QStringLiteral("/full.json"));
}
BENCHMARK(BM_ExportBackup)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportWorkspaces(benchmark::State &state)
{
    const auto db = filled(QStringLiteral("share.db"), 20000, 40000);
    BackupManager manager(db);
    for (auto _ : state)
        manager.export_workspaces_kestrune(bench_dir() + QStringLiteral("/all.kestrune"));
}
BENCHMARK(BM_ExportWorkspaces)->Unit(benchmark::kMillisecond)->Iterations(3);

// The worst case: every incoming item of an existing workspace is matched
// against 5 000 local items, through both passes for the unmatched.
void BM_AnalyseExisting(benchmark::State &state)
{
    // Starts with no desktop items, so the 5 000 added below to the first workspace are the only
    // local ones.
    const auto db = filled(QStringLiteral("analyse.db"), 0, 0);
    const qint64 ws = db->connection([](Connection &conn) {
        return conn.query_one(QStringLiteral("SELECT MIN(id) FROM workspaces"))->at(0).toLongLong();
    });
    db->transaction([&](Connection &conn) {
        QList<QVariantList> rows;
        for (int i = 0; i < 5000; ++i)
            rows.append({ws, QStringLiteral("Local %1").arg(i), QStringLiteral("/home/u/l%1.txt").arg(i)});
        conn.execute_many(QStringLiteral("INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path)"
                                         " VALUES (?, 'FILE', ?, ?)"),
                          rows);
    });
    // The workspace is tied to the local one by its uuid: "bench-0" is what filled() gives the
    // first workspace, the one `ws` names. The id 1 is the document's own, and the items refer to
    // it through workspace_id, so it need not equal `ws`.
    nlohmann::ordered_json document = {{"format", "kestrune_workspace"},
                                       {"workspaces", nlohmann::ordered_json::array({{{"id", 1}, {"uuid", "bench-0"}}})},
                                       {"desktop_items", nlohmann::ordered_json::array()}};
    // Doubling the index splits the items in half: 0 to 2499 give "Local 0" to "Local 4998", names
    // that exist locally, while 2500 onwards give "Local 5000" and up, which do not. The paths
    // have a capital L where the local ones have a small one, so no path is equal letter for
    // letter.
    for (int i = 0; i < 5000; ++i)
        document["desktop_items"].push_back({{"workspace_id", 1},
                                             {"name", QStringLiteral("Local %1").arg(i * 2).toStdString()},
                                             {"target_path", QStringLiteral("/home/u/L%1.txt").arg(i * 2).toStdString()}});
    BackupManager manager(db);
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.analyze_kestrune_document(document, QStringLiteral("bench")));
}
BENCHMARK(BM_AnalyseExisting)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Restore(benchmark::State &state)
{
    const auto source = filled(QStringLiteral("source.db"), 10000, 20000);
    // The backup is written once, ahead of the loop, and every iteration restores this same file.
    BackupManager(source).export_backup_json(bench_dir() + QStringLiteral("/restore.json"));
    for (auto _ : state) {
        // Each restore needs an empty target, so the old file is removed and a new database made
        // with the clock stopped. `target` is declared inside the loop so that the previous
        // iteration's pointer is gone before its file is removed.
        state.PauseTiming();
        const QString path = bench_dir() + QStringLiteral("/target.db");
        QFile::remove(path);
        auto target = std::make_shared<DatabaseManager>(path);
        state.ResumeTiming();
        BackupManager(target).import_backup_json(bench_dir() + QStringLiteral("/restore.json"));
    }
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ListBackups(benchmark::State &state)
{
    const QString folder = bench_dir() + QStringLiteral("/list");
    QDir().mkpath(folder);
    // Opening for writing is enough to create each file, and they stay empty. The names are fixed,
    // so a repeated run reuses the same 1 000 files and the folder doesn't grow.
    for (int i = 0; i < 1000; ++i) {
        QFile file(folder + QStringLiteral("/kestrune_backup_%1.json").arg(i));
        file.open(QIODevice::WriteOnly);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(kestrune::core::list_saved_backups(std::nullopt, folder));
}
// No iteration count is set here, so the library picks one itself, whereas the slower benchmarks
// above are held to three.
BENCHMARK(BM_ListBackups)->Unit(benchmark::kMillisecond);

} // namespace
