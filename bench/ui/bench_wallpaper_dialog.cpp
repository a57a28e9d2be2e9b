// The background picker at scale: opening it over 60 and 2 000 listed
// pictures (up to the first paint, with the picture list and the decoded
// card pictures warm or cold, under the glass theme and the recolouring
// mica_dark), the cards the first paint shows without their picture, the
// time until every card has it, the longest stall of the GUI thread while
// the card pictures arrive, the grid rebuilt after a catalogue sync, and a
// 6000 x 4000 picture shown on the monitor, the first time and again.

#include "core/net/wallpaper_guards.h"
#include "core/wallpaper/wallpaper_sync.h"
#include "platform/wallpaper_sources.h"
#include "platform/windows.h"
#include "support/event_wait.h"
#include "support/photographs.h"
#include "support/resident_memory.h"
#include "support/stall_meter.h"
#include "support/test_pictures.h"
#include "support/turn_gaps.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_widgets.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_workers.h"
#include "ui/dialogs/wallpaper/wallpaper_selection_dialog.h"
#include "ui/styles/palette.h"
#include "ui/thumbs/wallpaper_list_request.h"
#include "ui/thumbs/wallpaper_thumb_queue.h"
#include "ui/thumbs/wallpaper_thumbs.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace kestrune;
using ui::dialogs::WallpaperSelectionDialog;
using ui::dialogs::wallpaper_dlg::WallpaperThumbnailCard;

namespace {

// `count` catalogue pictures cached on disk, as the picker lists them:
// `distinct` pictures of `size` with more names as hard links, so 2 000
// pictures cost the disk a few. Every name is a picture of its own to the
// thumbnails (its own path, its own cache file).
class CataloguePictures
{
public:
    explicit CataloguePictures(int count, QSize size = QSize(640, 360), int distinct = 1)
        : m_previous(platform::wallpaper_sources())
    {
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("kestrune_bench_%1.jpg").arg(i);
            if (i < distinct) {
                QFile file(m_dir.filePath(name));
                file.open(QIODevice::WriteOnly);
                const bool plain = distinct == 1 && size == QSize(640, 360);
                file.write(plain ? test::jpeg_bytes(640, 360) : bench::photograph(size.width(), size.height(), i));
            } else {
                const QString first = m_dir.filePath(QStringLiteral("kestrune_bench_%1.jpg").arg(i % distinct));
                ::link(QFile::encodeName(first).constData(), QFile::encodeName(m_dir.filePath(name)).constData());
            }
            nlohmann::ordered_json item;
            item["filename"] = name.toStdString();
            item["title"] = QStringLiteral("Bench Picture %1").arg(i).toStdString();
            m_items.push_back(item);
        }
        platform::WallpaperSources sources;
        sources.offline_catalogue = [this] { return m_items; };
        sources.cached_thumbnail = [this](const QString &name) -> std::optional<QString> {
            return m_dir.filePath(name);
        };
        platform::set_wallpaper_sources(sources);
        platform::create_platform_integration()->clear_wallpaper_cache();
    }
    ~CataloguePictures()
    {
        platform::set_wallpaper_sources(m_previous);
        platform::create_platform_integration()->clear_wallpaper_cache();
    }

private:
    platform::WallpaperSources m_previous;
    QTemporaryDir m_dir;
    std::vector<nlohmann::ordered_json> m_items;
};

// The catalogue refresh each opening starts finds no server.
core::ContentServerAddresses nowhere()
{
    return {QStringLiteral("http://127.0.0.1:9/_kz_cdn"), QStringLiteral("http://127.0.0.1:9/_kz_cdn/w")};
}

