// The search-and-add dialog per keystroke over a big index and a big
// Downloads folder, and the presets chooser and its apply over twelve
// workspaces of 2 000 items each.
//
// SearchKeystroke/gui: what the GUI thread spends on one key (starting the
// search, then filling the table from its result). SearchKeystroke/results:
// from the key to the filled table (the worker's search included).

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/index/search_add_query.h"
#include "core/storage/sqlite.h"
#include "core/workspace/workspace_presets.h"
#include "support/event_wait.h"
#include "support/stall_meter.h"
#include "ui/dialogs/index/search_add_dialog.h"
#include "ui/dialogs/workspace/workspace_presets_dialog.h"
#include "ui/scripted_prompts.h"

#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace kestrune;

namespace {

constexpr int kIndexRows = 100000;
constexpr int kDownloads = 10000;

class SearchWorld
{
public:
    SearchWorld()
    {
        m_db = std::make_shared<core::DatabaseManager>(m_dir.filePath(QStringLiteral("kestrune.db")));
        QList<QVariantList> rows;
        rows.reserve(kIndexRows);
        for (int i = 0; i < kIndexRows; ++i) {
            const QString name = QStringLiteral("document %1 %2.txt").arg(i % 97).arg(i);
            rows.append({QStringLiteral("/indexed/") + name, name, QStringLiteral("txt")});
        }
        m_db->transaction([&](core::Connection &conn) {
            return conn.execute_many(QStringLiteral("INSERT INTO indexed_files (original_path, filename, extension, "
                                                    "size_bytes, mtime, ctime) VALUES (?, ?, ?, 0, 0, 0)"),
                                     rows);
        });
        for (const char *folder : {"Desktop", "Documents", "Downloads", "Pictures"})
            QDir().mkpath(m_dir.filePath(QStringLiteral("home/") + QString::fromLatin1(folder)));
        for (int i = 0; i < kDownloads; ++i) {
            QFile file(m_dir.filePath(QStringLiteral("home/Downloads/download %1 %2.bin").arg(i % 10).arg(i)));
            file.open(QIODevice::WriteOnly);
        }
        renew_dialog();
    }

    // A new dialog that has shown its starting list.
    void renew_dialog()
    {
        m_dialog = std::make_unique<ui::dialogs::SearchAndAddDialog>(m_db, nullptr, QSet<QString>{}, QSet<QString>{});
        m_dialog->set_home_folders({m_dir.filePath(QStringLiteral("home/Desktop")),
                                    m_dir.filePath(QStringLiteral("home/Documents")),
                                    m_dir.filePath(QStringLiteral("home/Downloads")),
                                    m_dir.filePath(QStringLiteral("home/Pictures"))});
        wait_for_rows();
    }

    // Until the latest search has filled the table.
    void wait_for_rows()
    {
        bool done = false;
        const auto connection = QObject::connect(m_dialog.get(), &ui::dialogs::SearchAndAddDialog::search_finished,
                                                 [&] { done = true; });
        test::run_events_until([&] { return done; }, 60000);
        QObject::disconnect(connection);
    }

