// The new-file prompt's duplicate test runs on the GUI thread: each stored
// target of the reported workspace (or virtual folder) is put into its
// canonical form and compared with the saved file. Here a workspace of
// 1 000 real files and a virtual folder of 1 000 entries, none of them the
// saved file, so the whole list is walked before the toast shows.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/desktop_files.h"
#include "support/empty_canvas.h"
#include "ui/desktop/canvas/canvas.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

namespace {

constexpr int kItems = 1000;

struct World : bench::EmptyCanvas
{
    qint64 folder = 0;
    QString saved;

    World()
    {
        core::VirtualEngine &engine = *canvas->engine();
        bench::add_file_items(engine, workspace, dir, kItems, QStringLiteral("Document "), &bench::grid_place);
        folder = *engine.create_virtual_folder(workspace, QStringLiteral("Drafts")).id;
        for (const core::DesktopItem &item : engine.get_desktop_items(workspace))
            engine.link_path_to_virtual_folder(folder, item.target_path);
        saved = dir.filePath(QStringLiteral("saved as.txt"));
        bench::write_file(saved, {});
    }
};

void BM_NewFilePromptOverWorkspaceItems(benchmark::State &state)
{
    World world;
    for (auto _ : state)
        world.canvas->new_file_prompt()._prompt_new_file(world.saved, world.workspace, 0);
    if (world.canvas->toasts().text().isEmpty())
        state.SkipWithError("no toast was shown");
    state.counters["items"] = kItems;
}
BENCHMARK(BM_NewFilePromptOverWorkspaceItems)->Unit(benchmark::kMillisecond);

void BM_NewFilePromptOverFolderEntries(benchmark::State &state)
{
    World world;
    for (auto _ : state)
        world.canvas->new_file_prompt()._prompt_new_file(world.saved, world.workspace, world.folder);
    if (world.canvas->toasts().text().isEmpty())
        state.SkipWithError("no toast was shown");
    state.counters["entries"] = kItems;
}
BENCHMARK(BM_NewFilePromptOverFolderEntries)->Unit(benchmark::kMillisecond);

} // namespace
