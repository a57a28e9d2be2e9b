// Live target sync with the real inotify observer and a real database:
// (a) a tracked file renamed on disk, from the moment the observer's thread
// hands the move to the service until a consumer of the sync event has
// written its history row (the item retargeted before that); goal < 20 ms.
// The consumer is a bare history write, and then the real file change
// notifier without a canvas, timed until it announces the new bell count
// (its handlers end with that, after storing the row): each rename alone,
// and as one burst of renames that keeps rewriting the burst's row.
// (b) a burst of 10 000 files created in a watched folder, with no item
// missing and with one missing item (each creation is then fingerprinted):
// the GUI-thread time the service's slots take to work through the posts.
// Both skip where no observer can be started.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/engine/fingerprint.h"
#include "core/sync/target_sync.h"
#include "platform/fswatch.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "support/event_wait.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

using namespace kestrune;
namespace fsw = platform::fswatch;

namespace {

using Clock = std::chrono::steady_clock;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Notes when the observer's thread delivers a move, then forwards it.
class StampingHandler final : public fsw::FsEventHandler
{
public:
    StampingHandler(std::shared_ptr<fsw::FsEventHandler> inner, std::atomic<qint64> *stamp)
        : m_inner(std::move(inner))
        , m_stamp(stamp)
    {
    }
    void on_created(const fsw::FsEvent &event) override { m_inner->on_created(event); }
    void on_deleted(const fsw::FsEvent &event) override { m_inner->on_deleted(event); }
    void on_moved(const fsw::FsEvent &event) override
    {
        m_stamp->store(nowNs());
        m_inner->on_moved(event);
    }
    void on_overflow() override { m_inner->on_overflow(); }

private:
    std::shared_ptr<fsw::FsEventHandler> m_inner;
    std::atomic<qint64> *m_stamp;
};

// The inotify observer with every handler stamped.
class StampingObserver final : public fsw::FsObserver
{
public:
    explicit StampingObserver(std::atomic<qint64> *stamp)
        : m_inner(fsw::make_inotify_observer())
        , m_stamp(stamp)
    {
    }
    void start() override { m_inner->start(); }
    bool is_alive() const override { return m_inner->is_alive(); }
    bool stop(int timeout_ms) override { return m_inner->stop(timeout_ms); }
    fsw::WatchHandle schedule(std::shared_ptr<fsw::FsEventHandler> handler, const QString &folder) override
    {
        return m_inner->schedule(std::make_shared<StampingHandler>(std::move(handler), m_stamp), folder);
    }
    void unschedule(fsw::WatchHandle handle) override { m_inner->unschedule(handle); }

private:
    std::unique_ptr<fsw::FsObserver> m_inner;
    std::atomic<qint64> *m_stamp;
};

bool inotifyAvailable()
{
    try {
        const auto observer = fsw::make_inotify_observer();
        observer->start();
        observer->stop(1000);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool writeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("contents") == 8;
}

qint64 desktopWorkspace(core::DatabaseManager &db)
{
    return db.transaction([](core::Connection &conn) {
        conn.execute(QStringLiteral("INSERT INTO workspaces (name) VALUES ('Bench')"));
        return conn.last_insert_rowid();
    });
}

// A database with a workspace of its own, and an empty folder of
// `folder_name` beside it, all gone with the object.
struct BenchDesk
{
    explicit BenchDesk(const QString &folder_name)
        : folder(dir.filePath(folder_name))
    {
        QDir().mkpath(folder);
    }

    QTemporaryDir dir;
    std::shared_ptr<core::DatabaseManager> db =
        std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
    core::VirtualEngine engine{db};
    qint64 ws = desktopWorkspace(*db);
    QString folder;
};

// A tracked item whose file is gone, fingerprinted while it was there: with
// one such item every creation in a watched folder is fingerprinted too.
void addMissingItem(BenchDesk &desk)
{
    const QString lost = desk.folder + QStringLiteral("/lost.txt");
    writeFile(lost);
    const core::DesktopItem item =
        desk.engine.add_desktop_item(desk.ws, QStringLiteral("FILE"), QStringLiteral("lost.txt"), lost);
    desk.engine.update_item_tracking_metadata(*item.id, std::nullopt, std::nullopt,
                                              core::serialize_dna(core::compute_dna(lost)));
    QFile::remove(lost);
}

bool processUntil(const std::function<bool()> &done, int timeout_ms = 10000)
{
    return test::run_events_until(done, timeout_ms);
}

// A desk whose folder holds the tracked report-0.txt, and a sync service
// on it whose inotify observer stamps each move it delivers in `stamp`.
struct RenameDesk
{
    RenameDesk()
    {
        const QString first = desk.folder + QStringLiteral("/report-0.txt");
        writeFile(first);
        desk.engine.add_desktop_item(desk.ws, QStringLiteral("FILE"), QStringLiteral("report-0.txt"), first);
        sync._set_observer_factory([this] { return std::make_unique<StampingObserver>(&stamp); });
    }

    // Starts the watches once the consumers are connected; false, with the
    // benchmark skipped, when the folder is not watched.
    bool watch(benchmark::State &state)
    {
        sync.sync_watched_paths();
        if (!sync.watched_directories().isEmpty())
            return true;
        state.SkipWithError("the folder was not watched");
        return false;
    }

    BenchDesk desk{QStringLiteral("desk")};
    std::atomic<qint64> stamp{0};
    core::TargetSyncService sync{&desk.engine, 300, 2.5};
};

// Renames report-<n>.txt in the stage's folder to report-<n+1>.txt once per
// pass and times each from the observer's delivery (the stage's `stamp`)
// until `done` grows, when `doneAt` holds the moment.
void renameRepeatedly(benchmark::State &state, RenameDesk &stage, const int &done, const qint64 &doneAt)
{
    const QString &folder = stage.desk.folder;
    std::atomic<qint64> &stamp = stage.stamp;
    QString current = folder + QStringLiteral("/report-0.txt");
    int step = 0;
    for (auto _ : state) {
        const QString next = folder + QStringLiteral("/report-%1.txt").arg(++step);
        const int before = done;
        stamp = 0;
        std::rename(QFile::encodeName(current).constData(), QFile::encodeName(next).constData());
        if (!processUntil([&] { return done > before; })) {
            state.SkipWithError("the rename was not reported");
            break;
        }
        current = next;
        state.SetIterationTime(double(doneAt - stamp.load()) / 1e9);
    }
}

void BM_RenameOnDiskToHistoryRow(benchmark::State &state)
{
    if (!inotifyAvailable()) {
        state.SkipWithError("no inotify observer can be started here");
        return;
    }
    RenameDesk stage;
    BenchDesk &desk = stage.desk;
    core::TargetSyncService &sync = stage.sync;
    // The consumer: one history row per sync event, as the notifier writes it.
    int rows = 0;
    qint64 rowWritten = 0;
    QObject::connect(&sync, &core::TargetSyncService::target_event, &sync,
                     [&](const QString &kind, const QString &old_path, const QString &new_path,
                         const QVariant &payload) {
                         const core::SyncPayload json = core::sync_payload_of(payload);
                         desk.engine.record_file_change_event(kind, old_path, new_path, kind, QString(), {}, {}, &json);
                         rowWritten = nowNs();
                         ++rows;
                     });
    if (!stage.watch(state))
        return;

    renameRepeatedly(state, stage, rows, rowWritten);
    sync.stop();
}
BENCHMARK(BM_RenameOnDiskToHistoryRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_RenameOnDiskThroughNotifier(benchmark::State &state)
{
    if (!inotifyAvailable()) {
        state.SkipWithError("no inotify observer can be started here");
        return;
    }
    const bool burst = state.range(0) != 0;
    RenameDesk stage;
    BenchDesk &desk = stage.desk;
    core::TargetSyncService &sync = stage.sync;
    ui::desktop::FileChangeNotifier notifier(desk.db, &desk.engine, nullptr);
    notifier._set_app_state([] { return Qt::ApplicationInactive; });
    // Apart from a burst, each rename comes long after the one before.
    double clock = 1000.0;
    if (!burst)
        notifier._set_clock([&clock] { return clock; });
    QObject::connect(&sync, &core::TargetSyncService::target_event, &notifier,
                     &ui::desktop::FileChangeNotifier::handle_sync_event);
    int announced = 0;
    qint64 announcedAt = 0;
    QObject::connect(&notifier, &ui::desktop::FileChangeNotifier::history_changed, &notifier, [&](int) {
        announcedAt = nowNs();
        ++announced;
        clock += 60.0;
    });
    if (!stage.watch(state))
        return;
    renameRepeatedly(state, stage, announced, announcedAt);
    sync.stop();
    // 0 rows means the notifier stored nothing for the renames.
    state.counters["history_rows"] = double(desk.db->transaction([](core::Connection &conn) {
        return conn.query_one(QStringLiteral("SELECT COUNT(*) FROM file_change_events"))->at(0).toLongLong();
    }));
}
BENCHMARK(BM_RenameOnDiskThroughNotifier)
    ->ArgName("burst")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

void BM_CreationBurstGuiTime(benchmark::State &state)
{
    if (!inotifyAvailable()) {
        state.SkipWithError("no inotify observer can be started here");
        return;
    }
    constexpr int kFiles = 10000;
    const bool withMissing = state.range(0) != 0;
    double drainedSec = 0;
    for (auto _ : state) {
        BenchDesk desk(QStringLiteral("downloads"));
        const QString &folder = desk.folder;
        const QString kept = folder + QStringLiteral("/kept.txt");
        writeFile(kept);
        desk.engine.add_desktop_item(desk.ws, QStringLiteral("FILE"), QStringLiteral("kept.txt"), kept);
        if (withMissing)
            addMissingItem(desk);

        core::TargetSyncService sync(&desk.engine, 300, 2.5);
        std::mutex mutex;
        std::condition_variable posted;
        int candidates = 0;
        QObject::connect(
            &sync, &core::TargetSyncService::_sig_raw_event, &sync,
            [&](const QString &type, const QString &, const QString &, const QVariantMap &) {
                if (type != QLatin1String("created_candidate"))
                    return;
                const std::lock_guard lock(mutex);
                ++candidates;
                posted.notify_all();
            },
            Qt::DirectConnection);
        sync.sync_watched_paths();
        QCoreApplication::processEvents();

        for (int i = 0; i < kFiles; ++i)
            writeFile(folder + QStringLiteral("/file-%1.dat").arg(i));
        {
            // The observer's thread posts without the GUI thread's help.
            std::unique_lock lock(mutex);
            if (!posted.wait_for(lock, std::chrono::seconds(60), [&] { return candidates >= kFiles; })) {
                state.SkipWithError(QStringLiteral("only %1 creations were posted").arg(candidates).toUtf8().constData());
                break;
            }
        }
        bool drained = false;
        QMetaObject::invokeMethod(&sync, [&] { drained = true; }, Qt::QueuedConnection);
        const auto start = Clock::now();
        // Every post before the marker is applied before it.
        test::run_events_until([&] { return drained; }, 600000);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        drainedSec += seconds;
        sync.stop();
    }
    state.counters["creations"] = kFiles;
    if (state.iterations() > 0)
        state.counters["per_creation_us"] = drainedSec * 1e6 / (double(kFiles) * double(state.iterations()));
}
BENCHMARK(BM_CreationBurstGuiTime)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The slot alone, as the burst above runs it once per creation, called
// directly so it measures where no observer can be started too: a lone
// creation per pass, and a burst of 1000 in one pass (200 tracked items).
void BM_CreatedCandidateSlot(benchmark::State &state)
{
    BenchDesk desk(QStringLiteral("downloads"));
    const QString &folder = desk.folder;
    for (int i = 0; i < 200; ++i) {
        const QString target = folder + QStringLiteral("/kept-%1.txt").arg(i);
        writeFile(target);
        desk.engine.add_desktop_item(desk.ws, QStringLiteral("FILE"), QFileInfo(target).fileName(), target);
    }
    if (state.range(0) != 0)
        addMissingItem(desk);
    const QString created = folder + QStringLiteral("/file.dat");
    writeFile(created);
    core::TargetSyncService sync(&desk.engine, 300, 2.5);
    // One pass of the event queue applies a burst of `range(1)` creations.
    const int burst = int(state.range(1));
    for (auto _ : state) {
        for (int i = 0; i < burst; ++i)
            sync._handle_raw_event_on_gui(QStringLiteral("created_candidate"), created, QString(), {});
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_CreatedCandidateSlot)
    ->ArgNames({"missing", "burst"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Unit(benchmark::kMicrosecond);

} // namespace
