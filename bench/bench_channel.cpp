// The launch hand-over and its neighbours: one request line from a client to
// the server on another thread (connect, write, read, emit, answer, read the
// answer), a burst of lines on one connection, and the offline grid search
// on a crowded workspace.

#include "app/offline_send.h"
#include "app/single_instance.h"
#include "support/event_wait.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocalSocket>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// The server on a thread of its own with its own event loop, as in the
// running instance; the launch's request blocks this thread until the
// answer comes.
class ServerThread
{
public:
    explicit ServerThread(const QString &name)
    {
        m_thread.reset(QThread::create([this, name] {
            kestrune::app::SingleInstanceServer server(name);
            QObject::connect(&server, &kestrune::app::SingleInstanceServer::add_item_requested,
                             [this](int, const QString &) { ++m_received; });
            m_listening = server.listen();
            m_ready = true;
            if (m_listening) {
                QEventLoop loop;
                loop.exec();
            }
        }));
        m_thread->start();
        while (!m_ready)
            QThread::msleep(1);
    }
    ~ServerThread()
    {
        m_thread->quit();
        m_thread->wait();
    }
    bool listening() const { return m_listening; }
    int received() const { return m_received; }

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_listening{false};
    std::atomic<int> m_received{0};
};

void BM_HandOverOneLine(benchmark::State &state)
{
    const QString name = QStringLiteral("Kestrune_Bench_HandOver");
    ServerThread server(name);
    if (!server.listening()) {
        state.SkipWithError("cannot listen");
        return;
    }
    for (auto _ : state) {
        const auto answer = kestrune::app::request_running_instance(
            "ADD_ITEM|1|/home/user/Documents/report.pdf\n", kestrune::app::ChannelTimings(), name);
        if (!answer.ok) {
            state.SkipWithError("no answer");
            return;
        }
    }
    state.counters["received"] = server.received();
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
        kestrune::test::run_events_until(
            [&] {
                socket.waitForBytesWritten(0);
                return received >= 1000;
            },
            60000);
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
