// Cost of bringing an update package onto the disk: a 500 MiB package
// streamed from a loopback server into the staging folder, hashed and
// stored. Reports the rate and how far the resident memory grew while the
// package came in: the package must never sit in memory.

#include "core/update/update_download.h"
#include "support/net/http_test_server.h"

#include <benchmark/benchmark.h>

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>

namespace {

using namespace kestrune;

qint64 resident_kib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

QString repeated_sha(const QByteArray &pattern, qint64 total)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qint64 done = 0; done < total; done += pattern.size())
        hash.addData(pattern.left(std::min<qint64>(pattern.size(), total - done)));
    return QString::fromLatin1(hash.result().toHex());
}

void BM_DownloadPackage500MiB(benchmark::State &state)
{
    const qint64 total = core::MAX_PACKAGE_BYTES;
    test::HttpTestServer server;
    test::HttpReply reply;
    reply.body = QByteArray(65536, 'u');
    for (int i = 0; i < reply.body.size(); ++i)
        reply.body[i] = char(i * 31 + 7);
    reply.repeat_body_to = total;
    server.route("/pkg.zip", reply);
    const core::PackageSource source{server.base_url() + QStringLiteral("/pkg.zip"), repeated_sha(reply.body, total), 0,
                                     QStringLiteral("2.0.0")};
    qint64 growth_kib = 0;
    for (auto _ : state) {
        const qint64 before = resident_kib();
        qint64 peak = before;
        core::PackageDownloadOptions options;
        options.validate_url = [](const QString &) {};
        options.progress = [&peak](qint64 received, qint64) {
            if (received % (qint64(16) << 20) < 65536)
                peak = std::max(peak, resident_kib());
        };
        const QString path = core::download_package(source, options);
        peak = std::max(peak, resident_kib());
        growth_kib = std::max(growth_kib, peak - before);
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * total);
    state.counters["rss_growth_MiB"] = double(growth_kib) / 1024.0;
}
BENCHMARK(BM_DownloadPackage500MiB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