void settle()
{
    // The list's worker first: its answer starts the desktop picture's ask
    // on the picker's workers.
    ui::_wait_for_built_in_wallpaper_scan(-1);
    QCoreApplication::processEvents();
    ui::dialogs::WallpaperDialogWorkers::instance().wait_until_idle();
    ui::WallpaperThumbQueue::instance().wait_until_idle();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::unique_ptr<WallpaperSelectionDialog> open_dialog()
{
    auto dialog = std::make_unique<WallpaperSelectionDialog>(QStringLiteral("IMAGE"),
                                                             QStringLiteral("builtin://kestrune_bench_1.jpg"));
    dialog->show();
    dialog->repaint();
    return dialog;
}

int cards_without_picture(const WallpaperSelectionDialog &dialog)
{
    return static_cast<int>(std::count_if(dialog.thumbnail_cards.cbegin(), dialog.thumbnail_cards.cend(), [](auto *card) {
        return static_cast<ui::dialogs::wallpaper_dlg::WallpaperThumbnailCard *>(card)->pixmap().isNull();
    }));
}

bool cards_loading(const WallpaperSelectionDialog &dialog)
{
    return std::any_of(dialog.thumbnail_cards.cbegin(), dialog.thumbnail_cards.cend(), [](auto *card) {
        return static_cast<ui::dialogs::wallpaper_dlg::WallpaperThumbnailCard *>(card)->is_loading();
    });
}

// Runs the event loop until the grid's cards are made (the picture list may
// come from a worker after the first paint) and every card's picture
// arrived; the longest time between two turns of a zero timer is the
// longest the GUI thread was busy, and `cpu_ms` its CPU time over that gap.
double longest_stall_ms(const WallpaperSelectionDialog &dialog, double &cpu_ms)
{
    QElapsedTimer since;
    since.start();
    qint64 since_cpu = bench::thread_cpu_ns();
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(bench::kTurnMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 cpu = bench::thread_cpu_ns();
        if (since.nsecsElapsed() > longest) {
            longest = since.nsecsElapsed();
            cpu_ms = double(cpu - since_cpu) / 1e6;
        }
        since.restart();
        since_cpu = cpu;
    });
    tick.start();
    while (dialog.thumbnail_cards.isEmpty() || cards_loading(dialog))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    return double(longest) / 1e6;
}

