// Files made to hurt the import review, through the dock as a user opens
// them: from the file to its review window shown and painted. Each run
// reports the time, the peak of resident memory above what was resident
// before (VmHWM), the budget for the file (three times its size and 50 MB)
// and the longest stall of the GUI thread meanwhile.
//
// - shared ids: 1 000 workspaces that all say "id": 1 and 10 000 items that
//   say "workspace_id": 1 (2.5 MB); with item uuids each item names one of
//   the workspaces as well;
// - same names: a file of {"name":"x"} workspaces, at three sizes around
//   1.3 MB, for the time's growth with the size.
//
// - an ordinary file of 5 workspaces and 20 000 items, for comparison.
//
// And a reader that goes while the analysis of a 3.9 MB file runs: how long
// its destructor takes to stop and join the worker.

#include "core/sharing/backup.h"
#include "core/storage/database.h"
#include "core/sharing/import_reader.h"
#include "core/sharing/work_watch.h"
#include "support/event_wait.h"
#include "support/worlds/hostile_workspace_files.h"
#include "support/resident_memory.h"
#include "support/stall_meter.h"
#include "ui/desktop/dock/dock.h"
#include "ui/dialogs/sharing/import_review_model.h"
#include "ui/dialogs/sharing/import_review_rows.h"
#include "ui/modal_runner.h"
#include "ui/dialogs/sharing/sharing_dialogs.h"
#include "ui/styles/palette.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace kestrune;

namespace {

QTemporaryDir &bench_dir()
{
    static QTemporaryDir dir;
    return dir;
}

std::shared_ptr<core::DatabaseManager> database(const QString &name)
{
    return std::make_shared<core::DatabaseManager>(bench_dir().filePath(name));
}

void review_through_the_dock(benchmark::State &state, const QByteArray &bytes)
{
    ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
    const QString file = bench_dir().filePath(QStringLiteral("hostile.kestrune"));
    test::write_bytes(file, bytes);
    ui::KestruneDock dock(database(QStringLiteral("hostile.db")));
    {
        // The program has windows open already: fonts and styles are loaded.
        core::WorkspaceDiff small;
        small.ws_uuid = QStringLiteral("warm");
        small.status = QStringLiteral("NEW");
        ui::dialogs::ImportWorkspaceDialog warm(QList<core::WorkspaceDiff>{small});
        warm.show();
        QCoreApplication::processEvents();
    }
    int rows = 0;
    double peak = 0;
    double longest = 0;
    double base = 0;
    const ui::dialogs::ScopedModalRunner runner([&](QDialog &dialog) {
        dialog.show();
        QCoreApplication::processEvents();
        if (auto *review = dynamic_cast<ui::dialogs::ImportWorkspaceDialog *>(&dialog))
            rows = review->review_model()->rowCount();
        peak = std::max(peak, bench::peak_resident_mib() - base);
        return int(QDialog::Rejected);
    });
    for (auto _ : state) {
        base = bench::resident_mib();
        bench::reset_peak_resident();
        dock.open_import_workspace_dialog(file);
        longest = std::max(longest, bench::StallMeter().wait(&dock, &ui::KestruneDock::import_file_handled));
    }
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
    state.counters["peak_MiB"] = peak;
    state.counters["budget_MiB"] = 3.0 * double(bytes.size()) / 1048576.0 + 50.0;
    state.counters["rows"] = rows;
    state.counters["longest_stall_ms"] = longest;
}

void BM_HostileSharedIds(benchmark::State &state)
{
    review_through_the_dock(state, test::shared_id_workspace_file(1000, 10000, state.range(0) != 0));
}
BENCHMARK(BM_HostileSharedIds)->ArgName("item_uuids")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_HostileSameNames(benchmark::State &state)
{
    review_through_the_dock(state, test::same_name_workspace_file(state.range(0)));
}
BENCHMARK(BM_HostileSameNames)
    ->ArgName("bytes")
    ->Arg(650 * 1000)
    ->Arg(1300 * 1000)
    ->Arg(2600 * 1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_OrdinaryFile(benchmark::State &state)
{
    review_through_the_dock(state, test::ordinary_workspace_file(5, int(state.range(0))));
}
BENCHMARK(BM_OrdinaryFile)->ArgName("items")->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// From the destructor's call to its return, the analysis well under way.
void BM_ReaderGoesMidAnalysis(benchmark::State &state)
{
    const QString file = bench_dir().filePath(QStringLiteral("many.kestrune"));
    test::write_bytes(file, test::same_name_workspace_file(3 * 1300 * 1000));
    const auto db = database(QStringLiteral("reader.db"));
    QObject asker;
    double slowest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto reader = std::make_unique<core::ImportFileReader>();
        auto watch = std::make_shared<core::WorkWatch>();
        int percent = 0;
        reader->read(
            file, &asker, [](const QString &, const core::ImportRead &) {},
            [db, watch](const QString &path, core::ImportRead &read) {
                ui::dialogs::prepare_import_review(db, path, read, watch.get());
            },
            watch, [&](int reported) { percent = reported; });
        test::run_events_until([&] { return percent >= 10; }, 600000);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        reader.reset();
        slowest = std::max(slowest, double(clock.nsecsElapsed()) / 1e6);
    }
    state.counters["slowest_ms"] = slowest;
}
BENCHMARK(BM_ReaderGoesMidAnalysis)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
