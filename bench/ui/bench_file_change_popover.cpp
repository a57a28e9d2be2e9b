// The history popover under the bell, opened from a canvas over a real
// database with 1 000 desktop items on real files and 200 history entries
// of every kind:
// - the list rebuild of 50 cards (refresh_events, the old cards deleted);
// - one frame of the open popover, rendered as the window shows it, under
//   liquid_glass (goal < 4 ms) and, for comparison, mica_dark; and the
//   popover's own panel alone (shadow and body, without cards);
// - the resident memory once the program is idle again after 1 000 opens
//   and closes through the bell (goal < 150 MB), as the `rss_mb` counter;
//   `rss_growth_mb` is what the cycles added. Run it alone
//   (--benchmark_filter=Rss): the benchmarks before it in the same process
//   leave their memory behind.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/desktop_files.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/styles/palette.h"
#include "ui/desktop/session/desktop_session.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QTemporaryDir>

#include <unistd.h>

#include <memory>
#include <nlohmann/json.hpp>

using namespace kestrune;
using ui::desktop::FileChangeHistoryPopover;

namespace {

constexpr int kItems = 1000;
constexpr int kEntries = 200;

// Resident set size from /proc/self/statm, in MB; 0 where it cannot be read.
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// One entry of each kind in turn, about a third of them settled, on
// workspaces and folders so that the cards carry location chips.
void recordHistory(const core::VirtualEngine &engine, const QString &folder)
{
    static const char *const kKinds[] = {"renamed",         "moved",    "missing",       "app_uninstalled",
                                         "app_auto_removed", "restored", "relink_offer", "reconcile_summary"};
    for (int index = 0; index < kEntries; ++index) {
        const QString kind = QString::fromLatin1(kKinds[index % 8]);
        const QString old_path = folder + QStringLiteral("/Quarterly report %1.docx").arg(index);
        const QString new_path = kind == QLatin1String("renamed") || kind == QLatin1String("moved")
                                         || kind == QLatin1String("relink_offer")
                                     ? folder + QStringLiteral("/Archive/Quarterly report %1 (final).docx").arg(index)
                                     : QString();
        nlohmann::ordered_json payload = {{"changed", 1}, {"score", 91}, {"updated", 2}, {"missing", 1}};
        engine.record_file_change_event(kind, old_path, new_path, QStringLiteral("Item %1").arg(index),
                                        QStringLiteral("Quarterly report %1.docx changed while you were away.")
                                            .arg(index),
                                        {QStringLiteral("Home"), QStringLiteral("Work")},
                                        index % 2 ? QStringList{QStringLiteral("Projects")} : QStringList{}, &payload,
                                        index % 3 == 0);
    }
}

// A canvas on a coloured wallpaper under `theme`, 1 000 icons on real files
// and the history; the popover is opened once through the bell's path.
struct PopoverStage
{
    QTemporaryDir dir;
    std::shared_ptr<core::DatabaseManager> db;
    std::unique_ptr<KestruneCanvas> canvas;

    explicit PopoverStage(const QString &theme)
    {
        ui::styles::set_active_theme(theme);
        db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
        // The dock applies the stored theme when the canvas builds it; without
        // this every stage would paint the default glass.
        db->set_setting(QStringLiteral("dock_theme"), theme);
        canvas = kestrune::ui::desktop::DesktopSession::build_canvas(db);
        core::VirtualEngine &engine = *canvas->engine();
        const qint64 workspace = *canvas->active_workspace().id;
        for (const core::DesktopItem &item : engine.get_desktop_items(workspace))
            engine.delete_desktop_item(*item.id);
        engine.update_workspace_wallpaper(workspace, QStringLiteral("COLOR"), QStringLiteral("#3B6EA5"));
        bench::add_file_items(engine, workspace, dir, kItems, QStringLiteral("Item "), bench::grid_place);
        recordHistory(engine, dir.path());
        canvas->resize(1920, 1050);
        canvas->show();
        canvas->load_workspace_icons();
        // The clock stands still: a toggle never arms the bell's debounce.
        canvas->changes()._set_monotonic_clock([] { return 1000.0; });
        canvas->changes().open_file_changes_popover();
        QCoreApplication::processEvents();
    }

