// A workspace of 100 000 items whose targets are all missing, as an import
// from another machine leaves it, beside a small shown one: the start (the
// start-up comparison finds every target gone and the history stores each
// once) and a switch to it. Each reports the longest time the GUI thread
// stayed away from its event loop, the thread's CPU time over that gap and
// the peak resident memory of the run.
//
// Then the same items on the shown workspace, stored 96 px apart (another
// machine's grid, a restored backup), so that most of them lie on top of an
// earlier one and the start moves them: the first frame, the longest stall
// after it and how often the moved places were written.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sync/file_change_journal.h"
#include "core/sync/target_sync.h"
#include "support/desktop_files.h"
#include "support/shown_workspaces.h"
#include "support/stall_meter.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/desktop/session/desktop_session.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

using namespace kestrune;

namespace {

double status_mb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Starts the peak resident memory afresh from what the process holds now.
void reset_peak_memory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The database of every run, made once: a shown workspace of a few real
// files and an imported one of `count` items whose targets do not exist.
struct MissingDesktop
{
    QTemporaryDir dir;
    QString base;
    qint64 shown = 0;
    qint64 imported = 0;
};

MissingDesktop &missing_desktop(int count)
{
    static MissingDesktop desktop;
    static int made = 0;
    if (made == count)
        return desktop;
    desktop.base = desktop.dir.filePath(QStringLiteral("base-%1.db").arg(count));
    {
        auto db = std::make_shared<core::DatabaseManager>(desktop.base);
        core::VirtualEngine engine(db);
        bench::ensure_workspaces(engine, 2);
        test::mark_workspaces_seeded(db);
        const QList<core::Workspace> workspaces = engine.list_workspaces();
        desktop.shown = *workspaces[0].id;
        desktop.imported = *workspaces[1].id;
        bench::add_file_items(engine, desktop.shown, desktop.dir, 20, QStringLiteral("Shown "), bench::grid_place);
        const QString gone = desktop.dir.filePath(QStringLiteral("elsewhere/Documents"));
        bench::add_grid_items(engine, desktop.imported, count,
                              [&gone](int index) { return gone + QStringLiteral("/doc%1.txt").arg(index); });
        engine.set_active_workspace(desktop.shown);
        db->close_connections();
    }
    made = count;
    return desktop;
}

// The shown workspace of `count` items whose targets do not exist, stored
// 96 px apart in columns of ten: each collides with its neighbours.
struct OverlappingDesktop
{
    QTemporaryDir dir;
    QString base;
    qint64 shown = 0;
};

OverlappingDesktop &overlapping_desktop(int count)
{
    static OverlappingDesktop desktop;
    static int made = 0;
    if (made == count)
        return desktop;
    desktop.base = desktop.dir.filePath(QStringLiteral("overlapping-%1.db").arg(count));
    {
        auto db = std::make_shared<core::DatabaseManager>(desktop.base);
        core::VirtualEngine engine(db);
        bench::ensure_workspaces(engine, 2);
        test::mark_workspaces_seeded(db);
        desktop.shown = *engine.list_workspaces()[0].id;
        const QString gone = desktop.dir.filePath(QStringLiteral("elsewhere/Documents"));
        test::add_document_items(
            engine, desktop.shown, count, [&gone](int index) { return gone + QStringLiteral("/doc%1.txt").arg(index); },
            test::overlapping_place);
        engine.set_active_workspace(desktop.shown);
        db->close_connections();
    }
    made = count;
    return desktop;
}

// Counts, over every connection of the process opened from the first call
// on, the statements that store an item's place and the write blocks they
// run in.
class PlaceWrites
{
public:
    static PlaceWrites &counting()
    {
        static PlaceWrites writes;
        return writes;
    }
    void reset()
    {
        m_statements = 0;
        m_blocks = 0;
    }
    int statements() const { return m_statements; }
    int blocks() const { return m_blocks; }

private:
    struct Connection
    {
        bool counted_block = false;
    };

    PlaceWrites() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&PlaceWrites::watch)); }

    static int watch(sqlite3 *db, char **, const sqlite3_api_routines *)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_CLOSE, &PlaceWrites::on_event, new Connection);
        return SQLITE_OK;
    }

    static int on_event(unsigned event, void *context, void *, void *text)
    {
        auto *connection = static_cast<Connection *>(context);
        if (event == SQLITE_TRACE_CLOSE) {
            delete connection;
            return 0;
        }
        static constexpr char kBegin[] = "BEGIN";
        static constexpr char kPlace[] = "UPDATE workspace_desktop_items SET pos_x";
        const char *sql = static_cast<const char *>(text);
        if (!sql)
            return 0;
        if (std::strncmp(sql, kBegin, sizeof kBegin - 1) == 0) {
            connection->counted_block = false;
        } else if (std::strncmp(sql, kPlace, sizeof kPlace - 1) == 0) {
            ++counting().m_statements;
            if (!connection->counted_block) {
                connection->counted_block = true;
                ++counting().m_blocks;
            }
        }
        return 0;
    }

    std::atomic<int> m_statements = 0;
    std::atomic<int> m_blocks = 0;
};

