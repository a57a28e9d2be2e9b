// Opening the search-and-add dialog over a workspace of 10 000 items whose
// targets exist, and over none: `open_ms` is how long making the dialog
// holds the GUI thread (the slowest of the runs after a first one, which
// also loads what any first window loads), `longest_stall_ms` the longest
// gap between two turns of the event loop after that, until the starting
// list is shown. A frame is 16 ms.

#include "support/stall_meter.h"
#include "ui/dialogs/index/search_add_dialog.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>

using namespace kestrune;

namespace {

struct KnownTargets
{
    QTemporaryDir dir;
    QSet<QString> targets;
    QSet<QString> names;
};

KnownTargets &known(int count)
{
    static std::map<int, KnownTargets> all;
    KnownTargets &made = all[count];
    if (!made.targets.isEmpty() || count == 0)
        return made;
    for (int i = 0; i < count; ++i) {
        const QString folder = made.dir.filePath(QStringLiteral("items/f%1").arg(i % 50));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/item %1.txt").arg(i);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        made.targets.insert(path);
        made.names.insert(QStringLiteral("item %1").arg(i));
    }
    QDir().mkpath(made.dir.filePath(QStringLiteral("home")));
    return made;
}

void BM_SearchAddOpen(benchmark::State &state)
{
    KnownTargets &world = known(int(state.range(0)));
    // The first window of the process.
    std::make_unique<ui::dialogs::SearchAndAddDialog>(nullptr, nullptr, QSet<QString>(), QSet<QString>()).reset();
    double open_ms = 0;
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto dialog = std::make_unique<ui::dialogs::SearchAndAddDialog>(nullptr, nullptr, world.targets, world.names);
        open_ms = std::max(open_ms, double(clock.nsecsElapsed()) / 1e6);
        dialog->set_home_folders({world.dir.filePath(QStringLiteral("home"))});
        dialog->_perform_search(QString());
        longest = std::max(longest,
                           bench::StallMeter().wait(dialog.get(), &ui::dialogs::SearchAndAddDialog::search_finished));
        state.PauseTiming();
        dialog.reset();
        state.ResumeTiming();
    }
    state.counters["open_ms"] = open_ms;
    state.counters["longest_stall_ms"] = longest;
}
BENCHMARK(BM_SearchAddOpen)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
