// The Mac wording walk over a large window: its first show (texts change)
// and a later show (nothing left to change), the cost every show pays.

#include "ui/mac_terminology.h"

#include "base/profile.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

using namespace kestrune;

namespace {

// About 1,500 widgets: rows of a label, a button and a check box, a third
// of them in Windows wording, each with a tooltip.
std::unique_ptr<QWidget> big_window()
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Recycle Bin"));
    auto *layout = new QVBoxLayout(window.get());
    for (int i = 0; i < 375; ++i) {
        auto *row = new QWidget(window.get());
        auto *inner = new QVBoxLayout(row);
        const bool windows = i % 3 == 0;
        auto *label = new QLabel(windows ? QStringLiteral("Open the Recycle Bin") : QStringLiteral("Item %1").arg(i), row);
        label->setToolTip(windows ? QStringLiteral("Reveal in Windows Explorer") : QStringLiteral("Details"));
        inner->addWidget(label);
        inner->addWidget(new QPushButton(windows ? QStringLiteral("Start with Windows") : QStringLiteral("Open"), row));
        inner->addWidget(new QCheckBox(QStringLiteral("Ctrl+Shift+T"), row));
        layout->addWidget(row);
    }
    return window;
}

void BM_FirstShowWalk(benchmark::State &state)
{
    platform::ScopedProfile profile(platform::PlatformProfile::mac);
    for (auto _ : state) {
        state.PauseTiming();
        auto window = big_window();
        state.ResumeTiming();
        ui::fix_window(window.get());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstShowWalk)->Unit(benchmark::kMillisecond);

void BM_LaterShowWalk(benchmark::State &state)
{
    platform::ScopedProfile profile(platform::PlatformProfile::mac);
    auto window = big_window();
    ui::fix_window(window.get());
    for (auto _ : state)
        ui::fix_window(window.get());
}
BENCHMARK(BM_LaterShowWalk)->Unit(benchmark::kMillisecond);

} // namespace
