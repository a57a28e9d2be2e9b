// The launch hand-over and its neighbours: one request line from a client to
// the server in this process (connect, write, close, read, emit), a burst of
// lines on one connection, and the offline grid search on a crowded
// workspace.

#include "app/offline_send.h"
#include "app/single_instance.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLocalSocket>

namespace {

void BM_HandOverOneLine(benchmark::State &state)
{
    kestrune::app::SingleInstanceServer server(QStringLiteral("Kestrune_Bench_HandOver"));
    if (!server.listen()) {
        state.SkipWithError("cannot listen");
        return;
    }
    int received = 0;
    QObject::connect(&server, &kestrune::app::SingleInstanceServer::add_item_requested, [&](int, const QString &) { ++received; });
    for (auto _ : state) {
        const int before = received;
        kestrune::app::send_to_running_instance("ADD_ITEM|1|/home/user/Documents/report.pdf\n", 1000,
                                                QStringLiteral("Kestrune_Bench_HandOver"));
        while (received == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
BENCHMARK(BM_HandOverOneLine)->Unit(benchmark::kMicrosecond);

void BM_ThousandLinesOnOneConnection(benchmark::State &state)
{
    kestrune::app::SingleInstanceServer server(QStringLiteral("Kestrune_Bench_Burst"));
    if (!server.listen()) {
        state.SkipWithError("cannot listen");
        return;
    }
    int received = 0;
    QObject::connect(&server, &kestrune::app::SingleInstanceServer::import_requested, [&](const QString &) { ++received; });
    QByteArray burst;
    for (int i = 0; i < 1000; ++i)
        burst += "IMPORT|/home/user/Shared/team-" + QByteArray::number(i) + ".kestrune\n";
    for (auto _ : state) {
        received = 0;
        QLocalSocket socket;
        socket.connectToServer(server.socket_path());
        socket.waitForConnected(1000);
        socket.write(burst);
        while (received < 1000) {
            socket.waitForBytesWritten(0);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        socket.disconnectFromServer();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ThousandLinesOnOneConnection)->Unit(benchmark::kMillisecond);

void BM_OfflineSlotSearch(benchmark::State &state)
{
    // Every slot of the first columns taken: the search walks them all.
    QList<kestrune::app::GridPosition> occupied;
    for (int i = 0; i < state.range(0); ++i)
        occupied.append({40 + 90 * (i / 8), 80 + 96 * (i % 8)});
    for (auto _ : state)
        benchmark::DoNotOptimize(kestrune::app::find_offline_slot(occupied));
}
BENCHMARK(BM_OfflineSlotSearch)->Arg(100)->Arg(1000);

} // namespace
