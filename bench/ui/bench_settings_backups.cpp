// Backing up and restoring from the settings window's backup card: a
// database of 5 workspaces with 500 desktop items each, written by "Back up"
// and merged back by a row's confirmed restore. Each run is timed from the
// click until the card has shown the outcome; `longest_stall_ms` is the
// worst gap between two turns of the event loop meanwhile (a frame is
// 16 ms), so it shows that the work stayed off the GUI thread.

#include "core/sharing/backup.h"
#include "core/sharing/backup_folder.h"
#include "core/storage/database.h"
#include "core/storage/sqlite.h"
#include "support/stall_meter.h"
#include "ui/dialogs/settings/dock_settings_dialog.h"
#include "ui/styles/palette.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace kestrune;

namespace {

using bench::StallMeter;
using ui::dialogs::DockSettingsDialog;

QTemporaryDir &card_dir()
{
    static QTemporaryDir dir;
    return dir;
}

std::shared_ptr<core::DatabaseManager> five_workspaces(const QString &name, int items_each)
{
    auto db = std::make_shared<core::DatabaseManager>(card_dir().filePath(name));
    db->transaction([&](core::Connection &conn) {
        conn.execute(QStringLiteral("DELETE FROM workspaces"));
        for (int w = 0; w < 5; ++w) {
            conn.execute(QStringLiteral("INSERT INTO workspaces (uuid, name, display_order, is_active)"
                                        " VALUES (?, ?, ?, ?)"),
                         {QStringLiteral("card-%1-%2").arg(name).arg(w), QStringLiteral("Space %1").arg(w), w, w == 0});
            const qint64 ws = conn.last_insert_rowid();
            QList<QVariantList> rows;
            for (int i = 0; i < items_each; ++i)
                rows.append({ws, QStringLiteral("Item %1").arg(i), QStringLiteral("/home/u/w%1/s%2.txt").arg(w).arg(i),
                             i % 90 * 40});
            conn.execute_many(QStringLiteral("INSERT INTO workspace_desktop_items (workspace_id, item_type, name,"
                                             " target_path, pos_x) VALUES (?, 'FILE', ?, ?, ?)"),
                              rows);
        }
    });
    return db;
}

void report(benchmark::State &state, double longest)
{
    state.counters["longest_stall_ms"] = benchmark::Counter(longest, benchmark::Counter::kAvgThreads);
}

void BM_SettingsCardBackUp(benchmark::State &state)
{
    ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
    const auto db = five_workspaces(QStringLiteral("backup.db"), int(state.range(0)));
    const QString folder = card_dir().filePath(QStringLiteral("backups"));
    DockSettingsDialog dialog(db, nullptr, folder);
    dialog.show();
    double longest = 0;
    for (auto _ : state) {
        dialog.btn_inline_backup_now->click();
        longest = std::max(longest, StallMeter().wait(&dialog, &DockSettingsDialog::bk_action_finished));
    }
    report(state, longest);
}
BENCHMARK(BM_SettingsCardBackUp)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_SettingsCardRestore(benchmark::State &state)
{
    ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
    const auto db = five_workspaces(QStringLiteral("restore.db"), int(state.range(0)));
    const QString folder = card_dir().filePath(QStringLiteral("restore-backups"));
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/kestrune_backup_bench.json");
    core::BackupManager(db).export_backup_json(file);
    DockSettingsDialog dialog(db, nullptr, folder);
    dialog.show();
    double longest = 0;
    for (auto _ : state) {
        dialog._do_inline_restore(file, QStringLiteral("bench"));
        longest = std::max(longest, StallMeter().wait(&dialog, &DockSettingsDialog::bk_action_finished));
    }
    report(state, longest);
}
BENCHMARK(BM_SettingsCardRestore)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
