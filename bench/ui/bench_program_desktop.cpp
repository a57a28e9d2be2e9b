// The whole program as a user meets it, on a private X server with openbox:
// from exec to a settled screen with every icon painted, and the resident
// memory once it has settled. The screen is read back from the X server, so
// the figures include everything between the program and the pixels.
//
// A third figure is the start with a huge active workspace: from exec to
// the answer a second launch's --send-to-workspace gets from the instance;
// a fourth the same over a workspace whose stored places overlap.
//
// "Settled" means the screen has not changed for kQuietMs; the figure is the
// time of the last change before that, and "first" the time of the first
// change after the starting point.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/program_home.h"
#include "support/worlds/document_items.h"
#include "support/x11/x11_session.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>
#ifdef KESTRUNE_HAVE_XTEST
#include <xcb/xtest.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

using namespace kestrune;

namespace {

#ifdef KESTRUNE_PROGRAM_PATH
const QString kProgram = QStringLiteral(KESTRUNE_PROGRAM_PATH);
#else
const QString kProgram;
#endif

constexpr int kQuietMs = 1500;
constexpr int kSettleTimeoutMs = 60000;

// The X server of the whole benchmark run, started on first use.
test::X11Session &session()
{
    static test::X11Session instance;
    return instance;
}

struct Settle
{
    double first_ms = -1; // first change after the start, -1 when none
    double last_ms = -1;  // last change before the screen stayed quiet
    // CPU time the program had used by the last change: its main thread
    // and all its threads. Less noisy than the wall time on a busy machine.
    double main_cpu_ms = -1;
    double cpu_ms = -1;
};

// Milliseconds a thread has run, from its schedstat; -1 when unreadable.
double thread_cpu_ms(const QString &task_dir)
{
    QFile schedstat(task_dir + QStringLiteral("/schedstat"));
    if (!schedstat.open(QIODevice::ReadOnly))
        return -1;
    return schedstat.readAll().split(' ').value(0).toDouble() / 1e6;
}

// The CPU time of `pid` so far: its main thread, and all its threads.
std::pair<double, double> process_cpu_ms(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    const double main_thread = thread_cpu_ms(tasks + QStringLiteral("/%1").arg(pid));
    double all = 0;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        all += std::max(0.0, thread_cpu_ms(tasks + QLatin1Char('/') + task));
    return {main_thread, all};
}

// Watches the screen from `clock`'s start until it stays unchanged for
// kQuietMs; `baseline` is the screen's digest at the start. With a `pid`,
// the program's CPU time is read at each change.
Settle watch_until_settled(bench::ScreenReader &screen, const QElapsedTimer &clock, size_t baseline, qint64 pid = 0)
{
    Settle settle;
    size_t last = baseline;
    double last_change = 0;
    while (clock.elapsed() < kSettleTimeoutMs) {
        const size_t now_digest = screen.digest();
        const double now = clock.nsecsElapsed() / 1e6;
        if (now_digest != last) {
            last = now_digest;
            last_change = now;
            if (settle.first_ms < 0)
                settle.first_ms = now;
            settle.last_ms = now;
            if (pid > 0)
                std::tie(settle.main_cpu_ms, settle.cpu_ms) = process_cpu_ms(pid);
        } else if (settle.first_ms >= 0 && now - last_change >= kQuietMs) {
            break;
        }
        QThread::msleep(2);
    }
    return settle;
}

// Resident memory of a process in MB, from /proc.
double resident_mb(qint64 pid, const char *field = "VmRSS:")
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

#ifdef KESTRUNE_HAVE_XTEST
// The key code the server maps to `keysym`; 0 when none does.
xcb_keycode_t keycode_of(xcb_connection_t *connection, xcb_keysym_t keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(count)), nullptr);
    if (!mapping)
        return 0;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    const int per_code = mapping->keysyms_per_keycode;
    xcb_keycode_t found = 0;
    for (int index = 0; index < count * per_code && !found; ++index) {
        if (keysyms[index] == keysym)
            found = xcb_keycode_t(setup->min_keycode + index / per_code);
    }
    std::free(mapping);
    return found;
}

