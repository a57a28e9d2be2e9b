// The desktop icons of one workspace: a full repaint of a canvas showing 500
// of them (none or all selected), and building 500 or 1000 icon widgets with
// load_workspace_icons over a real database, with the image cache cold
// (emptied before each load) and warm (filled by the load before).
//
// The icons show existing files, so each asks the system for its icon; the
// icon theme is set so that the offscreen platform has real pictures to
// load (without a theme every image is null and nothing would be cached).

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/icon/icon_pixmap_cache.h"
#include "support/desktop_files.h"
#include "ui/desktop/session/desktop_session.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;
using ui::desktop::KestruneCanvas;

namespace {

// A workspace of `count` files of a few kinds (so images differ by kind
// and by target, as on a real desktop), every tenth one selected later.
struct Fixture
{
    explicit Fixture(int count)
    {
        QIcon::setThemeSearchPaths({QStringLiteral("/usr/share/icons")});
        QIcon::setThemeName(QStringLiteral("Adwaita"));
        db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
        canvas = kestrune::ui::desktop::DesktopSession::build_canvas(db);
        core::VirtualEngine engine(db);
        const qint64 workspace = *canvas->active_workspace().id;
        bench::add_file_items(engine, workspace, dir, count, QStringLiteral("Document with a longer name "),
                              bench::grid_place);
        canvas->resize(1920, 1080);
    }

    // Deletes the icons the last load retired.
    static void flush() { QCoreApplication::sendPostedEvents(); }

    QTemporaryDir dir;
    std::shared_ptr<core::DatabaseManager> db;
    std::unique_ptr<KestruneCanvas> canvas;
};

int nullImages(const KestruneCanvas &canvas)
{
    int count = 0;
    for (const ui::desktop::DraggableDesktopIcon *icon : canvas._icon_widgets())
        count += icon->_image().isNull() ? 1 : 0;
    return count;
}

void BM_RepaintCanvasWith500Icons(benchmark::State &state)
{
    const bool selected = state.range(0) != 0;
    Fixture fixture(500);
    fixture.canvas->load_workspace_icons(false);
    fixture.canvas->show();
    for (ui::desktop::DraggableDesktopIcon *icon : fixture.canvas->_icon_widgets())
        icon->set_selected(selected);
    QCoreApplication::processEvents();
    for (auto _ : state)
        fixture.canvas->repaint();
    state.counters["icons"] = double(fixture.canvas->_icon_widgets().size());
    state.counters["null_images"] = nullImages(*fixture.canvas);
}
BENCHMARK(BM_RepaintCanvasWith500Icons)->ArgName("selected")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Select-all and deselect-all in turn: every icon restyles its caption.
void BM_SelectAll500Icons(benchmark::State &state)
{
    Fixture fixture(500);
    fixture.canvas->load_workspace_icons(false);
    fixture.canvas->show();
    QCoreApplication::processEvents();
    bool selected = false;
    for (auto _ : state) {
        selected = !selected;
        for (ui::desktop::DraggableDesktopIcon *icon : fixture.canvas->_icon_widgets())
            icon->set_selected(selected);
        fixture.canvas->repaint();
    }
}
BENCHMARK(BM_SelectAll500Icons)->Unit(benchmark::kMillisecond);

void BM_LoadWorkspaceIcons(benchmark::State &state)
{
    const int count = int(state.range(0));
    const bool warm = state.range(1) != 0;
    Fixture fixture(count);
    fixture.canvas->load_workspace_icons(false);
    Fixture::flush();
    for (auto _ : state) {
        state.PauseTiming();
        if (!warm)
            fixture.canvas->icon_services()._icon_pixmap_cache()->clear();
        state.ResumeTiming();
        fixture.canvas->load_workspace_icons(false);
        state.PauseTiming();
        Fixture::flush();
        state.ResumeTiming();
    }
    state.counters["icons"] = double(fixture.canvas->_icon_widgets().size());
    state.counters["cached"] = fixture.canvas->icon_services()._icon_pixmap_cache()->size();
    state.counters["null_images"] = nullImages(*fixture.canvas);
}
BENCHMARK(BM_LoadWorkspaceIcons)
    ->ArgNames({"icons", "warm"})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Args({500, 0})
    ->Args({500, 1})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

namespace {

// One icon drawn with its labels into a picture: the per-icon share of a
// repaint, by state.
void BM_PaintOneIcon(benchmark::State &state)
{
    core::DesktopItem item;
    item.item_type = QStringLiteral("FILE");
    item.name = QStringLiteral("Document with a longer name");
    QWidget parent;
    auto *icon = new ui::desktop::DraggableDesktopIcon(item, nullptr, &parent);
    icon->set_selected(state.range(0) != 0);
    icon->ensurePolished();
    QImage image(icon->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::black);
        icon->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    }
}
BENCHMARK(BM_PaintOneIcon)->ArgName("selected")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