    FileChangeHistoryPopover *popover() const { return canvas->changes()._history_popover(); }
};

int liveCards(const FileChangeHistoryPopover &popover)
{
    return int(popover.list_container()->findChildren<QFrame *>(Qt::FindDirectChildrenOnly).size());
}

void BM_PopoverRefresh50Cards(benchmark::State &state)
{
    PopoverStage stage(QStringLiteral("liquid_glass"));
    FileChangeHistoryPopover *popover = stage.popover();
    if (!popover || !popover->isVisible()) {
        state.SkipWithError("the bell did not open the popover");
        return;
    }
    int settled = -1;
    for (auto _ : state) {
        popover->refresh_events();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const int live = liveCards(*popover);
        if (settled < 0)
            settled = live;
        if (live != settled) {
            state.SkipWithError("cards of earlier rebuilds stay alive");
            break;
        }
    }
    state.counters["cards"] = popover->list_layout()->count();
    state.counters["live_cards"] = liveCards(*popover);
}
BENCHMARK(BM_PopoverRefresh50Cards)->Unit(benchmark::kMillisecond);

// `panel_only`: the popover's own painting (shadow and glass or dark
// body) without the cards and labels on it.
void renderPopover(benchmark::State &state, const char *theme, bool panel_only)
{
    PopoverStage stage(QString::fromLatin1(theme));
    FileChangeHistoryPopover *popover = stage.popover();
    if (!popover || !popover->isVisible()) {
        state.SkipWithError("the bell did not open the popover");
        return;
    }
    if (ui::styles::active_theme() != QLatin1String(theme)) {
        state.SkipWithError("the canvas put another theme in force");
        return;
    }
    const qreal ratio = popover->devicePixelRatioF();
    QImage image(popover->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        popover->render(&image, QPoint(), QRegion(),
                        panel_only ? QWidget::RenderFlags(QWidget::DrawWindowBackground)
                                   : QWidget::DrawWindowBackground | QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["width"] = popover->width();
    state.counters["height"] = popover->height();
    state.counters["ratio"] = ratio;
}
void BM_PopoverFrame(benchmark::State &state, const char *theme)
{
    renderPopover(state, theme, false);
}

void BM_PopoverPanelFrame(benchmark::State &state, const char *theme)
{
    renderPopover(state, theme, true);
}

BENCHMARK_CAPTURE(BM_PopoverFrame, liquid_glass, "liquid_glass")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PopoverFrame, mica_dark, "mica_dark")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PopoverPanelFrame, liquid_glass, "liquid_glass")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PopoverPanelFrame, mica_dark, "mica_dark")->Unit(benchmark::kMillisecond);

// What the running event loop does between two clicks: deliver what is
// posted and delete what was handed to deferred deletion. Outside a loop,
// processEvents alone leaves deferred deletions for ever.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_PopoverOpenClose1000Rss(benchmark::State &state)
{
    // KESTRUNE_BENCH_CYCLES sets another count, to see whether the growth
    // levels off (it does: the same after 50 cycles as after 1 000).
    const int kCycles = qEnvironmentVariableIntValue("KESTRUNE_BENCH_CYCLES") > 0 ? qEnvironmentVariableIntValue("KESTRUNE_BENCH_CYCLES") : 1000;
    PopoverStage stage(QStringLiteral("liquid_glass"));
    // Closed, so that every cycle opens first and then toggles shut.
    stage.canvas->changes().open_file_changes_popover();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double before = residentMb();
    for (auto _ : state) {
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            stage.canvas->changes().open_file_changes_popover();
            settle();
            stage.canvas->changes().open_file_changes_popover();
            settle();
        }
    }
    // Idle again: what the event loop still had to deliver is delivered.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double after = residentMb();
    state.counters["rss_mb"] = after;
    state.counters["rss_growth_mb"] = after - before;
    state.counters["cycles"] = kCycles;
}
BENCHMARK(BM_PopoverOpenClose1000Rss)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
