// The whole program as a user meets it, on a private X server with openbox:
// from exec to a settled screen with every icon painted, and the resident
// memory once it has settled. The screen is read back from the X server, so
// the figures include everything between the program and the pixels.
//
// "Settled" means the screen has not changed for kQuietMs; the figure is the
// time of the last change before that, and "first" the time of the first
// change after the starting point.

#include "core/database.h"
#include "core/engine.h"
#include "support/x11_session.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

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

// Reads the root window back from the X server and tells whether it changed.
class ScreenWatch
{
public:
    explicit ScreenWatch(const QByteArray &display)
        : m_connection(xcb_connect(display.constData(), nullptr))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_width = screen->width_in_pixels;
        m_height = screen->height_in_pixels;
    }
    ~ScreenWatch() { xcb_disconnect(m_connection); }
    ScreenWatch(const ScreenWatch &) = delete;
    ScreenWatch &operator=(const ScreenWatch &) = delete;

    bool ok() const { return !xcb_connection_has_error(m_connection); }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // A digest of the whole screen.
    size_t digest()
    {
        xcb_get_image_reply_t *reply = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0, static_cast<uint16_t>(m_width),
                          static_cast<uint16_t>(m_height), ~0u),
            nullptr);
        if (!reply)
            return 0;
        const auto *data = reinterpret_cast<const char *>(xcb_get_image_data(reply));
        const size_t hash = qHashBits(data, static_cast<size_t>(xcb_get_image_data_length(reply)));
        std::free(reply);
        return hash;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    int m_width = 0;
    int m_height = 0;
};

struct Settle
{
    double first_ms = -1; // first change after the start, -1 when none
    double last_ms = -1;  // last change before the screen stayed quiet
};

// Watches the screen from `clock`'s start until it stays unchanged for
// kQuietMs; `baseline` is the screen's digest at the start.
Settle watch_until_settled(ScreenWatch &screen, const QElapsedTimer &clock, size_t baseline)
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
        } else if (settle.first_ms >= 0 && now - last_change >= kQuietMs) {
            break;
        }
        QThread::msleep(2);
    }
    return settle;
}

// Resident memory of a process in MB, from /proc.
double resident_mb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// A home of its own for the program: data, config, cache and runtime folders,
// the database filled with `workspaces` workspaces of `items` items each.
class ProgramHome
{
public:
    ProgramHome(int workspaces, int items)
    {
        for (const char *sub : {"data", "config", "cache", "runtime"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        QDir(path("data")).mkpath(QStringLiteral("Kestrune"));
        fill(path("data") + QStringLiteral("/Kestrune/kestrune.db"), workspaces, items);
    }

    QString path(const char *sub) const { return m_dir.filePath(QString::fromLatin1(sub)); }

    QProcessEnvironment environment(const QByteArray &display) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        return env;
    }

private:
    void fill(const QString &db_path, int workspaces, int items)
    {
        auto db = std::make_shared<core::DatabaseManager>(db_path);
        core::VirtualEngine engine(db);
        while (engine.list_workspaces().size() < workspaces)
            engine.create_workspace(QStringLiteral("Workspace %1").arg(engine.list_workspaces().size()));
        QDir(m_dir.path()).mkpath(QStringLiteral("files"));
        int workspace_index = 0;
        for (const core::Workspace &workspace : engine.list_workspaces()) {
            QList<core::DesktopItemSpec> specs;
            for (int index = 0; index < items; ++index) {
                const QString file = m_dir.filePath(QStringLiteral("files/w%1-doc%2.txt").arg(workspace_index).arg(index));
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

    QTemporaryDir m_dir;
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

    void start() { m_process.start(kProgram, {}); }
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
    for (const Settle &run : runs) {
        firsts.push_back(run.first_ms);
        lasts.push_back(run.last_ms);
    }
    state.counters["first_change_ms"] = median(firsts);
    state.counters["settled_ms"] = median(lasts);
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
        ScreenWatch screen(session().display());
        const size_t baseline = screen.digest();
        RunningProgram program(home, session().display());
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        program.start();
        const Settle settle = watch_until_settled(screen, clock, baseline);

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

} // namespace
