// The settings window's live previews over a shown canvas with 500 icons
// and 5 fences and its real dock, wired as the dock wires the window:
//   - a theme-tile click (the dock and every open window re-themed, the
//     miniature rebuilt), alone, until the event loop is idle again, and
//     to the window's first painted frame after it; the theme switch has a
//     budget of 60 ms to that frame, and every later pass one of 16 ms;
//   - one step of the fence transparency slider (every fence repainted at
//     the new opacity), which has to fit a 16 ms frame.

#include "app/startup.h"
#include "support/shown_workspaces.h"
#include "support/stall_meter.h"
#include "ui/desktop/dock/dock.h"
#include "ui/dialogs/settings/dock_settings_dialog.h"
#include "ui/dialogs/settings/settings_theme_card.h"
#include "ui/styles/palette.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QSlider>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

using namespace kestrune;

namespace {

constexpr int kIcons = 500;
constexpr int kFences = 5;

QString document_target(qint64, int index)
{
    return QDir::tempPath() + QStringLiteral("/kestrune-bench/doc%1.txt").arg(index);
}

// A left press on a tile, as the user's click delivers it.
void press(ThemeCard *tile)
{
    const QPointF at(10, 18);
    QMouseEvent event(QEvent::MouseButtonPress, at, tile->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(tile, &event);
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Start-up sets the tooltip sheet on the whole application before any
// window exists, so every theme change also meets that sheet.
struct ApplicationSheet
{
    ApplicationSheet() { app::apply_application_style_sheet(); }
};

// The canvas, its dock and the settings window open over them.
class AppearanceWorld
{
public:
    AppearanceWorld()
        : m_shown(kIcons, kFences, &document_target)
    {
        ui::KestruneDock *dock = m_shown.canvas().dock();
        m_dialog = std::make_unique<ui::dialogs::DockSettingsDialog>(m_shown.canvas().db(), dock->window());
        QObject::connect(m_dialog.get(), &ui::dialogs::DockSettingsDialog::theme_preview, dock,
                         [dock](const QString &theme, const QString &density) { dock->_preview_dock_theme(theme, density); });
        QObject::connect(m_dialog.get(), &ui::dialogs::DockSettingsDialog::fence_opacity_preview, dock,
                         &ui::KestruneDock::fence_opacity_changed);
        m_dialog->show();
        settle();
    }
    ~AppearanceWorld()
    {
        m_dialog.reset();
        ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
        settle();
    }

    ui::dialogs::DockSettingsDialog &dialog() { return *m_dialog; }

    ThemeCard *tile(const QString &key) const
    {
        for (ThemeCard *card : m_dialog->_cards) {
            if (card->key() == key)
                return card;
        }
        return nullptr;
    }

private:
    ApplicationSheet m_application_sheet;
    bench::ShownTwoWorkspaces m_shown;
    std::unique_ptr<ui::dialogs::DockSettingsDialog> m_dialog;
};

// Every click changes the theme: glass and a plain one by turns.
void theme_clicks(benchmark::State &state, bool until_idle)
{
    AppearanceWorld world;
    ThemeCard *tiles[] = {world.tile(QStringLiteral("mica_dark")), world.tile(QStringLiteral("liquid_glass"))};
    int next = 0;
    for (auto _ : state) {
        press(tiles[next]);
        next ^= 1;
        if (until_idle) {
            settle();
        } else {
            state.PauseTiming();
            settle();
            state.ResumeTiming();
        }
    }
    state.counters["icons"] = kIcons;
    state.counters["fences"] = kFences;
}

void BM_SettingsThemeTileClick(benchmark::State &state)
{
    theme_clicks(state, false);
}
BENCHMARK(BM_SettingsThemeTileClick)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_SettingsThemeTileClickUntilIdle(benchmark::State &state)
{
    theme_clicks(state, true);
}
BENCHMARK(BM_SettingsThemeTileClickUntilIdle)->Unit(benchmark::kMillisecond)->Iterations(40);

// Notes when a window's frame has been painted and handed to the screen:
// the update request Qt posts to the window is delivered under the filter,
// which stamps the time once painting and flushing are done.
class FrameStamp : public QObject
{
public:
    explicit FrameStamp(QWidget *window) : m_window(window) { m_window->installEventFilter(this); }
    ~FrameStamp() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }
    void arm(const QElapsedTimer *clock)
    {
        m_clock = clock;
        m_painted_ns = -1;
    }
    qint64 painted_ns() const { return m_painted_ns; }
    qint64 painted_cpu_ns() const { return m_painted_cpu_ns; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest || m_inside || !m_clock)
            return false;
        m_inside = true;
        QCoreApplication::sendEvent(watched, event);
        m_inside = false;
        if (m_painted_ns < 0) {
            m_painted_ns = m_clock->nsecsElapsed();
            m_painted_cpu_ns = bench::thread_cpu_ns();
        }
        return true;
    }

private:
    QPointer<QWidget> m_window;
    const QElapsedTimer *m_clock = nullptr;
    bool m_inside = false;
    qint64 m_painted_ns = -1;
    qint64 m_painted_cpu_ns = 0;
};

// The click as the user sees it: from the press to the settings window's
// first painted frame after it (the iteration's time), how long the press
// itself holds the GUI thread, and the longest single turn of the GUI
// thread after that frame until the theme change has fully settled (the
// other windows' repaints, later layouts, the dock's glass cross-fade).
// The GUI thread's CPU time beside each tells a busy thread from one a
// loaded machine held up.
void BM_SettingsThemeTileClickToPaint(benchmark::State &state)
{
    AppearanceWorld world;
    ThemeCard *tiles[] = {world.tile(QStringLiteral("mica_dark")), world.tile(QStringLiteral("liquid_glass"))};
    FrameStamp frame(&world.dialog());
    int next = 0;
    double press_sum = 0;
    double press_cpu_sum = 0;
    double paint_cpu_sum = 0;
    double longest_later = 0;
    double longest_later_cpu = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const qint64 cpu_start = bench::thread_cpu_ns();
        frame.arm(&clock);
        press(tiles[next]);
        next ^= 1;
        const qint64 pressed = clock.nsecsElapsed();
        press_cpu_sum += double(bench::thread_cpu_ns() - cpu_start) / 1e6;
        // Each turn of the loop: when it ended and the thread's CPU time then.
        std::vector<std::pair<qint64, qint64>> turns{{pressed, bench::thread_cpu_ns()}};
        QTimer turn;
        QObject::connect(&turn, &QTimer::timeout,
                         [&] { turns.emplace_back(clock.nsecsElapsed(), bench::thread_cpu_ns()); });
        turn.start(bench::kTurnMs);
        while (frame.painted_ns() < 0 && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const qint64 painted = frame.painted_ns();
        paint_cpu_sum += double(frame.painted_cpu_ns() - cpu_start) / 1e6;
        state.SetIterationTime(double(painted) / 1e9);
        // The rest of the change (the glass cross-fade lasts 260 ms).
        while (clock.elapsed() < 400)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        turn.stop();
        frame.arm(nullptr);
        // A turn that ends after the frame counts from the frame on.
        for (size_t i = 1; i < turns.size(); ++i) {
            if (turns[i].first <= painted)
                continue;
            const bool from_frame = turns[i - 1].first < painted;
            const qint64 begin = from_frame ? painted : turns[i - 1].first;
            const qint64 begin_cpu = from_frame ? frame.painted_cpu_ns() : turns[i - 1].second;
            const double gap = double(turns[i].first - begin) / 1e6;
            if (gap > longest_later) {
                longest_later = gap;
                longest_later_cpu = double(turns[i].second - begin_cpu) / 1e6;
            }
        }
        press_sum += double(pressed) / 1e6;
        settle();
    }
    const double n = double(state.iterations());
    state.counters["press_ms"] = press_sum / n;
    state.counters["press_cpu_ms"] = press_cpu_sum / n;
    state.counters["to_paint_cpu_ms"] = paint_cpu_sum / n;
    state.counters["later_pass_max_ms"] = longest_later;
    state.counters["later_pass_max_cpu_ms"] = longest_later_cpu;
}
BENCHMARK(BM_SettingsThemeTileClickToPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// One slider step previewed on every fence, until the repaint is done.
void BM_SettingsFenceOpacityStep(benchmark::State &state)
{
    AppearanceWorld world;
    QSlider *slider = world.dialog().slider_fence_opacity;
    int value = 40;
    for (auto _ : state) {
        value = value == 40 ? 41 : 40;
        slider->setValue(value);
        settle();
    }
    state.counters["fences"] = kFences;
}
BENCHMARK(BM_SettingsFenceOpacityStep)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
