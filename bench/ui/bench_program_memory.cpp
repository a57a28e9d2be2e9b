// The whole program's memory against the number of items it shows: the
// built program on a private 1920 x 1080 X server with openbox, once with 1
// item and once with 1 000 on its active workspace (real files of one type,
// a column of eight every 112 pixels, so most lie past the screen's right
// edge). Once the screen has settled and the program has run for a while,
// the kernel's count of its anonymous memory is read from
// /proc/<pid>/smaps_rollup; the figure that matters is the growth per item.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/program_home.h"
#include "support/x11/x11_session.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace kestrune;

namespace {

#ifdef KESTRUNE_PROGRAM_PATH
const QString kBuiltProgram = QStringLiteral(KESTRUNE_PROGRAM_PATH);
#else
const QString kBuiltProgram;
#endif

// KESTRUNE_BENCH_PROGRAM names another build to measure the same way (an
// earlier one, to compare with).
QString program_path()
{
    const QString other = qEnvironmentVariable("KESTRUNE_BENCH_PROGRAM");
    return other.isEmpty() ? kBuiltProgram : other;
}

constexpr int kQuietMs = 1500;
constexpr int kSettleTimeoutMs = 60000;
// The start's deferred work (the target watcher, the menus, the wallpaper
// warm-up) has long run by then.
constexpr int kReadAfterMs = 12000;
constexpr int kRowsPerColumn = 8;

test::X11Session &session()
{
    // The size a user's screen has, so the share of items on it is real.
    static const bool sized = qputenv("KESTRUNE_X11_SCREEN", "1920x1080");
    static test::X11Session instance;
    Q_UNUSED(sized);
    return instance;
}

// Waits until the screen has changed and then stayed unchanged for kQuietMs.
bool wait_until_settled(bench::ScreenReader &screen, size_t baseline)
{
    QElapsedTimer clock;
    clock.start();
    size_t last = baseline;
    qint64 last_change = -1;
    while (clock.elapsed() < kSettleTimeoutMs) {
        const size_t now = screen.digest();
        if (now != last) {
            last = now;
            last_change = clock.elapsed();
        } else if (last_change >= 0 && clock.elapsed() - last_change >= kQuietMs) {
            return true;
        }
        QThread::msleep(5);
    }
    return false;
}

// The fields of /proc/<pid>/smaps_rollup in kB ("Anonymous", "Rss", ...).
std::map<QByteArray, double> memory_rollup(qint64 pid)
{
    std::map<QByteArray, double> fields;
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return fields;
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.endsWith(" kB"))
            fields[line.left(colon)] = line.mid(colon + 1).trimmed().split(' ').value(0).toDouble();
    }
    return fields;
}

// A home of the program's own with one workspace of `items` items.
class ProgramHome : public bench::ProgramFolders
{
public:
    explicit ProgramHome(int items)
        : m_items(items)
    {
        auto db = std::make_shared<core::DatabaseManager>(database_path());
        core::VirtualEngine engine(db);
        const qint64 workspace = *engine.get_active_workspace().id;
        // Shown before: no starter items join the ones laid out here.
        db->set_setting(QStringLiteral("ws_seeded_%1").arg(workspace), QStringLiteral("true"));
        QList<core::DesktopItemSpec> specs;
        for (int index = 0; index < items; ++index) {
            const QString file = path("files") + QStringLiteral("/note %1.txt").arg(index);
            QFile touch(file);
            touch.open(QIODevice::WriteOnly);
            touch.write("a note\n");
            core::DesktopItemSpec spec;
            spec.workspace_id = workspace;
            spec.name = QStringLiteral("note %1.txt").arg(index);
            spec.target_path = file;
            spec.pos_x = 40 + 112 * (index / kRowsPerColumn);
            spec.pos_y = 80 + 116 * (index % kRowsPerColumn);
            specs << spec;
        }
        engine.add_desktop_items_batch(specs, false);
    }

    int items() const { return m_items; }

private:
    int m_items;
};

// With KESTRUNE_SHOT_DIR set, the settled screen goes there as
// program_<items>_items.png, to hold against another build's.
void save_screen(bench::ScreenReader &screen, int items)
{
    const QString dir = qEnvironmentVariable("KESTRUNE_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    screen.image().save(QDir(dir).filePath(QStringLiteral("program_%1_items.png").arg(items)));
}

// The program started in `home`, settled, and its anonymous memory in kB
// kReadAfterMs after the start; -1 when it did not settle.
double settled_anonymous_kb(const ProgramHome &home, double *rss_kb)
{
    bench::ScreenReader screen(session().display());
    const size_t baseline = screen.digest();
    QProcess program;
    program.setProcessEnvironment(home.environment(session().display()));
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    program.start(program_path(), {});
    double anonymous = -1;
    if (program.waitForStarted(kSettleTimeoutMs) && wait_until_settled(screen, baseline)) {
        while (clock.elapsed() < kReadAfterMs)
            QThread::msleep(50);
        save_screen(screen, home.items());
        const std::map<QByteArray, double> rollup = memory_rollup(program.processId());
        if (rollup.count("Anonymous")) {
            anonymous = rollup.at("Anonymous");
            *rss_kb = rollup.count("Rss") ? rollup.at("Rss") : -1;
        }
    }
    program.terminate();
    if (!program.waitForFinished(5000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    return anonymous;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One start with 1 item and one with `items`, per iteration; the counters
// are the medians: anonymous memory of each in kB and the growth per item.
void BM_ProgramAnonymousMemoryPerItem(benchmark::State &state)
{
    if (program_path().isEmpty()) {
        state.SkipWithError("the program was not built");
        return;
    }
    if (!session().running()) {
        state.SkipWithError(("no private X server: " + session().skip_reason() + session().failure()).toStdString().c_str());
        return;
    }
    const int items = int(state.range(0));
    std::vector<double> one;
    std::vector<double> many;
    std::vector<double> per_item;
    std::vector<double> rss_one;
    std::vector<double> rss_many;
    for (auto _ : state) {
        const ProgramHome small(1);
        const ProgramHome large(items);
        double rss_small = -1;
        double rss_large = -1;
        const double small_kb = settled_anonymous_kb(small, &rss_small);
        const double large_kb = settled_anonymous_kb(large, &rss_large);
        if (small_kb < 0 || large_kb < 0) {
            state.SkipWithError("the program's screen did not settle");
            return;
        }
        one.push_back(small_kb);
        many.push_back(large_kb);
        per_item.push_back((large_kb - small_kb) / (items - 1));
        rss_one.push_back(rss_small);
        rss_many.push_back(rss_large);
    }
    state.counters["anon_1_kb"] = median(one);
    state.counters["anon_n_kb"] = median(many);
    state.counters["anon_per_item_kb"] = median(per_item);
    state.counters["rss_1_kb"] = median(rss_one);
    state.counters["rss_n_kb"] = median(rss_many);
}
BENCHMARK(BM_ProgramAnonymousMemoryPerItem)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
