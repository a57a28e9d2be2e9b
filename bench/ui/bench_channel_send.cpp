// One --send-to-workspace as the running instance handles it on its GUI
// thread: the channel's handler for the request (checks, the row stored,
// the answer ready) and then the events up to the new icon on the canvas
// and its repaint. Into the shown workspace of 1 000 items, and into one
// that is not shown (nothing on the canvas may change). The last benchmark
// times the road a send took before: the canvas's general add, which
// reloads the shown workspace for every item.

#include "app/kestrune_app.h"
#include "app/single_instance.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "ui/desktop/canvas/canvas.h"
#include "support/event_wait.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

namespace {

constexpr int kShownItems = 1000;

class Instance
{
public:
    Instance()
    {
        m_db = std::make_shared<core::DatabaseManager>(m_dir.filePath(QStringLiteral("kestrune.db")));
        const core::VirtualEngine engine(m_db);
        m_shown = *engine.get_active_workspace().id;
        m_other = *engine.list_workspaces().last().id;
        m_db->transaction([&](core::Connection &conn) {
            for (int i = 0; i < kShownItems; ++i)
                conn.execute(QStringLiteral("INSERT INTO workspace_desktop_items (workspace_id, item_type, name,"
                                            " target_path, pos_x, pos_y) VALUES (?, 'FILE', ?, ?, ?, ?)"),
                             {m_shown, QStringLiteral("shown %1.txt").arg(i), new_file(), 40 + 90 * (i / 10),
                              40 + 100 * (i % 10)});
        });
        for (const core::Workspace &workspace : engine.list_workspaces())
            m_db->set_setting(QStringLiteral("ws_seeded_%1").arg(*workspace.id), QStringLiteral("true"));
        app::KestruneApp::Options options;
        options.packaged = false;
        options.tray_available = [] { return false; };
        options.ipc_name = QStringLiteral("Kestrune_Bench_Send");
        m_app = std::make_unique<app::KestruneApp>(m_db, options);
        canvas().resize(1920, 1080);
        canvas().show();
        test::run_events_until([this] { return canvas()._paint_count() > 0; }, 10000);
    }
    ~Instance()
    {
        m_app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString new_file()
    {
        const QString path = m_dir.filePath(QStringLiteral("file %1.txt").arg(m_files++));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        return path;
    }

    app::KestruneApp &app() { return *m_app; }
    KestruneCanvas &canvas() { return *m_app->canvas(); }
    qint64 shown() const { return m_shown; }
    qint64 other() const { return m_other; }

    // Runs the events until the canvas shows `icons` icons and has painted.
    bool settle(qsizetype icons)
    {
        test::run_events_until([&] { return canvas()._icon_widgets().size() >= icons; }, 10000);
        canvas().repaint();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return canvas()._icon_widgets().size() >= icons;
    }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<app::KestruneApp> m_app;
    qint64 m_shown = 0;
    qint64 m_other = 0;
    int m_files = 0;
};

void send(benchmark::State &state, bool into_shown)
{
    Instance instance;
    if (instance.canvas()._icon_widgets().size() < kShownItems) {
        state.SkipWithError("the shown workspace did not load");
        return;
    }
    const qint64 workspace = into_shown ? instance.shown() : instance.other();
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = instance.new_file();
        const qsizetype icons = instance.canvas()._icon_widgets().size() + (into_shown ? 1 : 0);
        state.ResumeTiming();
        app::ChannelReply reply;
        instance.app()._on_ipc_add_item(int(workspace), path, &reply);
        if (reply.refused() || !instance.settle(icons)) {
            state.SkipWithError("the send was not shown");
            return;
        }
    }
}

void BM_SendIntoShownWorkspaceOf1000(benchmark::State &state)
{
    send(state, true);
}
BENCHMARK(BM_SendIntoShownWorkspaceOf1000)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_SendIntoWorkspaceNotShown(benchmark::State &state)
{
    send(state, false);
}
BENCHMARK(BM_SendIntoWorkspaceNotShown)->Unit(benchmark::kMillisecond)->Iterations(40);

// The canvas's general add of one outside path, as the channel called it
// before: a reload of the shown workspace for each item.
void BM_GeneralAddIntoShownWorkspaceOf1000(benchmark::State &state)
{
    Instance instance;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = instance.new_file();
        const qsizetype icons = instance.canvas()._icon_widgets().size() + 1;
        state.ResumeTiming();
        instance.canvas().outside_items().add_external_item_to_workspace(instance.shown(), path);
        if (!instance.settle(icons)) {
            state.SkipWithError("the add was not shown");
            return;
        }
    }
}
BENCHMARK(BM_GeneralAddIntoShownWorkspaceOf1000)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
