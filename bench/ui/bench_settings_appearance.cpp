// The settings window's live previews over a shown canvas with 500 icons
// and 5 fences and its real dock, wired as the dock wires the window:
//   - a theme-tile click (the dock and every open window re-themed, the
//     miniature rebuilt), alone and until the event loop is idle again;
//     the theme switch has a budget of 60 ms;
//   - one step of the fence transparency slider (every fence repainted at
//     the new opacity), which has to fit a 16 ms frame.

#include "app/startup.h"
#include "support/shown_workspaces.h"
#include "ui/desktop/dock/dock.h"
#include "ui/dialogs/dock_settings_dialog.h"
#include "ui/dialogs/settings_theme_card.h"
#include "ui/styles/palette.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QSlider>
#include <QMouseEvent>

#include <memory>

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
