// Exec to the first painted frame, the program against a bare Qt window:
// on one private 1920 x 1080 X server with openbox, in one run, the built
// program with its items on the active workspace (real files, a column of
// eight every 112 pixels, so most lie past the screen's right edge) and
// the bare window of bench/bare_window (one full-screen QWidget filled with
// one colour) are started in turns, each from a QProcess start to the
// moment its frame is on the screen, read back from the X server.
//
// What counts as painted is what a user waits for: a rectangle of the
// screen showing what it will go on showing. For the program that is the
// cell of its first item (the wallpaper with the icon and its caption over
// it), for the bare window the same rectangle in its colour; the figure is
// when that rectangle took the content it then kept for kStableMs. A frame
// of the canvas without its icons, or over a colour the wallpaper replaces
// at once, does not count. "dock_ms" is the same figure for a rectangle in
// the middle of the dock; "program_cpu_ms" is how long the program's main
// thread had run by its first frame, which a busy machine disturbs less.
//
// A third program is timed the same way in each iteration: the floor of
// bench/first_frame_floor, which paints the program's first screen (the
// wallpaper, the items on the screen with their icon and caption, a small
// window with text at the top) and does nothing else. "floor_ms" is its
// figure, "floor_ratio" its ratio to the bare window, and "over_floor" the
// program's ratio to it: what the screen's content costs, and what the
// program adds to that.
//
// KESTRUNE_BENCH_PROGRAM names another program to start: an installed
// packaged build (cmake --install), which finds its pictures in its share
// folder where a packaged build tree has none.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/program_home.h"
#include "support/x11/x11_session.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace kestrune;

namespace {

#ifdef KESTRUNE_PROGRAM_PATH
const QString kBuiltProgram = QStringLiteral(KESTRUNE_PROGRAM_PATH);
#else
const QString kBuiltProgram;
#endif
#ifdef KESTRUNE_BARE_WINDOW_PATH
const QString kBareWindow = QStringLiteral(KESTRUNE_BARE_WINDOW_PATH);
#else
const QString kBareWindow;
#endif
#if defined(KESTRUNE_FIRST_FRAME_FLOOR_PATH) && defined(KESTRUNE_FLOOR_WALLPAPER)
const QString kFloor = QStringLiteral(KESTRUNE_FIRST_FRAME_FLOOR_PATH);
const QString kFloorWallpaper = QStringLiteral(KESTRUNE_FLOOR_WALLPAPER);
#else
const QString kFloor;
const QString kFloorWallpaper;
#endif

// A rectangle's content counts once it has stayed unchanged this long.
constexpr int kStableMs = 500;
constexpr int kWatchMs = 15000;
constexpr int kRowsPerColumn = 8;
// The first item's cell on the canvas.
const QRect kFirstCell(40, 80, 96, 100);

QString program()
{
    const QString chosen = qEnvironmentVariable("KESTRUNE_BENCH_PROGRAM");
    return chosen.isEmpty() ? kBuiltProgram : chosen;
}

test::X11Session &session()
{
    static const bool sized = qputenv("KESTRUNE_X11_SCREEN", "1920x1080");
    static test::X11Session instance;
    Q_UNUSED(sized);
    return instance;
}

// Milliseconds the main thread of `pid` has run, from its schedstat; -1
// when unreadable.
double main_thread_cpu_ms(qint64 pid)
{
    QFile schedstat(QStringLiteral("/proc/%1/task/%1/schedstat").arg(pid));
    if (pid <= 0 || !schedstat.open(QIODevice::ReadOnly))
        return -1;
    return schedstat.readAll().split(' ').value(0).toDouble() / 1e6;
}

// One watched rectangle: when it first took a content other than the one
// before the start and kept it for kStableMs, and the main thread's run
// time at that change.
struct Watched
{
    QRect rect;
    size_t shown = 0;
    double since_ms = 0;
    size_t before = 0;
    std::optional<double> settled_ms;
    double cpu_at_change_ms = -1;
    double settled_cpu_ms = -1;
};

// Polls the rectangles from `clock`'s start until each has settled on a
// content of its own, or kWatchMs have passed.
void watch(bench::ScreenReader &screen, const QElapsedTimer &clock, qint64 pid, std::vector<Watched> &watched)
{
    while (clock.elapsed() < kWatchMs) {
        bool all = true;
        for (Watched &one : watched) {
            if (one.settled_ms)
                continue;
            const size_t now = screen.digest(one.rect);
            const double at = clock.nsecsElapsed() / 1e6;
            if (now != one.shown) {
                one.shown = now;
                one.since_ms = at;
                one.cpu_at_change_ms = main_thread_cpu_ms(pid);
            } else if (now != one.before && at - one.since_ms >= kStableMs) {
                one.settled_ms = one.since_ms;
                one.settled_cpu_ms = one.cpu_at_change_ms;
            }
            all = all && one.settled_ms.has_value();
        }
        if (all)
            return;
        QThread::usleep(500);
    }
}

// A home of its own for the program, its database holding `items` items on
// each of the first `workspaces` workspaces, the active one first.
class ProgramHome : public bench::ProgramFolders
{
public:
    ProgramHome(int workspaces, int items) { fill(database_path(), workspaces, items); }

private:
    void fill(const QString &db_path, int workspaces, int items)
    {
        auto db = std::make_shared<core::DatabaseManager>(db_path);
        core::VirtualEngine engine(db);
        while (engine.list_workspaces().size() < workspaces)
            engine.create_workspace(QStringLiteral("Workspace %1").arg(engine.list_workspaces().size()));
        const qint64 active = *engine.get_active_workspace().id;
        QList<qint64> filled{active};
        for (const core::Workspace &workspace : engine.list_workspaces()) {
            if (filled.size() < workspaces && *workspace.id != active)
                filled << *workspace.id;
        }
        for (int index = 0; index < filled.size(); ++index)
            engine.add_desktop_items_batch(specs(filled[index], index, items), false);
    }

