// The longest time the GUI thread stays away from its event loop while the
// shown folder window of 2 000 entries (200 web links, 100 missing targets,
// the rest real files) takes the user's actions: Select All from the icon
// page, a switch to the details page after a reload under the icon page, and
// a reload after an edit on the details page (the first switch, which
// makes the table, counted apart). Each run lasts from the
// action until the window has been quiet for 300 ms, so the answers of
// work it started elsewhere are in that time too. `longest_stall_ms` is the
// worst gap over all runs; a frame is 16 ms.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/event_wait.h"
#include "support/stall_meter.h"
#include "ui/dialogs/folder_window/folder_window.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

using namespace kestrune;

namespace {

constexpr int kEntries = 2000;
constexpr int kWebLinks = 200;
constexpr int kMissing = 100;

struct Folder
{
    QTemporaryDir dir;
    std::shared_ptr<core::DatabaseManager> db;
    qint64 id = 0;
};

Folder &folder()
{
    static Folder made;
    if (made.db)
        return made;
    made.db = std::make_shared<core::DatabaseManager>(made.dir.filePath(QStringLiteral("kestrune.db")));
    core::VirtualEngine engine(made.db);
    const qint64 workspace = *engine.create_workspace(QStringLiteral("Bench")).id;
    made.id = *engine.create_virtual_folder(workspace, QStringLiteral("Many")).id;
    QStringList paths;
    for (int index = 0; index < kEntries; ++index) {
        if (index < kWebLinks) {
            engine.link_url_to_virtual_folder(made.id, QStringLiteral("https://site%1.example.com/p%2").arg(index % 22).arg(index));
            continue;
        }
        const QString path = made.dir.filePath(QStringLiteral("doc%1.txt").arg(index));
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write("x");
        paths << path;
    }
    engine.link_paths_to_virtual_folder(made.id, paths);
    for (int index = 0; index < kMissing; ++index)
        QFile::remove(paths.at(index));
    return made;
}

// Turns the loop for `ms` milliseconds.
void settle_for(int ms)
{
    test::run_events_for(ms);
}

// The longest gap between two turns of the loop from `action` (run from
// the loop, once the meter has seen it turn) until 300 ms later.
double stall_of(const std::function<void()> &action)
{
    QTimer quiet;
    quiet.setSingleShot(true);
    QTimer::singleShot(20, [&] {
        action();
        quiet.start(300);
    });
    return bench::StallMeter().wait(&quiet, &QTimer::timeout);
}

std::unique_ptr<ui::dialogs::VirtualFolderWindow> shown_window(const QString &mode)
{
    folder().db->set_setting(QStringLiteral("vf_view_mode"), mode);
    auto window = std::make_unique<ui::dialogs::VirtualFolderWindow>(folder().db, folder().id, QStringLiteral("Many"));
    window->show();
    // The first load and its checks.
    settle_for(1500);
    return window;
}

void report(benchmark::State &state, double longest)
{
    state.counters["longest_stall_ms"] = longest;
}

void BM_FolderWindowSelectAllStall(benchmark::State &state)
{
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = shown_window(QStringLiteral("ICONS"));
        state.ResumeTiming();
        longest = std::max(longest, stall_of([&] { window->_select_all(); }));
    }
    report(state, longest);
}
BENCHMARK(BM_FolderWindowSelectAllStall)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The first switch makes the details table; the others find it made, and
// filled meanwhile after the reload under the icon page.
void BM_FolderWindowTabSwitchStall(benchmark::State &state)
{
    double longest = 0;
    double first = -1;
    auto window = shown_window(QStringLiteral("ICONS"));
    for (auto _ : state) {
        state.PauseTiming();
        window->switch_view_mode(QStringLiteral("ICONS"), false);
        window->load_folder_items();
        settle_for(500);
        state.ResumeTiming();
        const double stall = stall_of([&] { window->switch_view_mode(QStringLiteral("DETAILS"), false); });
        if (first < 0)
            first = stall;
        else
            longest = std::max(longest, stall);
    }
    report(state, longest);
    state.counters["first_switch_ms"] = first;
}
BENCHMARK(BM_FolderWindowTabSwitchStall)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_FolderWindowEditReloadStall(benchmark::State &state)
{
    double longest = 0;
    auto window = shown_window(QStringLiteral("DETAILS"));
    for (auto _ : state)
        longest = std::max(longest, stall_of([&] { window->load_folder_items(); }));
    report(state, longest);
}
BENCHMARK(BM_FolderWindowEditReloadStall)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
