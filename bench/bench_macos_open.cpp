// The per-item cost of the target checks the canvas and fence reloads run on
// every item (the network test and the Windows-target translation), and of
// one open request's decisions up to the hand-over to the launcher.

#include "platform/macos.h"
#include "platform/native/process_launcher.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

QStringList mixed_targets(int count)
{
    const QStringList forms{
        QStringLiteral("/Users/a/Documents/report-%1.pdf"),
        QStringLiteral("https://example.com/page/%1?x=1"),
        QStringLiteral("explorer.exe shell:RecycleBinFolder"),
        QStringLiteral("C:\\Windows\\System32\\calc.exe"),
        QStringLiteral("smb://server/share/%1"),
        QStringLiteral("\\\\server\\share\\%1.txt"),
        QStringLiteral("mac:computer"),
        QStringLiteral("ms-settings:display"),
        QStringLiteral("file:///Users/a/%1.txt"),
        QStringLiteral("~/Desktop/notes %1.txt"),
    };
    QStringList targets;
    targets.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString &form = forms.at(i % forms.size());
        // Forms without %1 go in as they stand, since QString::arg logs a warning when it finds no
        // place marker.
        targets.append(form.contains(QLatin1String("%1")) ? form.arg(i) : form);
    }
    return targets;
}

// A target costs one network test, plus a translation only when that test says no, so the time
// depends on the share of network forms in the mix. The list is built before the timed loop.
void BM_NetworkTestAndTranslation(benchmark::State &state)
{
    const QStringList targets = mixed_targets(int(state.range(0)));
    for (auto _ : state) {
        int remote = 0;
        for (const QString &target : targets) {
            if (kestrune::platform::macos::is_network_target(target))
                ++remote;
            else
                benchmark::DoNotOptimize(kestrune::platform::macos::translate_windows_target(target));
        }
        benchmark::DoNotOptimize(remote);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NetworkTestAndTranslation)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OpenExistingFileDecision(benchmark::State &state)
{
    auto launcher = std::make_shared<kestrune::platform::native::StandInProcessLauncher>();
    // The nullptr call after the loop is the counterpart of this one; a return added in between
    // would leave this launcher set.
    kestrune::platform::native::set_process_launcher_api(launcher);
    const QString path = QDir::homePath() + QStringLiteral("/bench-open.txt");
    QFile file(path);
    // Opening for writing creates the file, or empties one from an earlier run, so that the
    // requests name an existing file.
    file.open(QIODevice::WriteOnly);
    file.close();
    kestrune::platform::MacIntegration object;
    for (auto _ : state)
        benchmark::DoNotOptimize(object.open_file(path));
    kestrune::platform::native::set_process_launcher_api(nullptr);
}
BENCHMARK(BM_OpenExistingFileDecision)->Unit(benchmark::kMicrosecond);

} // namespace