    QList<core::DesktopItemSpec> specs(qint64 workspace_id, int workspace_index, int items) const
    {
        QList<core::DesktopItemSpec> specs;
        for (int index = 0; index < items; ++index) {
            const QString file = path("files") + QStringLiteral("/w%1-doc%2.txt").arg(workspace_index).arg(index);
            QFile(file).open(QIODevice::WriteOnly);
            core::DesktopItemSpec spec;
            spec.workspace_id = workspace_id;
            spec.name = QStringLiteral("Document %1.txt").arg(index);
            spec.target_path = file;
            spec.pos_x = kFirstCell.x() + 112 * (index / kRowsPerColumn);
            spec.pos_y = kFirstCell.y() + 116 * (index % kRowsPerColumn);
            specs << spec;
        }
        return specs;
    }
};

// One start of a program, stopped and reaped when it goes.
class Started
{
public:
    // `keep_output`: what it prints is read by output(), else dropped.
    Started(const QString &path, const QStringList &arguments, const QProcessEnvironment &env, bool keep_output)
        : m_path(path)
        , m_arguments(arguments)
    {
        m_process.setProcessEnvironment(env);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        if (!keep_output)
            m_process.setStandardOutputFile(QProcess::nullDevice());
    }
    ~Started()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    Started(const Started &) = delete;
    Started &operator=(const Started &) = delete;

