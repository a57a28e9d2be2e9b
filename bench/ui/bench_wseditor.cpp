// The workspace editor at scale: opening the create dialog over 300 and
// 2 000 listed pictures with the thumbnail caches cold and warm (up to the
// first paint), one arrow-key step through the grid, and one keystroke in
// the name field (its check and its live preview).

#include "ui/dialogs/compact_wallpaper_card.h"
#include "ui/dialogs/new_workspace_dialog.h"
#include "ui/dialogs/wallpaper_thumb_loader.h"
#include "ui/wallpaper_thumbs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

namespace {

// `count` small pictures on disk, listed as the built-in ones.
class PictureWorld
{
public:
    explicit PictureWorld(int count)
    {
        for (int i = 0; i < count; ++i) {
            QImage image(96, 54, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
            const QString path = m_dir.filePath(QStringLiteral("kestrune_bench_%1.png").arg(i));
            image.save(path);
            m_pictures.append({QStringLiteral("Picture %1").arg(i), path});
        }
        m_previous = ui::_set_built_in_wallpaper_source([this] { return m_pictures; });
    }
    ~PictureWorld() { ui::_set_built_in_wallpaper_source(m_previous); }

private:
    QTemporaryDir m_dir;
    QList<ui::BuiltInWallpaper> m_pictures;
    ui::BuiltInWallpaperSource m_previous;
};

// Builds, shows and paints the dialog once.
std::unique_ptr<ui::dialogs::NewWorkspaceDialog> open_dialog()
{
    auto dialog = std::make_unique<ui::dialogs::NewWorkspaceDialog>();
    dialog->show();
    dialog->repaint();
    return dialog;
}

// Lets the dialog's thumbnail worker finish and its answers arrive.
void settle(ui::dialogs::NewWorkspaceDialog &dialog)
{
    if (auto *loader = dialog.wp_scroll()->findChild<ui::dialogs::WallpaperThumbLoader *>())
        loader->wait_idle(120000);
    QCoreApplication::processEvents();
}

void BM_NewDialogToFirstPaintCold(benchmark::State &state)
{
    PictureWorld world(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        ui::_clear_wallpaper_thumb_memory_caches();
        state.ResumeTiming();
        auto dialog = open_dialog();
        state.PauseTiming();
        settle(*dialog);
        dialog.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NewDialogToFirstPaintCold)->Arg(300)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NewDialogToFirstPaintWarm(benchmark::State &state)
{
    PictureWorld world(static_cast<int>(state.range(0)));
    {
        auto first = open_dialog();
        settle(*first);
    }
    for (auto _ : state) {
        auto dialog = open_dialog();
        state.PauseTiming();
        dialog.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NewDialogToFirstPaintWarm)->Arg(300)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ArrowStepThroughTheGrid(benchmark::State &state)
{
    PictureWorld world(2000);
    auto dialog = open_dialog();
    settle(*dialog);
    QScrollArea *scroll = dialog->wp_scroll();
    int key = Qt::Key_Right;
    int steps = 0;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(scroll, &press);
        // Paints what the step changed, as the event loop would.
        QCoreApplication::processEvents();
        if (++steps % 1500 == 0)
            key = key == Qt::Key_Right ? Qt::Key_Left : Qt::Key_Right;
    }
}
BENCHMARK(BM_ArrowStepThroughTheGrid)->Unit(benchmark::kMicrosecond);

void BM_NameKeystrokeCheckAndPreview(benchmark::State &state)
{
    PictureWorld world(300);
    auto dialog = open_dialog();
    settle(*dialog);
    dialog->taken_names = {QStringLiteral("work"), QStringLiteral("home"), QStringLiteral("studio")};
    QLineEdit *field = dialog->name_input();
    int typed = 0;
    for (auto _ : state) {
        if (++typed % 40 == 0)
            field->clear();
        field->insert(QStringLiteral("a"));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_NameKeystrokeCheckAndPreview)->Unit(benchmark::kMicrosecond);

} // namespace