// A fresh copy of the base database: no history yet.
template <typename Desktop>
QString fresh_copy(const Desktop &desktop, const QString &name)
{
    const QString path = desktop.dir.filePath(name);
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    QFile::copy(desktop.base, path);
    return path;
}

// Runs the event loop until `done` holds, noting the longest gap between
// two turns of it and the GUI thread's CPU time over that gap. `start`
// runs in the first turn, so its own time counts as a gap too.
struct LoopWatch
{
    double elapsed_ms = 0;
    double longest_ms = 0;
    double longest_cpu_ms = 0;
    bool finished = false;

    void run(const std::function<bool()> &done, int timeout_ms, const std::function<void()> &start = {})
    {
        QElapsedTimer clock;
        clock.start();
        qint64 last = -1;
        qint64 last_cpu = 0;
        bool started = !start;
        QTimer turn;
        QObject::connect(&turn, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            const qint64 cpu = bench::thread_cpu_ns();
            if (last >= 0 && double(now - last) / 1e6 > longest_ms) {
                longest_ms = double(now - last) / 1e6;
                longest_cpu_ms = double(cpu - last_cpu) / 1e6;
            }
            last = now;
            last_cpu = cpu;
            if (!started) {
                started = true;
                start();
            }
        });
        turn.start(bench::kTurnMs);
        while (!(finished = done()) && clock.elapsed() < timeout_ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        elapsed_ms = clock.nsecsElapsed() / 1e6;
    }
};

// Whether the journal has told the start-up summary.
class SummaryTold
{
public:
    explicit SummaryTold(KestruneCanvas &canvas)
    {
        core::FileChangeJournal *journal = canvas.changes().file_notifier()->journal();
        m_connection = QObject::connect(journal, &core::FileChangeJournal::recorded,
                                        [this](const core::FileChangeNotice &notice) {
                                            if (notice.shape == core::FileChangeNotice::Shape::summary) {
                                                m_told = true;
                                                m_missing = notice.newly_missing;
                                            }
                                        });
    }
    ~SummaryTold() { QObject::disconnect(m_connection); }

    bool told() const { return m_told; }
    qint64 missing() const { return m_missing; }

private:
    QMetaObject::Connection m_connection;
    bool m_told = false;
    qint64 m_missing = 0;
};

constexpr int kStartTimeoutMs = 600000;

