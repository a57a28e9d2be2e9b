// File index costs: the scanner's walk over 100 000 files in 10 000
// folders; scan_root over the same tree into a real database, first and
// unchanged; scan_root over 10 000 and 20 000 folders nested in a chain; a
// rename relinked and its history row written on the GUI thread while such
// a scan runs on its worker (goal < 20 ms), and the same rename with no
// scan running, both also on a disk slow to flush; a name search over
// 200 000 indexed rows, and a SMART folder's files (10 000 records, five
// rules, one of them a REGEX; and with a pattern written to backtrack).

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/index/file_index.h"
#include "core/index/file_index_scan.h"
#include "core/index/filesystem_scanner.h"
#include "core/index/smart_rules.h"
#include "core/storage/sqlite.h"
#include "support/slow_disk.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrune;

namespace {

QString sandbox()
{
    return QString::fromLocal8Bit(std::getenv("KESTRUNE_TEST_SANDBOX"));
}

// 10 000 folders of 10 files each, made once per run.
QString bigTree()
{
    static QString root;
    if (!root.isEmpty())
        return root;
    root = sandbox() + QStringLiteral("/tree");
    for (int d = 0; d < 10000; ++d) {
        const QString folder = root + QStringLiteral("/g%1/d%2").arg(d / 100).arg(d);
        QDir().mkpath(folder);
        for (int f = 0; f < 10; ++f) {
            QFile file(folder + QStringLiteral("/file%1.txt").arg(f));
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
        }
    }
    return root;
}

std::shared_ptr<core::DatabaseManager> indexOf(int rows)
{
    static std::shared_ptr<core::DatabaseManager> db;
    if (db)
        return db;
    db = std::make_shared<core::DatabaseManager>(sandbox() + QStringLiteral("/index.db"));
    db->transaction([&](core::Connection &conn) {
        QList<QVariantList> batch;
        for (int i = 0; i < rows; ++i) {
            const QString name = QStringLiteral("%1 report %2.pdf").arg(i % 7 ? QStringLiteral("Annual") : QStringLiteral("Draft")).arg(i);
            batch.append({QStringLiteral("/data/%1/").arg(i % 500) + name, name, QStringLiteral("pdf"), i, 1.0 * i, 1.0 * i});
        }
        conn.execute_many(QStringLiteral("INSERT INTO indexed_files (original_path, filename, extension, size_bytes, "
                                         "mtime, ctime) VALUES (?, ?, ?, ?, ?, ?)"),
                          batch);
    });
    return db;
}

void BM_ScanTree(benchmark::State &state)
{
    const QString root = bigTree();
    core::FilesystemScanner scanner(QSet<QString>{QStringLiteral("/nonexistent")});
    for (auto _ : state) {
        auto scan = scanner.scan_directory(root);
        qint64 files = 0;
        while (scan.next())
            ++files;
        benchmark::DoNotOptimize(files);
    }
}
BENCHMARK(BM_ScanTree)->Unit(benchmark::kMillisecond)->Iterations(1);

std::shared_ptr<core::DatabaseManager> freshDatabase(const QString &stem)
{
    static int made = 0;
    return std::make_shared<core::DatabaseManager>(sandbox() + QStringLiteral("/%1_%2.db").arg(stem).arg(++made));
}

// Every pass stores the whole tree into an empty database: 100 000 inserts
// in batches of 200.
void BM_ScanRootFirstRun(benchmark::State &state)
{
    const QString tree = bigTree();
    core::ScanSummary summary;
    for (auto _ : state) {
        state.PauseTiming();
        core::FileIndexManager index(freshDatabase(QStringLiteral("scan_first")));
        const core::IndexedRoot root = index.add_root(tree);
        state.ResumeTiming();
        summary = index.scan_root(root);
    }
    state.counters["added"] = double(summary.items_added);
}
BENCHMARK(BM_ScanRootFirstRun)->Unit(benchmark::kMillisecond)->Iterations(1);

// The tree scanned before and left alone: every file is looked up and found
// as stored.
void BM_ScanRootUnchanged(benchmark::State &state)
{
    const QString tree = bigTree();
    static std::unique_ptr<core::FileIndexManager> index;
    static std::optional<core::IndexedRoot> root;
    if (!index) {
        index = std::make_unique<core::FileIndexManager>(freshDatabase(QStringLiteral("scan_again")));
        root = index->add_root(tree);
        index->scan_root(*root);
    }
    core::ScanSummary summary;
    for (auto _ : state)
        summary = index->scan_root(*root);
    state.counters["updated"] = double(summary.items_updated);
    state.counters["added"] = double(summary.items_added);
}
BENCHMARK(BM_ScanRootUnchanged)->Unit(benchmark::kMillisecond)->Iterations(1);

// `depth` folders nested in a chain below `root`, a file at the bottom.
// Made and removed by descriptors, one level at a time: the paths are far
// longer than the system takes in one call.
class DeepChain
{
public:
    DeepChain(const QString &root, int depth)
    {
        QDir().mkpath(root);
        m_fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 0; level < depth && m_fd >= 0; ++level, ++m_depth) {
            ::mkdirat(m_fd, "d", 0700);
            const int next = ::openat(m_fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(m_fd);
            m_fd = next;
        }
        if (m_fd >= 0)
            ::close(::openat(m_fd, "bottom.txt", O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    }
    ~DeepChain()
    {
        if (m_fd < 0)
            return;
        ::unlinkat(m_fd, "bottom.txt", 0);
        for (; m_depth > 0; --m_depth) {
            const int up = ::openat(m_fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(m_fd);
            m_fd = up;
            ::unlinkat(m_fd, "d", AT_REMOVEDIR);
        }
        ::close(m_fd);
    }
    DeepChain(const DeepChain &) = delete;
    DeepChain &operator=(const DeepChain &) = delete;

private:
    int m_fd = -1;
    int m_depth = 0;
};

// A first scan of the chain into an empty database.
void BM_ScanDeepChain(benchmark::State &state)
{
    const QString root = sandbox() + QStringLiteral("/deep%1").arg(state.range(0));
    const DeepChain chain(root, int(state.range(0)));
    core::ScanSummary summary;
    for (auto _ : state) {
        state.PauseTiming();
        core::FileIndexManager index(freshDatabase(QStringLiteral("deep")));
        const core::IndexedRoot indexed = index.add_root(root);
        state.ResumeTiming();
        summary = index.scan_root(indexed);
    }
    state.counters["added"] = double(summary.items_added);
}
BENCHMARK(BM_ScanDeepChain)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A tracked file beside the tree, renamed on disk once a sample; the GUI
// thread relinks it and writes the history row, as the watcher's handler
// and the notifier do.
class TrackedRename
{
public:
    TrackedRename(const std::shared_ptr<core::DatabaseManager> &db, const QString &folder)
        : m_engine(db)
        , m_folder(sandbox() + QLatin1Char('/') + folder)
    {
        QDir().mkpath(m_folder);
        m_current = m_folder + QStringLiteral("/notes-0.txt");
        QFile file(m_current);
        if (file.open(QIODevice::WriteOnly))
            file.write("notes");
        const qint64 workspace = db->transaction([](core::Connection &conn) {
            conn.execute(QStringLiteral("INSERT INTO workspaces (name) VALUES ('Desk')"));
            return conn.last_insert_rowid();
        });
        m_engine.add_desktop_item(workspace, QStringLiteral("FILE"), QStringLiteral("notes"), m_current);
    }

    // The relink and the row in milliseconds; nothing when the item was
    // not relinked.
    std::optional<double> next()
    {
        const QString next = m_folder + QStringLiteral("/notes-%1.txt").arg(++m_step);
        std::rename(QFile::encodeName(m_current).constData(), QFile::encodeName(next).constData());

        QElapsedTimer timer;
        timer.start();
        const core::RetargetResult result = m_engine.retarget_path_detailed(m_current, next);
        const nlohmann::ordered_json payload = result.to_json();
        m_engine.record_file_change_event(QStringLiteral("renamed"), m_current, next, QStringLiteral("Renamed"),
                                          QString(), result.affected_workspaces, result.affected_virtual_folders,
                                          &payload);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (result.changed != 1)
            return std::nullopt;
        m_current = next;
        return ms;
    }

private:
    core::VirtualEngine m_engine;
    QString m_folder;
    QString m_current;
    int m_step = 0;
};

// Between samples the GUI thread turns its event loop for a while, as it
// would between two renames.
void idleGui()
{
    QEventLoop idle;
    QTimer::singleShot(150, &idle, &QEventLoop::quit);
    idle.exec();
}

void reportSamples(benchmark::State &state, std::vector<double> samples)
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["max_ms"] = samples.back();
    state.counters["median_ms"] = samples[samples.size() / 2];
}

// One rename as the benchmark's iteration, its time kept among `samples`;
// false when the item was not relinked.
bool time_rename(benchmark::State &state, TrackedRename &rename, std::vector<double> &samples)
{
    const std::optional<double> ms = rename.next();
    if (!ms) {
        state.SkipWithError("the tracked item was not relinked");
        return false;
    }
    state.SetIterationTime(*ms / 1e3);
    samples.push_back(*ms);
    return true;
}

// The scan of the whole tree runs on the service's worker, started again
// whenever it ends, while the tracked file is renamed. Idling between
// samples lets the worker get well into its walk; the first samples meet
// the first run's inserts. Each iteration's time is the relink and the row
// only; the counters give the slowest and the middle sample.
void renameDuringScan(benchmark::State &state)
{
    const QString tree = bigTree();
    const auto db = freshDatabase(QStringLiteral("scan_rename"));
    core::FileIndexManager index(db);
    const core::IndexedRoot root = index.add_root(tree);
    core::FileIndexScanService service(db);
    int scans = 0;
    TrackedRename rename(db, QStringLiteral("desk"));

    std::vector<double> samples;
    for (auto _ : state) {
        idleGui();
        if (!service.running() && service.start(root))
            ++scans;
        if (!time_rename(state, rename, samples))
            break;
    }
    service.stop();
    if (service.running()) {
        QEventLoop ending;
        QObject::connect(&service, &core::FileIndexScanService::finished, &ending, &QEventLoop::quit);
        ending.exec();
    }
    reportSamples(state, samples);
    if (!samples.empty())
        state.counters["scans"] = scans;
}

// The same rename into a database that holds the whole tree, scanned once
// beforehand, with no scan running: what the relink and its row cost on
// their own, on this disk under its present load.
void renameAlone(benchmark::State &state)
{
    const QString tree = bigTree();
    const auto db = freshDatabase(QStringLiteral("alone_rename"));
    {
        core::FileIndexManager index(db);
        index.scan_root(index.add_root(tree));
    }
    TrackedRename rename(db, QStringLiteral("desk_alone"));

    std::vector<double> samples;
    for (auto _ : state) {
        idleGui();
        if (!time_rename(state, rename, samples))
            break;
    }
    reportSamples(state, samples);
}

void BM_RenameDuringScan(benchmark::State &state)
{
    renameDuringScan(state);
}
BENCHMARK(BM_RenameDuringScan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_RenameAlone(benchmark::State &state)
{
    renameAlone(state);
}
BENCHMARK(BM_RenameAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// Both again on a disk that takes 40 ms to flush, as a busy one does: a
// flush that a scan's write block holds the lock for is what a rename meets.
void BM_RenameDuringScanSlowDisk(benchmark::State &state)
{
    const bench::SlowDisk disk(std::chrono::milliseconds(40));
    renameDuringScan(state);
}
BENCHMARK(BM_RenameDuringScanSlowDisk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_RenameAloneSlowDisk(benchmark::State &state)
{
    const bench::SlowDisk disk(std::chrono::milliseconds(40));
    renameAlone(state);
}
BENCHMARK(BM_RenameAloneSlowDisk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_SearchFiles(benchmark::State &state)
{
    core::FileIndexManager index(indexOf(200000));
    for (auto _ : state)
        benchmark::DoNotOptimize(index.search_files(QStringLiteral("report 1999"), std::nullopt, 60));
}
BENCHMARK(BM_SearchFiles)->Unit(benchmark::kMillisecond);

QList<core::FileRecord> records(int count)
{
    QList<core::FileRecord> out;
    for (int i = 0; i < count; ++i) {
        core::FileRecord r;
        r.filename = QStringLiteral("Annual report %1 %2.pdf").arg(i).arg(QString(i % 40, QLatin1Char('a')));
        r.extension = QStringLiteral("pdf");
        r.original_path = QStringLiteral("/home/u/Documents/") + r.filename;
        r.size_bytes = i * 10;
        r.mtime = 1.7e9;
        out.append(r);
    }
    return out;
}

void matching(benchmark::State &state, const QString &pattern)
{
    static int run = 0;
    const auto db = std::make_shared<core::DatabaseManager>(sandbox() + QStringLiteral("/rules_%1.db").arg(++run));
    const qint64 folder = db->transaction([](core::Connection &conn) {
        conn.execute(QStringLiteral("INSERT INTO workspaces (name) VALUES ('W')"));
        conn.execute(QStringLiteral("INSERT INTO virtual_folders (workspace_id, name) VALUES (?, 'S')"),
                     {conn.last_insert_rowid()});
        return conn.last_insert_rowid();
    });
    core::SmartViewRuleEngine engine(db);
    engine.add_rule(folder, core::RuleField::EXTENSION, core::RuleOperator::IN_LIST, QStringLiteral("pdf, docx"));
    engine.add_rule(folder, core::RuleField::SIZE_BYTES, core::RuleOperator::GREATER_THAN, QStringLiteral("-1"));
    engine.add_rule(folder, core::RuleField::ORIGINAL_PATH, core::RuleOperator::STARTS_WITH, QStringLiteral("/home/u"));
    engine.add_rule(folder, core::RuleField::MTIME_DAYS, core::RuleOperator::GREATER_THAN, QStringLiteral("1"));
    engine.add_rule(folder, core::RuleField::FILENAME, core::RuleOperator::REGEX, pattern);
    const QList<core::FileRecord> files = records(10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.get_matching_files(folder, files));
}

void BM_MatchingFiles(benchmark::State &state)
{
    matching(state, QStringLiteral("report\\s+\\d+"));
}
BENCHMARK(BM_MatchingFiles)->Unit(benchmark::kMillisecond);

void BM_MatchingFilesHostile(benchmark::State &state)
{
    matching(state, QStringLiteral("(a+)+$"));
}
BENCHMARK(BM_MatchingFilesHostile)->Unit(benchmark::kMillisecond);

} // namespace
