// The relink workflows over a real database file and real files:
//   - the fingerprint offer made before a path is added, with 5 000 tracked
//     targets of which 500 are missing with a fingerprint: once matching
//     none of them (no question), once matching one (the question is
//     answered "Add as new" at once);
//   - showing an item on its workspace with 500 icons and 5 fences on
//     each of two workspaces: the item on the other workspace (the look-up,
//     the switch through the dock and the flash), and on the shown one (the
//     look-up and the flash only).

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/engine/fingerprint.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/prompts.h"

#include "support/desktop_files.h"
#include "support/worlds/seeded_workspaces.h"
#include "support/shown_workspaces.h"
#include "support/prompts/silent_prompts.h"
#include "ui/desktop/session/desktop_session.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

namespace {

constexpr int kTracked = 5000;
constexpr int kMissing = 500;
constexpr int kIcons = 500;
constexpr int kFences = 5;

void settle_events()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// 5 000 file items on a workspace that is not shown, each with its
// fingerprint; the last 500 files are then deleted, so their items are
// missing with a fingerprint.
class TrackedTargets
{
public:
    TrackedTargets()
    {
        m_db = std::make_shared<core::DatabaseManager>(m_dir.filePath(QStringLiteral("kestrune.db")));
        core::VirtualEngine engine(m_db);
        const qint64 shown = *engine.get_active_workspace().id;
        const qint64 store = *engine.create_workspace(QStringLiteral("Archive")).id;
        test::mark_workspaces_seeded(m_db);
        for (const core::DesktopItem &item : engine.get_desktop_items(shown))
            engine.delete_desktop_item(*item.id);

        QDir(m_dir.path()).mkpath(QStringLiteral("files"));
        QList<core::DesktopItemSpec> specs;
        for (int index = 0; index < kTracked; ++index) {
            const QString path = m_dir.filePath(QStringLiteral("files/report-%1.txt").arg(index));
            bench::write_file(path, QByteArray(index % 97 + 1, 'x'));
            core::DesktopItemSpec spec;
            spec.workspace_id = store;
            spec.name = QStringLiteral("Report %1").arg(index);
            spec.target_path = path;
            specs << spec;
        }
        engine.add_desktop_items_batch(specs, false);
        for (int index = kTracked - kMissing; index < kTracked; ++index)
            QFile::remove(m_dir.filePath(QStringLiteral("files/report-%1.txt").arg(index)));

        // A candidate like none of them, and one whose name and size are
        // those of a missing item.
        m_unmatched = m_dir.filePath(QStringLiteral("new/unrelated.bin"));
        m_matching = m_dir.filePath(QStringLiteral("new/report-%1.txt").arg(kTracked - 1));
        QDir(m_dir.path()).mkpath(QStringLiteral("new"));
        bench::write_file(m_unmatched, QByteArray(4096, 'u'));
        bench::write_file(m_matching, QByteArray((kTracked - 1) % 97 + 1, 'x'));

        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
    }
    ~TrackedTargets()
    {
        m_canvas.reset();
        settle_events();
    }

    KestruneCanvas &canvas() { return *m_canvas; }
    QString unmatched() const { return m_unmatched; }
    QString matching() const { return m_matching; }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    QString m_unmatched;
    QString m_matching;
};

// Times the offer made before `candidate` of the world is added. A question
// is answered by a silent stand-in: this times the look-up, the scoring and
// the offer, not a user.
void time_relink_offer(benchmark::State &state, QString (TrackedTargets::*candidate)() const)
{
    TrackedTargets world;
    test::SilentPrompts prompts;
    const ui::ScopedPrompts scope(prompts);
    for (auto _ : state)
        benchmark::DoNotOptimize(world.canvas().changes()._maybe_offer_dna_relink((world.*candidate)()));
    state.counters["tracked"] = kTracked;
    state.counters["missing"] = kMissing;
}

void BM_RelinkOfferNoMatch(benchmark::State &state)
{
    time_relink_offer(state, &TrackedTargets::unmatched);
}
BENCHMARK(BM_RelinkOfferNoMatch)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RelinkOfferWithMatch(benchmark::State &state)
{
    time_relink_offer(state, &TrackedTargets::matching);
}
BENCHMARK(BM_RelinkOfferWithMatch)->Unit(benchmark::kMillisecond)->Iterations(20);

// ---- showing an item ----------------------------------------------------------

// Two workspaces of 500 icons laid out on the canvas grid and 5 fences
// each; the last icon of each is the item to show.
class TwoFullWorkspaces : public bench::ShownTwoWorkspaces
{
public:
    TwoFullWorkspaces() : ShownTwoWorkspaces(kIcons, kFences, &target) {}

    // The target of the last icon of the workspace.
    static QString target_on(qint64 workspace) { return target(workspace, kIcons - 1); }

private:
    static QString target(qint64 workspace, int index)
    {
        return QDir::tempPath() + QStringLiteral("/kestrune-bench/ws%1/doc%2.txt").arg(workspace).arg(index);
    }
};

void BM_SwitchAndFlashOtherWorkspace(benchmark::State &state)
{
    TwoFullWorkspaces world;
    for (auto _ : state) {
        world.canvas().changes().switch_and_flash_item(world.target_on(world.other()));
        benchmark::DoNotOptimize(world.canvas()._icon_widgets().size());
        // The retired widgets are deleted outside the timing.
        state.PauseTiming();
        settle_events();
        state.ResumeTiming();
    }
    state.counters["icons"] = kIcons;
    state.counters["fences"] = kFences;
}
BENCHMARK(BM_SwitchAndFlashOtherWorkspace)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SwitchAndFlashShownWorkspace(benchmark::State &state)
{
    TwoFullWorkspaces world;
    for (auto _ : state)
        world.canvas().changes().switch_and_flash_item(world.target_on(world.shown()));
    state.counters["icons"] = kIcons;
    state.counters["fences"] = kFences;
}
BENCHMARK(BM_SwitchAndFlashShownWorkspace)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