// From the canvas's construction to the summary of the start-up comparison
// stored and told, with every missing target in the history.
void BM_StartWithMissingTargets(benchmark::State &state)
{
    const int count = int(state.range(0));
    MissingDesktop &desktop = missing_desktop(count);
    LoopWatch watch;
    double peak_mb = 0;
    qint64 missing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = fresh_copy(desktop, QStringLiteral("start.db"));
        auto db = std::make_shared<core::DatabaseManager>(path);
        reset_peak_memory();
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        auto canvas = kestrune::ui::desktop::DesktopSession::build_canvas(db);
        canvas->show();
        const double built_ms = clock.nsecsElapsed() / 1e6;
        SummaryTold summary(*canvas);
        watch = LoopWatch();
        watch.run([&] { return summary.told(); }, kStartTimeoutMs);

        state.PauseTiming();
        peak_mb = status_mb("VmHWM:");
        missing = summary.missing();
        state.SetIterationTime((built_ms + watch.elapsed_ms) / 1000.0);
        if (!watch.finished)
            state.SkipWithError("the start-up summary was not told");
        canvas.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        db->close_connections();
        state.ResumeTiming();
    }
    state.counters["missing"] = double(missing);
    state.counters["longest_stall_ms"] = watch.longest_ms;
    state.counters["stall_cpu_ms"] = watch.longest_cpu_ms;
    state.counters["peak_rss_mb"] = peak_mb;
}
BENCHMARK(BM_StartWithMissingTargets)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// From the canvas's construction to the summary of the start-up comparison
// told, over a shown workspace whose places overlap. "first_frame_ms" is
// the construction (the first load with it) to the first paint;
// "longest_stall_ms" the longest the GUI thread then stayed away from its
// event loop. "moved" is how many places the start changed, "place_writes"
// the statements that stored them and "place_write_blocks" the write
// blocks those ran in.
void BM_StartWithOverlappingPlaces(benchmark::State &state)
{
    const int count = int(state.range(0));
    OverlappingDesktop &desktop = overlapping_desktop(count);
    PlaceWrites &writes = PlaceWrites::counting();
    LoopWatch watch;
    std::vector<double> first_frames;
    double peak_mb = 0;
    qint64 moved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = fresh_copy(desktop, QStringLiteral("overlapping.db"));
        auto db = std::make_shared<core::DatabaseManager>(path);
        reset_peak_memory();
        writes.reset();
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        auto canvas = kestrune::ui::desktop::DesktopSession::build_canvas(db);
        canvas->show();
        SummaryTold summary(*canvas);
        watch = LoopWatch();
        double first_frame_ms = -1;
        watch.run(
            [&] {
                if (first_frame_ms < 0 && canvas->_paint_count() > 0)
                    first_frame_ms = clock.nsecsElapsed() / 1e6;
                return summary.told() && first_frame_ms >= 0;
            },
            kStartTimeoutMs);

        state.PauseTiming();
        peak_mb = status_mb("VmHWM:");
        first_frames.push_back(first_frame_ms);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (!watch.finished)
            state.SkipWithError("the start-up summary was not told");
        canvas.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        db->close_connections();
        {
            auto base = std::make_shared<core::DatabaseManager>(desktop.base);
            QHash<qint64, std::pair<qint64, qint64>> stored;
            for (const core::DesktopItemPlace &place : core::VirtualEngine(base).get_desktop_item_places(desktop.shown))
                stored.insert(place.id, {place.pos_x, place.pos_y});
            moved = 0;
            for (const core::DesktopItemPlace &place : core::VirtualEngine(db).get_desktop_item_places(desktop.shown))
                moved += stored.value(place.id) != std::pair(place.pos_x, place.pos_y) ? 1 : 0;
            base->close_connections();
            db->close_connections();
        }
        state.ResumeTiming();
    }
    std::sort(first_frames.begin(), first_frames.end());
    state.counters["first_frame_ms"] = first_frames.empty() ? -1 : first_frames[first_frames.size() / 2];
    state.counters["longest_stall_ms"] = watch.longest_ms;
    state.counters["stall_cpu_ms"] = watch.longest_cpu_ms;
    state.counters["peak_rss_mb"] = peak_mb;
    state.counters["moved"] = double(moved);
    state.counters["place_writes"] = writes.statements();
    state.counters["place_write_blocks"] = writes.blocks();
}
BENCHMARK(BM_StartWithOverlappingPlaces)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// A switch from the shown workspace to the imported one, once the start-up
// work is done, until the canvas has painted it.
void BM_SwitchToMissingWorkspace(benchmark::State &state)
{
    const int count = int(state.range(0));
    MissingDesktop &desktop = missing_desktop(count);
    const QString path = fresh_copy(desktop, QStringLiteral("switch.db"));
    auto db = std::make_shared<core::DatabaseManager>(path);
    auto canvas = kestrune::ui::desktop::DesktopSession::build_canvas(db);
    canvas->show();
    {
        SummaryTold summary(*canvas);
        LoopWatch settle;
        settle.run([&] { return summary.told(); }, kStartTimeoutMs);
        if (!settle.finished) {
            state.SkipWithError("the start-up summary was not told");
            return;
        }
    }
    bench::wait_for_start_up_work(*canvas);
    double longest = 0;
    double longest_cpu = 0;
    double peak_mb = 0;
    reset_peak_memory();
    for (auto _ : state) {
        const int painted = canvas->_paint_count();
        LoopWatch watch;
        watch.run([&] { return canvas->_paint_count() > painted; }, 60000,
                  [&] { canvas->switch_workspace(desktop.imported); });

        state.PauseTiming();
        state.SetIterationTime(watch.elapsed_ms / 1000.0);
        longest = std::max(longest, watch.longest_ms);
        longest_cpu = std::max(longest_cpu, watch.longest_cpu_ms);
        peak_mb = std::max(peak_mb, status_mb("VmHWM:"));
        if (!watch.finished)
            state.SkipWithError("the imported workspace was not painted");
        canvas->switch_workspace(desktop.shown);
        bench::wait_for_paint(*canvas, canvas->_paint_count());
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["widgets"] = double(canvas->_icon_widgets().size());
    state.counters["longest_stall_ms"] = longest;
    state.counters["stall_cpu_ms"] = longest_cpu;
    state.counters["peak_rss_mb"] = peak_mb;
    canvas.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_SwitchToMissingWorkspace)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
