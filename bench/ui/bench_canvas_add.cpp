// Adding many outside paths at once (a drop of files onto a dock button):
// 1 000 real files onto the shown workspace, which reloads once, and onto
// a workspace not shown. The counters say how many write blocks and reads
// of the workspace's items the GUI thread made per add.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/event_wait.h"
#include "support/logs/sql_statement_log.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/session/desktop_session.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

namespace {

// Holds a shown canvas over a temporary database, together with real one-byte files to add to it.
// One instance serves all iterations of a run; fresh_workspace() gives each iteration an empty
// target.
class AddingCanvas
{
public:
    explicit AddingCanvas(int files)
    {
        for (int index = 0; index < files; ++index) {
            const QString path = m_dir.filePath(QStringLiteral("file %1.txt").arg(index));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("x");
            m_paths << path;
        }
        m_db = std::make_shared<core::DatabaseManager>(m_dir.filePath(QStringLiteral("kestrune.db")));
        // The flags are in the database before the canvas is built over it, so it finds them on
        // its first load.
        mark_seeded();
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_canvas->resize(1920, 1080);
        m_canvas->show();
        // Waiting for the first paint keeps the start-up work out of the first timed add.
        test::run_events_until([this] { return m_canvas->_paint_count() > 0; }, 5000);
    }
    ~AddingCanvas()
    {
        // The canvas goes first, while the database and the directory still exist; the deferred
        // deletions it leaves are then run by hand.
        m_canvas.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A new, empty workspace; shown on the canvas when asked.
    qint64 fresh_workspace(bool shown)
    {
        const qint64 id = *m_canvas->engine()->create_workspace(QStringLiteral("Target %1").arg(++m_made)).id;
        mark_seeded();
        if (shown)
            m_canvas->switch_workspace(id);
        // Runs what the creation and the switch have queued, so that it does not fall into the
        // timed add.
        QCoreApplication::processEvents();
        return id;
    }

    KestruneCanvas &canvas() { return *m_canvas; }
    core::DatabaseManager &db() { return *m_db; }
    const QStringList &paths() const { return m_paths; }

private:
    // Sets the flag on every workspace, old ones included. It makes its own engine over the shared
    // manager because the constructor calls it before there is a canvas to ask for one.
    void mark_seeded()
    {
        for (const core::Workspace &workspace : core::VirtualEngine(m_db).list_workspaces())
            m_db->set_setting(QStringLiteral("ws_seeded_%1").arg(*workspace.id), QStringLiteral("true"));
    }

    // Declared first and so destroyed last: the database file and the added files outlive the
    // members that use them.
    QTemporaryDir m_dir;
    QStringList m_paths;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    int m_made = 0;
};

// Times only the add call. Each iteration targets a new workspace, so the same paths never meet
// their own earlier copies there. The counters are overwritten, not summed, and report the last
// iteration.
void batch_add(benchmark::State &state, bool shown)
{
    AddingCanvas world(int(state.range(0)));
    qsizetype write_blocks = 0;
    qsizetype item_reads = 0;
    qsizetype added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 workspace = world.fresh_workspace(shown);
        // Created after the workspace is ready, so the statements of that preparation are not
        // counted.
        auto log = std::make_unique<test::SqlStatementLog>(world.db());
        state.ResumeTiming();

        added = world.canvas().add_external_items_to_workspace(workspace, world.paths()).size();

        state.PauseTiming();
        write_blocks = log->write_blocks();
        item_reads = log->count(QStringLiteral("FROM workspace_desktop_items WHERE workspace_id"));
        // The log ends before the queued events run, which keeps their statements out of the
        // figures.
        log.reset();
        // The coalesced hand-over to target sync and the widget clean-up.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["paths"] = double(state.range(0));
    state.counters["added"] = double(added);
    state.counters["write_blocks"] = double(write_blocks);
    state.counters["item_reads"] = double(item_reads);
    // With `shown` false there was no switch to the target, so this figure does not describe the
    // workspace that received the paths.
    state.counters["icons_shown"] = double(world.canvas()._icon_widgets().size());
}

void BM_BatchAddOntoTheShownWorkspace(benchmark::State &state)
{
    batch_add(state, true);
}
BENCHMARK(BM_BatchAddOntoTheShownWorkspace)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BatchAddOntoAWorkspaceNotShown(benchmark::State &state)
{
    batch_add(state, false);
}
BENCHMARK(BM_BatchAddOntoAWorkspaceNotShown)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