void BM_OpenToFirstPaint(benchmark::State &state)
{
    const core::ScopedContentServerAddresses addresses(nowhere());
    CataloguePictures pictures(static_cast<int>(state.range(0)));
    const bool cold = state.range(1) != 0;
    // The glass theme keeps the sheets as written; mica_dark recolours them.
    if (state.range(2) != 0)
        ui::styles::set_active_theme(QString(ui::styles::MICA_DARK));
    {
        auto first = open_dialog();
        settle();
    }
    double stall = 0;
    double stall_cpu = 0;
    double cards = 0;
    double placeholders = 0;
    double to_pictures = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            platform::create_platform_integration()->clear_wallpaper_cache();
            ui::_clear_wallpaper_thumb_memory_caches();
            state.ResumeTiming();
        }
        QElapsedTimer opened;
        opened.start();
        auto dialog = open_dialog();
        state.PauseTiming();
        // The cards the first paint showed with their placeholder, and the
        // time until every card had its picture.
        placeholders = std::max(placeholders, double(cards_without_picture(*dialog)));
        double cpu = 0;
        const double wall = longest_stall_ms(*dialog, cpu);
        to_pictures = std::max(to_pictures, double(opened.nsecsElapsed()) / 1e6);
        if (wall > stall) {
            stall = wall;
            stall_cpu = cpu;
        }
        cards = double(dialog->thumbnail_cards.size());
        dialog.reset();
        settle();
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = stall;
    state.counters["longest_stall_cpu_ms"] = stall_cpu;
    state.counters["cards_built"] = cards;
    state.counters["placeholders_at_first_paint"] = placeholders;
    state.counters["ms_to_all_pictures"] = to_pictures;
    ui::styles::set_active_theme(std::nullopt);
}
BENCHMARK(BM_OpenToFirstPaint)
    ->ArgNames({"pictures", "cold", "mica_dark"})
    ->Args({60, 0, 0})
    ->Args({60, 1, 0})
    ->Args({2000, 0, 0})
    ->Args({2000, 1, 0})
    ->Args({60, 0, 1})
    ->Args({2000, 0, 1})
    ->Args({2000, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A sync that changed the catalogue rebuilds the grid of an open picker:
// the list is walked again on its worker (the wall time has it, the CPU
// time is the GUI thread's) and the grid made anew when it comes.
void BM_GridRebuildAfterSync(benchmark::State &state)
{
    const core::ScopedContentServerAddresses addresses(nowhere());
    CataloguePictures pictures(static_cast<int>(state.range(0)));
    auto dialog = open_dialog();
    settle();
    for (auto _ : state) {
        dialog->_on_catalog_synced(true);
        ui::_wait_for_built_in_wallpaper_scan(-1);
        QCoreApplication::processEvents();
        dialog->repaint();
        state.PauseTiming();
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GridRebuildAfterSync)->Arg(60)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A 6000 x 4000 JPEG on the monitor: the GUI thread's part (asking for it)
// and the whole way to the painted picture, for a first selection (nothing
// of it in memory or on disk) and for a selection of it again.
void BM_MonitorPreviewOfALargePicture(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.jpg"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(test::jpeg_bytes(6000, 4000));
    file.close();
    ui::dialogs::wallpaper_dlg::DesktopMonitorPreview preview;
    preview.show();
    const bool whole_way = state.range(0) != 0;
    const bool again = state.range(1) != 0;
    const QString cache_file = ui::_get_user_thumb_cache_dir() + QLatin1Char('/') + ui::wallpaper_cache_file_name(path);
    const auto wait_for_picture = [] {
        ui::WallpaperThumbQueue::instance().wait_until_idle();
        QCoreApplication::processEvents();
    };
    if (again) {
        preview.set_wallpaper(QStringLiteral("IMAGE"), path);
        wait_for_picture();
    }
    for (auto _ : state) {
        preview.set_wallpaper(QStringLiteral("COLOR"), QStringLiteral("#0D0F18"));
        if (!again) {
            state.PauseTiming();
            ui::_clear_wallpaper_thumb_memory_caches();
            QFile::remove(cache_file);
            state.ResumeTiming();
        }
        preview.set_wallpaper(QStringLiteral("IMAGE"), path);
        if (whole_way) {
            wait_for_picture();
            preview.repaint();
        } else {
            state.PauseTiming();
            wait_for_picture();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_MonitorPreviewOfALargePicture)
    ->ArgNames({"to_painted", "again"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The scroll area of the picture page.
QScrollArea *grid_scroll(const WallpaperSelectionDialog &dialog)
{
    QWidget *content = dialog.wp_grid->parentWidget();
    return content ? qobject_cast<QScrollArea *>(content->parentWidget()->parentWidget()) : nullptr;
}

// Whether every card on screen shows its picture.
bool shown_cards_have_pictures(const WallpaperSelectionDialog &dialog, const QScrollArea &scroll)
{
    const QRect view = scroll.viewport()->rect();
    bool any = false;
    for (ui::dialogs::WallpaperCardView *view_card : dialog.thumbnail_cards) {
        auto *card = static_cast<WallpaperThumbnailCard *>(view_card);
        if (!card->isVisible())
            continue;
        const QRect at(card->mapTo(scroll.viewport(), QPoint()), card->size());
        if (!at.intersects(view))
            continue;
        any = true;
        if (card->pixmap().isNull())
            return false;
    }
    return any;
}

// Turns the event loop until every card on screen shows its picture; false
// when that took more than a minute.
bool wait_for_shown_pictures(const WallpaperSelectionDialog &dialog, const QScrollArea &scroll)
{
    if (!test::run_events_until([&] { return shown_cards_have_pictures(dialog, scroll); }, 60000))
        return false;
    QCoreApplication::processEvents();
    return true;
}

// 2 000 photographs of 1920 x 1080 (16 pictures under 2 000 names, each its
// own picture to the thumbnails) scrolled through a page at a time, waiting
// at each page for its pictures as a user looking at them would: the
// resident memory before and after, and the longest the GUI thread was
// away from its event loop on the way (building and rebinding cards,
// taking the pictures in).
void BM_ScrollThroughTwoThousandPhotographs(benchmark::State &state)
{
    const core::ScopedContentServerAddresses addresses(nowhere());
    CataloguePictures pictures(2000, QSize(1920, 1080), 16);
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
        ui::_wait_for_built_in_wallpaper_scan(-1);
        QScrollArea *scroll = grid_scroll(*dialog);
        complete = scroll && wait_for_shown_pictures(*dialog, *scroll);
        before = bench::resident_mib();
        state.ResumeTiming();
        bench::TurnGaps gaps;
        QScrollBar *bar = scroll->verticalScrollBar();
        while (complete && bar->value() < bar->maximum()) {
            bar->setValue(std::min(bar->maximum(), bar->value() + scroll->viewport()->height()));
            complete = wait_for_shown_pictures(*dialog, *scroll);
            ++pages;
        }
        stall = gaps.longest_ms();
        stall_cpu = gaps.longest_cpu_ms();
        state.PauseTiming();
        after = bench::resident_mib();
        dialog.reset();
        settle();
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
BENCHMARK(BM_ScrollThroughTwoThousandPhotographs)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