// Presses and releases a chord through XTest, as the keyboard would.
void press_chord(bench::ScreenReader &screen, const std::vector<xcb_keysym_t> &keysyms)
{
    std::vector<xcb_keycode_t> codes;
    for (xcb_keysym_t keysym : keysyms)
        codes.push_back(keycode_of(screen.connection(), keysym));
    for (xcb_keycode_t code : codes)
        xcb_test_fake_input(screen.connection(), XCB_KEY_PRESS, code, XCB_CURRENT_TIME, screen.root(), 0, 0, 0);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        xcb_test_fake_input(screen.connection(), XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, screen.root(), 0, 0, 0);
    xcb_flush(screen.connection());
}
#endif

// A home of its own for the program: data, config, cache and runtime folders,
// the database filled with `workspaces` workspaces of `items` items each.
class ProgramHome : public bench::ProgramFolders
{
public:
    // `only_active`: the other workspaces stay as the first start made them.
    ProgramHome(int workspaces, int items, bool only_active = false)
        : m_only_active(only_active)
    {
        fill(database_path(), workspaces, items);
    }

    // Fills the workspace at `index` in display order with `count` grid
    // items whose targets do not exist here, as an import from another
    // machine leaves it.
    void add_missing_items(int index, int count) { add_missing_items_at(index, count, test::grid_place); }

    // Fills the workspace at `index` with `count` items whose targets do
    // not exist here, stored on another machine's tighter grid: each lies
    // on top of its neighbours.
    void add_overlapping_missing_items(int index, int count)
    {
        add_missing_items_at(index, count, test::overlapping_place);
    }

    // The program's flight log so far.
    QByteArray flight_log() const
    {
        QFile log(path("data") + QStringLiteral("/Kestrune/logs/blackbox.log"));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    QString file(const QString &name) const { return path("files") + QLatin1Char('/') + name; }
    qint64 active_workspace() const { return m_active_workspace; }

    // Whether the channel's socket exists yet: the instance listens. (Its
    // lock file is no sign: the start takes and lets go of the lock once to
    // test it before it listens.)
    bool channel_listening() const
    {
        QDirIterator entries(path("runtime"), QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            entries.next();
            const QString name = entries.fileName();
            if (name.startsWith(QStringLiteral("Kestrune_SingleInstance")) && !name.endsWith(QStringLiteral(".lock")))
                return true;
        }
        return false;
    }

private:
    void add_missing_items_at(int index, int count, const std::function<QPoint(int)> &place)
    {
        auto db = std::make_shared<core::DatabaseManager>(database_path());
        core::VirtualEngine engine(db);
        const qint64 workspace = *engine.list_workspaces().at(index).id;
        const QString gone = root() + QStringLiteral("/elsewhere");
        test::add_document_items(
            engine, workspace, count, [&gone](int item) { return gone + QStringLiteral("/doc%1.txt").arg(item); },
            place);
    }

    void fill(const QString &db_path, int workspaces, int items)
    {
        auto db = std::make_shared<core::DatabaseManager>(db_path);
        core::VirtualEngine engine(db);
        while (engine.list_workspaces().size() < workspaces)
            engine.create_workspace(QStringLiteral("Workspace %1").arg(engine.list_workspaces().size()));
        m_active_workspace = *engine.get_active_workspace().id;
        int workspace_index = 0;
        for (const core::Workspace &workspace : engine.list_workspaces()) {
            if (m_only_active && workspace.id != m_active_workspace)
                continue;
            QList<core::DesktopItemSpec> specs;
            for (int index = 0; index < items; ++index) {
                const QString file = this->file(QStringLiteral("w%1-doc%2.txt").arg(workspace_index).arg(index));
                QFile touch(file);
                touch.open(QIODevice::WriteOnly);
                core::DesktopItemSpec spec;
                spec.workspace_id = *workspace.id;
                spec.name = QStringLiteral("Document %1.txt").arg(index);
                spec.target_path = file;
                spec.pos_x = 40 + 112 * (index / 6);
                spec.pos_y = 80 + 116 * (index % 6);
                specs << spec;
            }
            engine.add_desktop_items_batch(specs, false);
            ++workspace_index;
        }
    }

    bool m_only_active = false;
    qint64 m_active_workspace = 0;
};

// One run of the program in its home; stopped and reaped when it goes.
class RunningProgram
{
public:
    RunningProgram(const ProgramHome &home, const QByteArray &display)
    {
        m_process.setProcessEnvironment(home.environment(display));
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
    }
    ~RunningProgram()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    RunningProgram(const RunningProgram &) = delete;
    RunningProgram &operator=(const RunningProgram &) = delete;

