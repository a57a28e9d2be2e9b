// The longest time the GUI thread does not come back to its event loop
// while the user's data is written: a backup and a restore of 10 000 items
// from the backup manager, and the apply of a reviewed 5 000-item import
// from the dock (from the review's acceptance until the dock has been
// told). The counter `longest_stall_ms` is the worst gap between two turns
// of the loop over all runs; a frame is 16 ms.

#include "core/sharing/backup.h"
#include "core/storage/database.h"
#include "core/storage/sqlite.h"
#include "support/stall_meter.h"
#include "ui/desktop/dock/dock.h"
#include "ui/dialogs/sharing/backup_dialogs.h"
#include "ui/modal_runner.h"
#include "ui/styles/palette.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace kestrune;

namespace {

using bench::StallMeter;

QTemporaryDir &stall_dir()
{
    static QTemporaryDir dir;
    return dir;
}

// A database whose one workspace "Big" holds `items` desktop items.
std::shared_ptr<core::DatabaseManager> big_database(const QString &name, int items)
{
    auto db = std::make_shared<core::DatabaseManager>(stall_dir().filePath(name));
    db->transaction([&](core::Connection &conn) {
        conn.execute(QStringLiteral("DELETE FROM workspaces"));
        conn.execute(QStringLiteral("INSERT INTO workspaces (uuid, name, display_order, is_active) VALUES (?, 'Big', 0, 1)"),
                     {QStringLiteral("stall-%1").arg(name)});
        const qint64 ws = conn.last_insert_rowid();
        QList<QVariantList> rows;
        for (int i = 0; i < items; ++i)
            rows.append({ws, QStringLiteral("Item %1").arg(i), QStringLiteral("/home/u/s%1.txt").arg(i), i % 90 * 40});
        conn.execute_many(QStringLiteral("INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path,"
                                         " pos_x) VALUES (?, 'FILE', ?, ?, ?)"),
                          rows);
    });
    return db;
}

void report(benchmark::State &state, double longest)
{
    state.counters["longest_stall_ms"] = benchmark::Counter(longest, benchmark::Counter::kAvgThreads);
}

void BM_BackupManagerBackUpStall(benchmark::State &state)
{
    ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
    const auto db = big_database(QStringLiteral("backup.db"), int(state.range(0)));
    ui::dialogs::BackupManagerDialog dialog(db, nullptr, stall_dir().filePath(QStringLiteral("backups")));
    dialog.show();
    double longest = 0;
    for (auto _ : state) {
        dialog._on_create_backup();
        longest = std::max(longest, StallMeter().wait(&dialog, &ui::dialogs::BackupManagerDialog::action_finished));
    }
    report(state, longest);
}
BENCHMARK(BM_BackupManagerBackUpStall)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BackupManagerRestoreStall(benchmark::State &state)
{
    ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
    const auto db = big_database(QStringLiteral("restore.db"), int(state.range(0)));
    const QString file = stall_dir().filePath(QStringLiteral("restore.json"));
    core::BackupManager(db).export_backup_json(file);
    ui::dialogs::BackupManagerDialog dialog(db, nullptr, stall_dir().filePath(QStringLiteral("none")));
    dialog.show();
    double longest = 0;
    for (auto _ : state) {
        dialog._do_restore(file, QStringLiteral("bench"));
        longest = std::max(longest, StallMeter().wait(&dialog, &ui::dialogs::BackupManagerDialog::action_finished));
    }
    report(state, longest);
}
BENCHMARK(BM_BackupManagerRestoreStall)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Each run imports the file into a fresh copy of the small database, so
// every run adds the same 5 000 items as a new workspace.
void BM_DockImportApplyStall(benchmark::State &state)
{
    ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
    const QString file = stall_dir().filePath(QStringLiteral("big.kestrune"));
    core::BackupManager(big_database(QStringLiteral("source.db"), int(state.range(0)))).export_workspaces_kestrune(file);
    bool accepted = false;
    const ui::dialogs::ScopedModalRunner runner([&](QDialog &) {
        accepted = true;
        return int(QDialog::Accepted);
    });
    double longest = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ui::KestruneDock dock(big_database(QStringLiteral("target%1.db").arg(run++), 0));
        accepted = false;
        state.ResumeTiming();
        dock.open_import_workspace_dialog(file);
        longest = std::max(longest, StallMeter().wait(&dock, &ui::KestruneDock::import_file_handled,
                                                      [&] { return accepted; }));
    }
    report(state, longest);
}
BENCHMARK(BM_DockImportApplyStall)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
