// What reading a hostile workspace file or backup costs: 64 MiB of "[",
// the largest file the reader takes, refused for its depth. Reports the
// time and how far the peak resident memory rose above what it was before
// the call, with the file's bytes already in memory (parse) and read from
// disk (read). The kernel's peak is reset before each call.

#include "core/sharing/import_file.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

using namespace kestrune;

// A field of /proc/self/status in KiB.
qint64 status_kib(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Makes the kernel's peak start again from the present resident size.
void reset_peak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

QByteArray brackets()
{
    return QByteArray(int(core::kMaxImportFileBytes), '[');
}

template<typename Call>
void measure(benchmark::State &state, Call call)
{
    qint64 peak_extra = 0;
    for (auto _ : state) {
        reset_peak();
        const qint64 before = status_kib("VmRSS");
        const core::ImportRead read = call();
        peak_extra = std::max(peak_extra, status_kib("VmHWM") - before);
        if (read.document || read.refusal.isEmpty())
            state.SkipWithError("the file was not refused for its depth");
    }
    state.counters["peak_extra_MiB"] = double(peak_extra) / 1024.0;
}

void BM_ParseBrackets64MiB(benchmark::State &state)
{
    const QByteArray bytes = brackets();
    measure(state, [&] { return core::parse_import_bytes(bytes, QStringLiteral("deep.kestrune")); });
}
BENCHMARK(BM_ParseBrackets64MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadBrackets64MiB(benchmark::State &state)
{
    const QString path = QDir::tempPath() + QStringLiteral("/kestrune-bench-deep.kestrune");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(brackets()) != core::kMaxImportFileBytes) {
            state.SkipWithError("cannot write the file");
            return;
        }
    }
    measure(state, [&] { return core::read_import_file(path); });
    QFile::remove(path);
}
BENCHMARK(BM_ReadBrackets64MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