    void start(const QStringList &arguments = {}) { m_process.start(kProgram, arguments); }
    bool wait_started() { return m_process.waitForStarted(kSettleTimeoutMs); }
    // Waits for the run to end by itself and gives what it printed.
    QByteArray finish()
    {
        m_process.waitForFinished(kSettleTimeoutMs);
        return m_process.readAllStandardOutput();
    }
    void keep_output() { m_process.setStandardOutputFile(QString()); }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

bool ready(benchmark::State &state)
{
    if (kProgram.isEmpty()) {
        state.SkipWithError("the program was not built");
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

void report(benchmark::State &state, const std::vector<Settle> &runs, const std::vector<double> &memory)
{
    auto median = [](std::vector<double> values) {
        if (values.empty())
            return -1.0;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::vector<double> firsts;
    std::vector<double> lasts;
    std::vector<double> main_cpu;
    std::vector<double> cpu;
    for (const Settle &run : runs) {
        firsts.push_back(run.first_ms);
        lasts.push_back(run.last_ms);
        if (run.cpu_ms >= 0) {
            main_cpu.push_back(run.main_cpu_ms);
            cpu.push_back(run.cpu_ms);
        }
    }
    state.counters["first_change_ms"] = median(firsts);
    state.counters["settled_ms"] = median(lasts);
    if (!cpu.empty()) {
        state.counters["main_cpu_ms"] = median(main_cpu);
        state.counters["cpu_ms"] = median(cpu);
    }
    if (!memory.empty())
        state.counters["rss_mb"] = median(memory);
}

// Exec to the settled screen, 5 workspaces of 500 items; the resident
// memory is read once the screen has settled.
void BM_ProgramExecToIconsPainted(benchmark::State &state)
{
    if (!ready(state))
        return;
    const int items = static_cast<int>(state.range(0));
    const int workspaces = static_cast<int>(state.range(1));
    std::vector<Settle> runs;
    std::vector<double> memory;
    for (auto _ : state) {
        state.PauseTiming();
        ProgramHome home(workspaces, items);
        bench::ScreenReader screen(session().display());
        const size_t baseline = screen.digest();
        RunningProgram program(home, session().display());
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        program.start();
        const Settle settle = watch_until_settled(screen, clock, baseline, program.pid());

        state.PauseTiming();
        runs.push_back(settle);
        memory.push_back(resident_mb(program.pid()));
        state.SetIterationTime(settle.last_ms / 1000.0);
        state.ResumeTiming();
    }
    report(state, runs, memory);
}
BENCHMARK(BM_ProgramExecToIconsPainted)
    ->Args({500, 5})
    ->Args({1000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Times, for each iteration, exec of an instance in the home `make_home`
// gives to the answer a launch's --send-to-workspace gets; the launch
// starts as soon as the channel listens, and "launch_wait_ms" is from the
// channel's socket to the answer.
void time_launch_answers(benchmark::State &state, const std::function<std::unique_ptr<ProgramHome>()> &make_home)
{
    std::vector<double> launch_waits;
    for (auto _ : state) {
        state.PauseTiming();
        const std::unique_ptr<ProgramHome> made = make_home();
        ProgramHome &home = *made;
        RunningProgram program(home, session().display());
        RunningProgram launch(home, session().display());
        launch.keep_output();
        const QString sent = home.file(QStringLiteral("sent while starting.txt"));
        QFile(sent).open(QIODevice::WriteOnly);
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        program.start();
        program.wait_started();
        while (!home.channel_listening() && clock.elapsed() < kSettleTimeoutMs && program.running())
            QThread::msleep(1);
        const double listening_ms = clock.nsecsElapsed() / 1e6;
        launch.start({QStringLiteral("--send-to-workspace"), QString::number(home.active_workspace()), sent});
        const QByteArray said = launch.finish();
        const double answered_ms = clock.nsecsElapsed() / 1e6;

        state.PauseTiming();
        if (!said.contains("Sent '")) {
            state.SkipWithError(("the instance did not answer the launch: " + said.trimmed()).toStdString().c_str());
            break;
        }
        launch_waits.push_back(answered_ms - listening_ms);
        state.SetIterationTime(answered_ms / 1000.0);
        state.ResumeTiming();
    }
    std::sort(launch_waits.begin(), launch_waits.end());
    if (!launch_waits.empty())
        state.counters["launch_wait_ms"] = launch_waits[launch_waits.size() / 2];
}

// Exec of an instance whose active workspace holds `items` items, to the
// answer its channel gives a second launch's --send-to-workspace. The
// launch starts as soon as the instance's channel listens, as a launch
// made a moment after the first would; "launch_wait_ms" is how long
// that launch itself waited.
void BM_ProgramHugeStartAnswersLaunch(benchmark::State &state)
{
    if (!ready(state))
        return;
    const int items = static_cast<int>(state.range(0));
    time_launch_answers(state, [items] { return std::make_unique<ProgramHome>(1, items, true); });
}
BENCHMARK(BM_ProgramHugeStartAnswersLaunch)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Exec of an instance whose active workspace holds `items` items stored on
// top of each other (96 px apart) with targets missing, so the start moves
// most of them, to the answer a launch's --send-to-workspace gets; the
// launch starts as soon as the channel listens. "launch_wait_ms" is from
// the channel's socket to the answer.
void BM_ProgramOverlappingStartAnswersLaunch(benchmark::State &state)
{
    if (!ready(state))
        return;
    const int items = static_cast<int>(state.range(0));
    time_launch_answers(state, [items] {
        auto home = std::make_unique<ProgramHome>(1, 0, true);
        home->add_overlapping_missing_items(0, items);
        return home;
    });
}
BENCHMARK(BM_ProgramOverlappingStartAnswersLaunch)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// An instance whose second workspace holds 100 000 items whose targets are
// all missing (an import from another machine), beside a shown one of 20
// files. From the moment it listens until its history has taken every
// missing target on, a launch sends a file every half second; the longest
// a launch waited is "longest_answer_ms" (a launch's own start included).
// Then Ctrl+Shift+2, the global twin of Ctrl+2, switches to the imported
// workspace: "switch_ms" is the press to the settled screen. "peak_rss_mb"
// is the instance's peak resident memory over the whole run.
void BM_ProgramMissingTargetsAnswersAndSwitches(benchmark::State &state)
{
#ifndef KESTRUNE_HAVE_XTEST
    state.SkipWithError("built without the XTest extension");
    return;
#else
    if (!ready(state))
        return;
    const int items = static_cast<int>(state.range(0));
    std::vector<double> longest_answers;
    std::vector<double> reported;
    std::vector<double> switches;
    std::vector<double> peaks;
    int sends = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ProgramHome home(5, 20, true);
        home.add_missing_items(1, items);
        bench::ScreenReader screen(session().display());
        RunningProgram program(home, session().display());
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        program.start();
        program.wait_started();
        while (!home.channel_listening() && clock.elapsed() < kSettleTimeoutMs && program.running())
            QThread::msleep(1);
        double longest = 0;
        double reported_ms = -1;
        for (int send = 0; reported_ms < 0 && clock.elapsed() < 180000 && program.running(); ++send) {
            const QString sent = home.file(QStringLiteral("sent %1.txt").arg(send));
            QFile(sent).open(QIODevice::WriteOnly);
            RunningProgram launch(home, session().display());
            launch.keep_output();
            QElapsedTimer waited;
            waited.start();
            launch.start({QStringLiteral("--send-to-workspace"), QString::number(home.active_workspace()), sent});
            const QByteArray said = launch.finish();
            longest = std::max(longest, waited.nsecsElapsed() / 1e6);
            ++sends;
            if (!said.contains("Sent '")) {
                state.SkipWithError(("a launch was not answered: " + said.trimmed()).toStdString().c_str());
                return;
            }
            if (home.flight_log().contains("kind=reconcile_summary"))
                reported_ms = clock.nsecsElapsed() / 1e6;
            QThread::msleep(500);
        }
        if (reported_ms < 0) {
            state.SkipWithError("the missing targets were not reported within three minutes");
            return;
        }
        watch_until_settled(screen, clock, screen.digest());

        const size_t baseline = screen.digest();
        QElapsedTimer pressed;
        pressed.start();
        press_chord(screen, {0xffe3 /* Control_L */, 0xffe1 /* Shift_L */, 0x32 /* 2 */});
        const Settle settle = watch_until_settled(screen, pressed, baseline);
        if (settle.first_ms < 0) {
            state.SkipWithError("the screen did not change after Ctrl+Shift+2");
            return;
        }

        state.PauseTiming();
        longest_answers.push_back(longest);
        reported.push_back(reported_ms);
        switches.push_back(settle.last_ms);
        peaks.push_back(resident_mb(program.pid(), "VmHWM:"));
        state.SetIterationTime(settle.last_ms / 1000.0);
        state.ResumeTiming();
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? -1.0 : values[values.size() / 2];
    };
    state.counters["longest_answer_ms"] = median(longest_answers);
    state.counters["reported_ms"] = median(reported);
    state.counters["switch_ms"] = median(switches);
    state.counters["peak_rss_mb"] = median(peaks);
    state.counters["sends"] = sends;
#endif
}
BENCHMARK(BM_ProgramMissingTargetsAnswersAndSwitches)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A workspace switch as the user makes it: Ctrl+Shift+Right pressed on the
// program's canvas, to the settled screen (the dock's glass cross-fade
// included), 500 items on each of 5 workspaces; ten switches in a row, the
// median. "first_change_ms" is the first change on screen after the press.
void BM_ProgramWorkspaceSwitch(benchmark::State &state)
{
#ifndef KESTRUNE_HAVE_XTEST
    state.SkipWithError("built without the XTest extension");
    return;
#else
    if (!ready(state))
        return;
    constexpr int kSwitches = 10;
    const int items = static_cast<int>(state.range(0));
    const int workspaces = static_cast<int>(state.range(1));
    ProgramHome home(workspaces, items);
    bench::ScreenReader screen(session().display());
    RunningProgram program(home, session().display());
    {
        const size_t before = screen.digest();
        QElapsedTimer clock;
        clock.start();
        program.start();
        watch_until_settled(screen, clock, before);
    }
    std::vector<Settle> runs;
    for (auto _ : state) {
        for (int index = 0; index < kSwitches; ++index) {
            const size_t baseline = screen.digest();
            QElapsedTimer clock;
            clock.start();
            press_chord(screen, {0xffe3 /* Control_L */, 0xffe1 /* Shift_L */, 0xff53 /* Right */});
            const Settle settle = watch_until_settled(screen, clock, baseline);
            if (settle.first_ms < 0) {
                state.SkipWithError("the screen did not change after the key press");
                return;
            }
            runs.push_back(settle);
        }
        std::vector<double> lasts;
        for (const Settle &run : runs)
            lasts.push_back(run.last_ms);
        std::sort(lasts.begin(), lasts.end());
        state.SetIterationTime(lasts[lasts.size() / 2] / 1000.0);
    }
    report(state, runs, {});
#endif
}
BENCHMARK(BM_ProgramWorkspaceSwitch)->Args({500, 5})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
