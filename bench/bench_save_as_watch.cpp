// The Save-As watch from the kernel event to the report: a file saved into
// a watched folder, until the callback has run on the watcher thread (the
// name rules, one stat, one path resolution and the report).

#include "core/sync/watcher.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <condition_variable>
#include <mutex>

using namespace kestrune;

namespace {

void BM_SaveAsReportAfterASave(benchmark::State &state)
{
    QTemporaryDir dir;
    std::mutex mutex;
    std::condition_variable reported;
    int reports = 0;
    core::SaveAsMonitorService monitor([&](const QString &, qint64, std::optional<qint64>) {
        const std::lock_guard lock(mutex);
        ++reports;
        reported.notify_all();
    });
    if (!monitor.watch_folder(dir.path(), 1, QStringLiteral("opened.txt"))) {
        state.SkipWithError("the folder was not watched");
        return;
    }
    int saved = 0;
    for (auto _ : state) {
        QFile file(dir.filePath(QStringLiteral("copy %1.txt").arg(saved++)));
        file.open(QIODevice::WriteOnly);
        file.write("saved");
        file.close();
        std::unique_lock lock(mutex);
        if (!reported.wait_for(lock, std::chrono::seconds(5), [&] { return reports == saved; })) {
            state.SkipWithError("a save was not reported");
            break;
        }
    }
}
BENCHMARK(BM_SaveAsReportAfterASave)->Unit(benchmark::kMicrosecond);

} // namespace
