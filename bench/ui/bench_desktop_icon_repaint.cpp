// A full-HD canvas covered by 500 desktop icons over a real database: a
// full repaint (repaint() and grab()) with no icon, every icon or every
// tenth icon selected, and building the 500 icon widgets again (the icon
// share of a workspace switch) with the image cache warm.
//
// The icons overlap in a 25 x 20 grid so that every one of them lies on the
// 1920 x 1080 canvas and is painted: a real desktop of 500 items shows about
// as many pixels of icons. The files exist and an icon theme is set, so each
// icon shows a real system picture.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "support/desktop_files.h"
#include "ui/desktop/session/desktop_session.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;
using ui::desktop::DraggableDesktopIcon;
using ui::desktop::KestruneCanvas;

namespace {

constexpr int kIcons = 500;
constexpr int kColumns = 25;

QPoint overlap_place(int index)
{
    return QPoint(10 + 74 * (index % kColumns), 10 + 48 * (index / kColumns));
}

struct Desktop
{
    Desktop()
    {
        QIcon::setThemeSearchPaths({QStringLiteral("/usr/share/icons")});
        QIcon::setThemeName(QStringLiteral("Adwaita"));
        db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
        canvas = kestrune::ui::desktop::DesktopSession::build_canvas(db);
        core::VirtualEngine engine(db);
        const qint64 workspace = *canvas->active_workspace().id;
        bench::add_file_items(engine, workspace, dir, kIcons, QStringLiteral("Quarterly report draft "), overlap_place);
        canvas->resize(1920, 1080);
        canvas->load_workspace_icons(false);
        overlap();
        canvas->show();
        QCoreApplication::processEvents();
    }

    // The load moves icons stored on top of each other apart, most of them
    // off the canvas; put the widgets back on top of each other (nothing is
    // stored) so that all 500 are painted.
    void overlap()
    {
        int index = 0;
        for (DraggableDesktopIcon *icon : canvas->_icon_widgets())
            icon->move(overlap_place(index++));
    }

    void select_every(int step)
    {
        int index = 0;
        for (DraggableDesktopIcon *icon : canvas->_icon_widgets())
            icon->set_selected(step > 0 && index++ % step == 0);
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    std::shared_ptr<core::DatabaseManager> db;
    std::unique_ptr<KestruneCanvas> canvas;
};

// range(0): 0 = none selected, 1 = all, 10 = every tenth.
void BM_RepaintFullHdWith500Icons(benchmark::State &state)
{
    Desktop desktop;
    desktop.select_every(int(state.range(0)));
    desktop.canvas->repaint();
    for (auto _ : state)
        desktop.canvas->repaint();
    state.counters["icons"] = double(desktop.canvas->_icon_widgets().size());
}
BENCHMARK(BM_RepaintFullHdWith500Icons)->ArgName("select_every")->Arg(0)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_GrabFullHdWith500Icons(benchmark::State &state)
{
    Desktop desktop;
    desktop.select_every(int(state.range(0)));
    for (auto _ : state) {
        QPixmap picture = desktop.canvas->grab();
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_GrabFullHdWith500Icons)->ArgName("select_every")->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

// The widgets of a workspace switch: 500 icons built, laid out, polished
// and painted once, with every image already in the canvas's cache.
void BM_Build500IconsAndPaint(benchmark::State &state)
{
    Desktop desktop;
    for (auto _ : state) {
        desktop.canvas->load_workspace_icons(false);
        desktop.overlap();
        desktop.canvas->repaint();
        state.PauseTiming();
        // The retired icons of the load before go at loop level.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["icons"] = double(desktop.canvas->_icon_widgets().size());
}
BENCHMARK(BM_Build500IconsAndPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
