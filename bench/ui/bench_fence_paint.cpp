// A fence's frame painted at its largest size, and the pointer moves of a
// resize gesture on a fence of 500 entries: within one column band (the
// grid is left alone) and across bands (every move lays the grid out).

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/doubles/solid_icon_platform.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_tile.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

using namespace kestrune;
using ui::desktop::DesktopFenceWidget;

namespace {

std::unique_ptr<DesktopFenceWidget> bare_fence(const QSize &size)
{
    core::DesktopItem item;
    item.id = 1;
    core::VirtualFolder folder;
    folder.id = 1;
    folder.name = QStringLiteral("Projects");
    folder.fence_width = size.width();
    folder.fence_height = size.height();
    return std::make_unique<DesktopFenceWidget>(nullptr, nullptr, nullptr, item, folder);
}

// Argument 0: the frame alone; 1: with the header and the tile area.
void BM_FencePaint(benchmark::State &state)
{
    const std::unique_ptr<DesktopFenceWidget> fence =
        bare_fence({DesktopFenceWidget::MAX_W, DesktopFenceWidget::MAX_H});
    QImage image(fence->size(), QImage::Format_ARGB32_Premultiplied);
    const QWidget::RenderFlags flags = state.range(0) ? QWidget::DrawChildren : QWidget::RenderFlags();
    // Cleared once: blending costs the same over any content, and a clear
    // of 4 MB per frame would be the canvas's cost, not the fence's.
    image.fill(Qt::transparent);
    for (auto _ : state) {
        fence->render(&image, QPoint(), QRegion(), flags);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FencePaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A canvas-sized stage with one shown fence of `entries` real files.
struct FenceStage
{
    QTemporaryDir dir;
    std::shared_ptr<core::DatabaseManager> db;
    std::unique_ptr<core::VirtualEngine> engine;
    test::SolidIconPlatform platform;
    QWidget stage;
    std::unique_ptr<DesktopFenceWidget> fence;

    explicit FenceStage(int entries)
    {
        db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
        engine = std::make_unique<core::VirtualEngine>(db);
        const qint64 workspace = *engine->get_active_workspace().id;
        core::VirtualFolder folder = engine->create_virtual_folder(workspace, QStringLiteral("Projects"));
        engine->set_virtual_folder_fence_state(*folder.id, true, 600, 500);
        for (int index = 0; index < entries; ++index) {
            const QString path = dir.filePath(QStringLiteral("doc %1.txt").arg(index));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
                qFatal("cannot write %s", qPrintable(path));
            file.close();
            engine->link_path_to_virtual_folder(*folder.id, path);
        }
        folder = *engine->get_virtual_folder(*folder.id);
        core::DesktopItem item;
        item.id = 1;
        item.pos_x = 100;
        item.pos_y = 100;
        stage.resize(1920, 1080);
        fence = std::make_unique<DesktopFenceWidget>(db, engine.get(), &platform, item, folder, &stage);
        stage.show();
        QCoreApplication::processEvents();
    }

    void send(QEvent::Type type, const QPoint &global, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(fence->mapFromGlobal(global)), QPointF(global), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(fence.get(), &event);
    }
};

// 200 pointer moves of a bottom-right resize; `travel` gives each move's
// total travel from the press.
void run_resize(benchmark::State &state, const std::function<QPoint(int)> &travel)
{
    FenceStage stage(500);
    if (stage.fence->tiles().size() != 500)
        state.SkipWithError("the fence did not get its 500 tiles");
    const QPoint corner = stage.fence->mapToGlobal(QPoint(stage.fence->width() - 3, stage.fence->height() - 3));
    int relayouts = 0;
    for (auto _ : state) {
        stage.send(QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
        if (stage.fence->drag_mode() != std::optional<QString>(QStringLiteral("bottom_right"))) {
            state.SkipWithError("the press did not grab the corner");
            break;
        }
        int cols = stage.fence->last_cols();
        for (int move = 0; move < 200; ++move) {
            stage.send(QEvent::MouseMove, corner + travel(move), Qt::NoButton, Qt::LeftButton);
            relayouts += stage.fence->last_cols() != cols;
            cols = stage.fence->last_cols();
        }
        // Back to the press point, so the next gesture grabs the same corner.
        stage.send(QEvent::MouseMove, corner, Qt::NoButton, Qt::LeftButton);
        stage.send(QEvent::MouseButtonRelease, corner, Qt::LeftButton, Qt::NoButton);
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 200);
    state.counters["column_changes_per_gesture"] =
        benchmark::Counter(double(relayouts) / double(std::max<benchmark::IterationCount>(1, state.iterations())));
}

void BM_FenceResizeWithinBand(benchmark::State &state)
{
    // A few px either way of 600 px keeps six columns.
    run_resize(state, [](int move) { return QPoint(move % 20, move % 30); });
}
BENCHMARK(BM_FenceResizeWithinBand)->Unit(benchmark::kMillisecond);

void BM_FenceResizeAcrossBands(benchmark::State &state)
{
    // 600 and 900 px wide in turn: six and nine columns.
    run_resize(state, [](int move) { return QPoint(move % 2 ? 300 : 0, 0); });
}
BENCHMARK(BM_FenceResizeAcrossBands)->Unit(benchmark::kMillisecond);

} // namespace