    ui::dialogs::SearchAndAddDialog &dialog() { return *m_dialog; }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<ui::dialogs::SearchAndAddDialog> m_dialog;
};

SearchWorld &search_world()
{
    static SearchWorld world;
    return world;
}

// "download 3" matches 1 000 Downloads entries; "document 5" 60 index rows.
const char *const kQueries[] = {"download 3", "document 5", "download 7", "document 9"};

// The GUI thread's share of one key, in seconds: starting the search, then
// filling the table from its result (the worker's time left out).
double gui_seconds_of_key(ui::dialogs::SearchAndAddDialog &dialog, const QString &query)
{
    QElapsedTimer gui;
    gui.start();
    dialog._perform_search(query);
    qint64 gui_ns = gui.nsecsElapsed();
    dialog.wait_for_search_idle(60000);
    gui.restart();
    QCoreApplication::processEvents();
    gui_ns += gui.nsecsElapsed();
    return double(gui_ns) / 1e9;
}

void BM_SearchKeystrokeGui(benchmark::State &state)
{
    SearchWorld &world = search_world();
    int next = 0;
    for (auto _ : state)
        state.SetIterationTime(gui_seconds_of_key(world.dialog(), QString::fromLatin1(kQueries[next++ % 4])));
    state.counters["rows"] = world.dialog().table()->rowCount();
}
BENCHMARK(BM_SearchKeystrokeGui)->Name("SearchKeystroke/gui")->UseManualTime()->Unit(benchmark::kMillisecond);

// A key whose rows the dialog has not shown before: a fresh dialog (and
// platform object) per key, so no icon or cell size is known yet.
void BM_SearchKeystrokeGuiCold(benchmark::State &state)
{
    SearchWorld &world = search_world();
    int next = 0;
    for (auto _ : state) {
        world.renew_dialog();
        state.SetIterationTime(gui_seconds_of_key(world.dialog(), QString::fromLatin1(kQueries[next++ % 4])));
    }
    state.counters["rows"] = world.dialog().table()->rowCount();
}
BENCHMARK(BM_SearchKeystrokeGuiCold)->Name("SearchKeystroke/gui_cold")->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SearchKeystrokeResults(benchmark::State &state)
{
    SearchWorld &world = search_world();
    int next = 0;
    for (auto _ : state) {
        world.dialog()._perform_search(QString::fromLatin1(kQueries[next++ % 4]));
        world.wait_for_rows();
    }
    state.counters["rows"] = world.dialog().table()->rowCount();
}
BENCHMARK(BM_SearchKeystrokeResults)->Name("SearchKeystroke/results")->Unit(benchmark::kMillisecond);

void BM_RefillTwoThousandRows(benchmark::State &state)
{
    SearchWorld &world = search_world();
    QList<core::SearchAddResult> longer;
    QList<core::SearchAddResult> shorter;
    for (int i = 0; i < 2000; ++i) {
        core::SearchAddResult row{QStringLiteral("row %1.txt").arg(i), QStringLiteral("FILE"),
                                  QStringLiteral("/none/row %1.txt").arg(i), std::nullopt};
        longer.append(row);
        if (i % 2 == 0)
            shorter.append(row);
    }
    bool flip = false;
    for (auto _ : state) {
        world.dialog()._populate_table((flip = !flip) ? longer : shorter);
    }
}
BENCHMARK(BM_RefillTwoThousandRows)->Name("SearchTable/refill_2000")->Unit(benchmark::kMillisecond);

// Twelve preset workspaces of 2 000 user items each. Presets/chooser: the
// window as the GUI thread builds it; the counts behind its badges run on
// the dialog's worker.
std::shared_ptr<core::DatabaseManager> presets_world(QTemporaryDir &dir)
{
    auto db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
    core::VirtualEngine engine(db);
    QSet<QString> existing = engine.workspace_names();
    for (const core::WorkspacePreset &preset : core::PREDEFINED_WORKSPACE_PRESETS) {
        if (!existing.contains(QString(preset.name).toLower()))
            engine.create_workspace(QString(preset.name));
    }
    for (const core::Workspace &workspace : engine.list_workspaces()) {
        QList<core::DesktopItemSpec> specs;
        for (int i = 0; i < 2000; ++i) {
            core::DesktopItemSpec spec;
            spec.workspace_id = *workspace.id;
            spec.name = QStringLiteral("item %1").arg(i);
            spec.target_path = QStringLiteral("/data/%1/item %2.txt").arg(*workspace.id).arg(i);
            specs.append(spec);
        }
        engine.add_desktop_items_batch(specs);
    }
    return db;
}

void BM_PresetsChooser(benchmark::State &state)
{
    QTemporaryDir dir;
    const auto db = presets_world(dir);
    for (auto _ : state) {
        ui::dialogs::WorkspacePresetsDialog dialog(db);
        benchmark::DoNotOptimize(dialog.get_selected_names());
    }
}
BENCHMARK(BM_PresetsChooser)->Name("Presets/chooser_12x2000")->Unit(benchmark::kMillisecond);

// From the start of the window to the badges showing the worker's counts;
// the GUI thread's share is the chooser's own figure plus the badges.
void BM_PresetsChooserCounted(benchmark::State &state)
{
    QTemporaryDir dir;
    const auto db = presets_world(dir);
    for (auto _ : state) {
        ui::dialogs::WorkspacePresetsDialog dialog(db);
        if (!dialog.wait_for_counts(60000))
            state.SkipWithError("the counts did not arrive");
    }
}
BENCHMARK(BM_PresetsChooserCounted)->Name("Presets/chooser_12x2000_counted")->Unit(benchmark::kMillisecond);

// The built chooser until its badges show the worker's counts: showing,
// the first paint and the badges themselves. The counter `longest_stall_ms`
// is the worst time the GUI thread stayed away from its event loop after
// the window was built, the show itself included (the build is
// Presets/chooser_12x2000); `longest_stall_cpu_ms` the GUI thread's CPU
// time over that stall.
void BM_PresetsChooserOpenStall(benchmark::State &state)
{
    QTemporaryDir dir;
    const auto db = presets_world(dir);
    double longest = 0;
    double longest_cpu = 0;
    const auto note = [&](double wall, double cpu) {
        if (wall > longest) {
            longest = wall;
            longest_cpu = cpu;
        }
    };
    for (auto _ : state) {
        ui::dialogs::WorkspacePresetsDialog dialog(db);
        QElapsedTimer shown;
        shown.start();
        const qint64 cpu = bench::thread_cpu_ns();
        dialog.show();
        note(double(shown.nsecsElapsed()) / 1e6, double(bench::thread_cpu_ns() - cpu) / 1e6);
        bench::StallMeter meter;
        const double stall = meter.wait(&dialog, &ui::dialogs::WorkspacePresetsDialog::counts_ready);
        note(stall, meter.longest_cpu_ms());
        if (!dialog.counts_shown())
            state.SkipWithError("the counts did not arrive");
    }
    state.counters["longest_stall_ms"] = benchmark::Counter(longest, benchmark::Counter::kAvgThreads);
    state.counters["longest_stall_cpu_ms"] = benchmark::Counter(longest_cpu, benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_PresetsChooserOpenStall)
    ->Name("Presets/chooser_open_stall_12x2000")
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_PresetsApply(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        const auto db = presets_world(*dir);
        state.ResumeTiming();
        core::apply_workspace_presets(db, {QStringLiteral("Work")}, true);
        state.PauseTiming();
        if (core::VirtualEngine(db).list_workspaces().size() != 1)
            state.SkipWithError("eleven workspaces were to go");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PresetsApply)->Name("Presets/apply_delete_11x2000")->Iterations(3)->Unit(benchmark::kMillisecond);

// The same apply from the shown chooser, "Remove Them" answered at once:
// from the press of Apply until the window has taken the worker's last
// answer. The counter `longest_stall_ms` is the worst time the GUI thread
// stayed away from its event loop over all runs, the press itself included.
void BM_PresetsApplyStall(benchmark::State &state)
{
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        const auto db = presets_world(*dir);
        ui::ScriptedPrompts prompts([&](const QString &failure) { state.SkipWithError(qPrintable(failure)); });
        prompts.expect(ui::PromptKind::Choice, ui::PromptAnswer::pick(0));
        const ui::ScopedPrompts scope(prompts);
        ui::dialogs::WorkspacePresetsDialog dialog(db);
        dialog.show();
        dialog.wait_for_counts(60000);
        for (const auto &[name, box] : dialog.checkboxes())
            box->setChecked(name == QLatin1String("Work"));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer press;
        press.start();
        dialog._on_apply();
        longest = std::max(longest, double(press.nsecsElapsed()) / 1e6);
        longest = std::max(longest, bench::StallMeter().wait(&dialog, &ui::dialogs::WorkspacePresetsDialog::apply_finished));
        state.PauseTiming();
        if (core::VirtualEngine(db).list_workspaces().size() != 1 || dialog.result() != QDialog::Accepted)
            state.SkipWithError("eleven workspaces were to go");
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = benchmark::Counter(longest, benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_PresetsApplyStall)->Name("Presets/apply_stall_11x2000")->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
