// The start-up reconcile under the linux profile when many files moved
// while the program was closed: 10 000 tracked desktop items over real
// files and a real database in the home folder, 1 000 of them moved, in a
// tree of about 50 000 entries (tracked files, 38 000 untracked ones and the
// folders). With `far` 0 they went into a subfolder of their own folder,
// which the walk reads first; with `far` 1 into an archive beside all 100
// folders, so the walk reads nearly the whole tree before it finds them.
// One identity walk serves all 1 000; the goal is < 1 s from the call of
// start_startup_reconcile until the apply on the GUI thread has relinked
// them all. Each pass puts the files and their rows back first, untimed.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sync/target_sync.h"
#include "support/reconcile_pass.h"
#include "platform/linux/identity_walk.h"
#include "base/profile.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <memory>

using namespace kestrune;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kItems = 10000;
constexpr int kFolders = 100;
constexpr int kUntrackedPerFolder = 380;
constexpr int kMovedEvery = 10; // 1 000 of the 10 000

struct MovedDesk
{
    explicit MovedDesk(bool far_away = false)
        : far(far_away)
    {
        const qint64 ws = db->transaction([](core::Connection &conn) {
            conn.execute(QStringLiteral("INSERT INTO workspaces (name) VALUES ('Moved')"));
            return conn.last_insert_rowid();
        });
        for (int f = 0; f < kFolders; ++f) {
            QDir().mkpath(folder(f) + QStringLiteral("/moved"));
            QDir().mkpath(root + QStringLiteral("/archive/%1").arg(f));
            for (int u = 0; u < kUntrackedPerFolder; ++u)
                write(folder(f) + QStringLiteral("/untracked-%1.dat").arg(u), "x");
        }
        QList<core::DesktopItemSpec> specs;
        for (int i = 0; i < kItems; ++i) {
            write(original(i), QByteArray("contents of ") + QByteArray::number(i));
            core::DesktopItemSpec spec;
            spec.workspace_id = ws;
            spec.item_type = QStringLiteral("FILE");
            spec.name = QStringLiteral("document-%1.txt").arg(i);
            spec.target_path = original(i);
            spec.pos_x = 40 + 112 * (i / 8 % 16);
            spec.pos_y = 80 + 116 * (i % 8);
            specs << spec;
        }
        for (const core::DesktopItem &item : engine.add_desktop_items_batch(specs, false))
            ids << item.id.value_or(0);
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    QString folder(int f) const { return root + QStringLiteral("/f%1").arg(f); }
    QString original(int i) const { return folder(i % kFolders) + QStringLiteral("/document-%1.txt").arg(i); }
    QString moved(int i) const
    {
        if (far)
            return root + QStringLiteral("/archive/%1/document-%2.txt").arg(i % kFolders).arg(i);
        return folder(i % kFolders) + QStringLiteral("/moved/document-%1.txt").arg(i);
    }

    // The files go into their folder's subfolder; the rows still name the old place.
    void moveWhileClosed()
    {
        QList<QVariantList> rows;
        for (int i = 0; i < kItems; i += kMovedEvery) {
            if (QFile::exists(moved(i)))
                QFile::rename(moved(i), original(i));
            QFile::rename(original(i), moved(i));
            rows.append({original(i), ids.value(i)});
        }
        db->transaction([&rows](core::Connection &conn) {
            conn.execute_many(QStringLiteral("UPDATE workspace_desktop_items SET target_path = ? WHERE id = ?"), rows);
        });
    }

    int relinked()
    {
        return db->transaction([this](core::Connection &conn) {
            return conn.query_one(QStringLiteral("SELECT COUNT(*) AS n FROM workspace_desktop_items "
                                                 "WHERE target_path GLOB ?"),
                                  {root + (far ? QStringLiteral("/archive/*") : QStringLiteral("/*/moved/*"))})
                ->value(u"n")
                .toInt();
        });
    }

    static int nextDesk()
    {
        static int desks = 0;
        return ++desks;
    }

    bool far = false;
    platform::ScopedProfile profile{platform::PlatformProfile::linux};
    int number = nextDesk();
    QString root = QDir::homePath() + QStringLiteral("/Documents/tree-%1").arg(number);
    std::shared_ptr<core::DatabaseManager> db = std::make_shared<core::DatabaseManager>(
        QDir::homePath() + QStringLiteral("/kestrune-bench-%1.db").arg(number));
    core::VirtualEngine engine{db};
    QList<qint64> ids;
};

void BM_StartupReconcile1000MovedIn50kEntries(benchmark::State &state)
{
    MovedDesk desk(state.range(0) != 0);
    core::TargetSyncService sync(&desk.engine, 300, 2.5);
    bench::ReconcilePass pass(sync);
    int relinked = 0;
    std::uint64_t walks = 0;
    for (auto _ : state) {
        desk.moveWhileClosed();
        const std::uint64_t walksBefore = platform::identity_walks_started();
        if (!pass.run(state))
            break;
        walks += platform::identity_walks_started() - walksBefore;
        relinked = desk.relinked();
    }
    sync.stop();
    const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["scan_ms"] = pass.scan_sec * 1e3 / runs;
    state.counters["gui_ms"] = pass.gui_sec * 1e3 / runs;
    state.counters["walks_per_pass"] = double(walks) / runs;
    state.counters["relinked"] = relinked;
}
BENCHMARK(BM_StartupReconcile1000MovedIn50kEntries)
    ->ArgName("far")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The walk alone, over the same tree, for all 1 000 identities at once.
void BM_IdentityWalk1000In50kEntries(benchmark::State &state)
{
    MovedDesk desk(state.range(0) != 0);
    desk.moveWhileClosed();
    QList<platform::IdentityLookup> lookups;
    for (const core::TrackedItemEntry &entry : desk.engine.get_all_tracked_items()) {
        if (QFile::exists(entry.target_path) || !entry.vol_serial || !entry.file_index)
            continue;
        platform::IdentityLookup lookup;
        lookup.id = {static_cast<std::uint32_t>(*entry.vol_serial), static_cast<std::uint64_t>(*entry.file_index)};
        lookup.expected_is_dir = false;
        lookup.old_path = entry.target_path;
        lookups << lookup;
    }
    platform::IdentityWalkReport report;
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const auto &answer : platform::resolve_file_ids(lookups, {}, {}, &report))
            found += answer ? 1 : 0;
    }
    state.counters["lookups"] = double(lookups.size());
    state.counters["found"] = found;
    state.counters["entries"] = report.entries;
    state.counters["time_limit_reached"] = report.time_limit_reached ? 1 : 0;
}
BENCHMARK(BM_IdentityWalk1000In50kEntries)->ArgName("far")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
