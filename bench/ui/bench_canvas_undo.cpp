// Removing a whole workspace of icons and undoing it: 500 file items and
// three virtual folders (each with two sub-folders holding links) shown
// by their shortcuts, on a real database file. The removal asks once and
// writes one block per item; the undo re-creates the folder trees, then the
// items, and reloads the canvas once at the end.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/desktop_files.h"
#include "support/empty_canvas.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/prompts.h"
#include "ui/scripted_prompts.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace kestrune;

namespace {

constexpr int kItems = 500;
constexpr int kFolders = 3;

struct World : bench::EmptyCanvas
{
    World()
    {
        core::VirtualEngine &engine = *canvas->engine();
        bench::add_grid_items(engine, workspace, kItems,
                              [this](int index) { return dir.filePath(QStringLiteral("doc%1.txt").arg(index)); });

        for (int folder = 0; folder < kFolders; ++folder) {
            const qint64 root = *engine.create_virtual_folder(workspace, QStringLiteral("Folder %1").arg(folder)).id;
            for (int sub = 0; sub < 2; ++sub) {
                const qint64 child =
                    *engine.create_virtual_folder(workspace, QStringLiteral("Sub %1").arg(sub), root).id;
                for (int link = 0; link < 5; ++link) {
                    const QString path = dir.filePath(QStringLiteral("f%1_%2_%3.txt").arg(folder).arg(sub).arg(link));
                    bench::write_file(path, {});
                    engine.link_path_to_virtual_folder(child, path);
                }
            }
            engine.add_desktop_item(workspace, QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Folder %1").arg(folder),
                                    QStringLiteral("virtual://%1").arg(root), 1500, 80 + 116 * folder);
        }
        canvas->load_workspace_icons();
    }

    // Selects every icon and removes them, answering the folder question.
    void remove_all()
    {
        ui::ScriptedPrompts prompts([](const QString &failure) { std::fprintf(stderr, "%s\n", qPrintable(failure)); });
        ui::ScopedPrompts scope(prompts);
        prompts.expect(ui::PromptKind::Question, ui::PromptAnswer::press(QMessageBox::Yes));
        canvas->icon_services().select_all_icons();
        canvas->icon_services().delete_selected_icons();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

void BM_RemoveSelectedIcons(benchmark::State &state)
{
    World world;
    for (auto _ : state) {
        world.remove_all();

        state.PauseTiming();
        world.canvas->undo().undo_last_workspace_action();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["items"] = kItems + kFolders;
}
BENCHMARK(BM_RemoveSelectedIcons)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_UndoRemovalOfAllIcons(benchmark::State &state)
{
    World world;
    for (auto _ : state) {
        state.PauseTiming();
        world.remove_all();
        state.ResumeTiming();

        const bool undone = world.canvas->undo().undo_last_workspace_action();
        benchmark::DoNotOptimize(undone);
        if (!undone)
            state.SkipWithError("nothing was undone");

        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["items"] = kItems + kFolders;
}
BENCHMARK(BM_UndoRemovalOfAllIcons)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