    void start() { m_process.start(m_path, m_arguments); }
    // What it printed so far, waiting a moment for a first line.
    QByteArray output()
    {
        if (m_process.bytesAvailable() == 0)
            m_process.waitForReadyRead(2000);
        return m_process.readAllStandardOutput();
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }

private:
    QString m_path;
    QStringList m_arguments;
    QProcess m_process;
};

struct Frame
{
    std::vector<double> ms;  // when each rectangle settled
    double main_cpu_ms = -1; // the main thread's run time when the first did
};

// The settled times of `rects` for one start of `path`; none when a
// rectangle never settled.
std::optional<Frame> first_frame(const QString &path, const QStringList &arguments, const QProcessEnvironment &env,
                                 const std::vector<QRect> &rects, QByteArray *output = nullptr)
{
    bench::ScreenReader screen(session().display());
    std::vector<Watched> watched;
    for (const QRect &rect : rects) {
        const size_t before = screen.digest(rect);
        watched.push_back(Watched{rect, before, 0, before, std::nullopt});
    }
    Started started(path, arguments, env, output != nullptr);
    QElapsedTimer clock;
    clock.start();
    started.start();
    watch(screen, clock, started.pid(), watched);
    if (output)
        *output = started.output();
    Frame frame;
    for (const Watched &one : watched) {
        if (!one.settled_ms)
            return std::nullopt;
        frame.ms.push_back(*one.settled_ms);
    }
    frame.main_cpu_ms = watched.front().settled_cpu_ms;
    return frame;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool ready(benchmark::State &state)
{
    if (program().isEmpty() || kBareWindow.isEmpty() || kFloor.isEmpty()) {
        state.SkipWithError("the program, the bare window or the floor was not built");
        return false;
    }
    if (!session().running()) {
        const std::string why =
            ("no private X server: " + session().skip_reason() + session().failure()).toStdString();
        state.SkipWithError(why.c_str());
        return false;
    }
    return true;
}

// Each iteration starts the bare window, the floor, then the program in a
// fresh home.
void BM_ProgramFirstFrameAgainstBareWindow(benchmark::State &state)
{
    if (!ready(state))
        return;
    const int items = int(state.range(0));
    const int workspaces = int(state.range(1));
    const QSize screen = bench::ScreenReader(session().display()).size();
    const QRect dock_middle(screen.width() / 2 - 20, 16, 40, 16);
    std::vector<double> bare;
    std::vector<double> floors;
    std::vector<double> canvas;
    std::vector<double> dock;
    std::vector<double> cpu;
    for (auto _ : state) {
        state.PauseTiming();
        QByteArray said;
        const std::optional<Frame> window =
            first_frame(kBareWindow, {}, bench::display_environment(session().display()), {kFirstCell}, &said);
        if (!window || !said.contains("first paint")) {
            state.SkipWithError("the bare window did not paint");
            return;
        }
        const std::optional<Frame> least = first_frame(kFloor, {kFloorWallpaper},
                                                       bench::display_environment(session().display()),
                                                       {kFirstCell, dock_middle});
        if (!least) {
            state.SkipWithError("the floor's first item or its top window did not settle on the screen");
            return;
        }
        const ProgramHome home(workspaces, items);
        const std::optional<Frame> shown =
            first_frame(program(), {}, home.environment(session().display()), {kFirstCell, dock_middle});
        if (!shown) {
            state.SkipWithError("the program's first item or its dock did not settle on the screen");
            return;
        }
        bare.push_back(window->ms[0]);
        floors.push_back(least->ms[0]);
        canvas.push_back(shown->ms[0]);
        dock.push_back(shown->ms[1]);
        cpu.push_back(shown->main_cpu_ms);
        state.SetIterationTime(shown->ms[0] / 1000.0);
        state.ResumeTiming();
    }
    const double program_ms = median(canvas);
    const double bare_ms = median(bare);
    const double floor_ms = median(floors);
    state.counters["program_ms"] = program_ms;
    state.counters["dock_ms"] = median(dock);
    state.counters["program_cpu_ms"] = median(cpu);
    state.counters["bare_ms"] = bare_ms;
    state.counters["ratio"] = bare_ms > 0 ? program_ms / bare_ms : -1;
    state.counters["floor_ms"] = floor_ms;
    state.counters["floor_ratio"] = bare_ms > 0 ? floor_ms / bare_ms : -1;
    state.counters["over_floor"] = floor_ms > 0 ? program_ms / floor_ms : -1;
}
BENCHMARK(BM_ProgramFirstFrameAgainstBareWindow)
    ->Args({1000, 1})
    ->Args({500, 5})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

} // namespace
