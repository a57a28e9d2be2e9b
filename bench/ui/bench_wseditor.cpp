// The workspace editor at scale: opening the create dialog over 300 and
// 2 000 listed pictures with the thumbnail caches cold and warm (up to the
// first paint), opening it over 4 000 system pictures before the platform
// has worked its list out, one arrow-key step through the grid, one
// keystroke in the name field (its check and its live preview), and a
// scroll through 2 000 photographs of 1920 x 1080: the resident memory it
// leaves and the longest stall of the GUI thread on the way.

#include "base/profile.h"
#include "platform/macos.h"
#include "platform/windows.h"
#include "support/event_wait.h"
#include "support/photographs.h"
#include "support/resident_memory.h"
#include "support/turn_gaps.h"
#include "ui/dialogs/wallpaper/compact_wallpaper_card.h"
#include "ui/dialogs/workspace/new_workspace_dialog.h"
#include "ui/dialogs/wallpaper/wallpaper_grid.h"
#include "ui/thumbs/wallpaper_thumb_queue.h"
#include "ui/thumbs/wallpaper_list_request.h"
#include "ui/thumbs/wallpaper_thumbs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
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

// `count` photographs of 1920 x 1080 listed as the built-in pictures: 16
// pictures under `count` names (hard links), each name a picture of its
// own to the thumbnails.
class PhotographWorld
{
public:
    explicit PhotographWorld(int count)
    {
        constexpr int kDistinct = 16;
        for (int i = 0; i < count; ++i) {
            const QString path = m_dir.filePath(QStringLiteral("kestrune_photo_%1.jpg").arg(i));
            if (i < kDistinct) {
                QFile file(path);
                if (file.open(QIODevice::WriteOnly))
                    file.write(bench::photograph(1920, 1080, i));
            } else {
                const QString first = m_dir.filePath(QStringLiteral("kestrune_photo_%1.jpg").arg(i % kDistinct));
                ::link(QFile::encodeName(first).constData(), QFile::encodeName(path).constData());
            }
            m_pictures.append({QStringLiteral("Photo %1").arg(i), path});
        }
        m_previous = ui::_set_built_in_wallpaper_source([this] { return m_pictures; });
    }
    ~PhotographWorld() { ui::_set_built_in_wallpaper_source(m_previous); }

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

// One turn of the event loop: what it runs of what has arrived, in ms.
double timed_turn()
{
    QElapsedTimer turn;
    turn.start();
    QCoreApplication::processEvents();
    return turn.nsecsElapsed() / 1e6;
}

// Lets the thumbnail queue end what it was asked and takes its answers in.
void settle_queue()
{
    ui::WallpaperThumbQueue::instance().wait_until_idle();
    QCoreApplication::processEvents();
}

// Lets the thumbnail queue finish the dialog's pictures while the event loop takes
// their answers in as they come; the longest turn that took, in ms.
double settle(ui::dialogs::NewWorkspaceDialog &)
{
    // The paint that show() asked for, which open_dialog has done already.
    QCoreApplication::processEvents();
    double longest = 0;
    while (!ui::WallpaperThumbQueue::instance().wait_until_idle(1))
        longest = std::max(longest, timed_turn());
    // The last answers, then the paint they asked for.
    longest = std::max(longest, timed_turn());
    return std::max(longest, timed_turn());
}

void BM_NewDialogToFirstPaintCold(benchmark::State &state)
{
    PictureWorld world(static_cast<int>(state.range(0)));
    double thumbs_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ui::_clear_wallpaper_thumb_memory_caches();
        state.ResumeTiming();
        auto dialog = open_dialog();
        state.PauseTiming();
        thumbs_ms = std::max(thumbs_ms, settle(*dialog));
        dialog.reset();
        state.ResumeTiming();
    }
    state.counters["longest_turn_ms"] = thumbs_ms;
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

// 4 000 system pictures in 200 folders, found by the platform's own scan;
// the list is forgotten before every opening, as before the start-up
// pre-warm has run.
class UnlistedWorld
{
public:
    UnlistedWorld()
    {
        const QByteArray bytes(1024, 'p');
        for (int i = 0; i < 4000; ++i) {
            const QString path = m_dir.filePath(QStringLiteral("Folder %1/Picture %2.heic").arg(i % 200).arg(i));
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
        m_previous = ui::_set_built_in_wallpaper_source({});
        platform::macos::set_system_picture_folders(QStringList{m_dir.path()});
    }
    ~UnlistedWorld()
    {
        platform::macos::set_system_picture_folders(std::nullopt);
        platform::platform_class().clear_wallpaper_cache();
        ui::_set_built_in_wallpaper_source(m_previous);
    }

private:
    platform::ScopedProfile m_profile{platform::PlatformProfile::mac};
    QTemporaryDir m_dir;
    ui::BuiltInWallpaperSource m_previous;
};

// GUI time to the first paint; the counters are the turn of the event
// loop that takes the list in and makes the cards on screen, and the turn
// that paints them (longest of the runs).
void BM_NewDialogBeforeTheListIsKnown(benchmark::State &state)
{
    UnlistedWorld world;
    double arrival_ms = 0;
    double paint_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        platform::platform_class().clear_wallpaper_cache();
        state.ResumeTiming();
        auto dialog = open_dialog();
        state.PauseTiming();
        // What the opening left for the loop, while the scan still runs.
        QCoreApplication::processEvents();
        ui::_wait_for_built_in_wallpaper_scan(120000);
        arrival_ms = std::max(arrival_ms, timed_turn());
        if (dialog->wallpaper_grid()->count() == 0)
            state.SkipWithError("the list did not arrive");
        paint_ms = std::max(paint_ms, timed_turn());
        settle(*dialog);
        dialog.reset();
        state.ResumeTiming();
    }
    state.counters["arrival_turn_ms"] = arrival_ms;
    state.counters["its_paint_turn_ms"] = paint_ms;
}
BENCHMARK(BM_NewDialogBeforeTheListIsKnown)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same opening with the scan on the GUI thread first, as a grid that
// asks for the list itself has it: the figure the worker saves.
void BM_NewDialogAfterAScanOnTheGuiThread(benchmark::State &state)
{
    UnlistedWorld world;
    for (auto _ : state) {
        state.PauseTiming();
        platform::platform_class().clear_wallpaper_cache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(platform::platform_class().discover_built_in_wallpapers());
        auto dialog = open_dialog();
        state.PauseTiming();
        settle(*dialog);
        dialog.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NewDialogAfterAScanOnTheGuiThread)->Unit(benchmark::kMillisecond)->Iterations(3);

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

// Whether every card of the grid that meets its viewport shows its picture.
bool shown_cards_have_pictures(QScrollArea &scroll, ui::dialogs::WallpaperGridView &grid)
{
    const QRect view(QPoint(0, scroll.verticalScrollBar()->value()), scroll.viewport()->size());
    bool any = false;
    for (ui::dialogs::CompactWallpaperCard *card : grid.built_cards()) {
        if (!card->geometry().intersects(view))
            continue;
        any = true;
        if (card->thumbnail().isNull())
            return false;
    }
    return any;
}

bool wait_for_shown_pictures(QScrollArea &scroll, ui::dialogs::WallpaperGridView &grid)
{
    if (!test::run_events_until([&] { return shown_cards_have_pictures(scroll, grid); }, 60000))
        return false;
    QCoreApplication::processEvents();
    return true;
}

// The create dialog's grid over 2 000 photographs scrolled to the bottom a
// page at a time, waiting at each page for its thumbnails: the resident
// memory before and after, and the longest the GUI thread was away from
// its event loop on the way.
void BM_ScrollTheGridThroughTwoThousandPhotographs(benchmark::State &state)
{
    PhotographWorld world(2000);
    double before = 0;
    double after = 0;
    double stall = 0;
    double stall_cpu = 0;
    double pages = 0;
    bool complete = true;
    for (auto _ : state) {
        state.PauseTiming();
        ui::_clear_wallpaper_thumb_memory_caches();
        auto dialog = open_dialog();
        QScrollArea &scroll = *dialog->wp_scroll();
        ui::dialogs::WallpaperGridView &grid = *dialog->wallpaper_grid();
        complete = wait_for_shown_pictures(scroll, grid);
        before = bench::resident_mib();
        state.ResumeTiming();
        bench::TurnGaps gaps;
        QScrollBar *bar = scroll.verticalScrollBar();
        while (complete && bar->value() < bar->maximum()) {
            bar->setValue(std::min(bar->maximum(), bar->value() + scroll.viewport()->height()));
            complete = wait_for_shown_pictures(scroll, grid);
            ++pages;
        }
        stall = gaps.longest_ms();
        stall_cpu = gaps.longest_cpu_ms();
        state.PauseTiming();
        after = bench::resident_mib();
        dialog.reset();
        settle_queue();
        state.ResumeTiming();
    }
    if (!complete)
        state.SkipWithError("the pictures on screen did not all arrive");
    state.counters["rss_before_mib"] = before;
    state.counters["rss_after_mib"] = after;
    state.counters["rss_growth_mib"] = after - before;
    state.counters["longest_stall_ms"] = stall;
    state.counters["longest_stall_cpu_ms"] = stall_cpu;
    state.counters["pages"] = pages;
}
BENCHMARK(BM_ScrollTheGridThroughTwoThousandPhotographs)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
