// One frame of the settings window's live dock preview under the glass
// theme: what a theme tile or density click costs the preview, its
// miniature built anew for three workspaces and the stage painted, and the
// paint alone for a preview that stands still. The budget is 4 ms a frame.

#include "ui/dialogs/settings/settings_dock_preview.h"
#include "ui/styles/palette.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>

using namespace kestrune;

namespace {

QList<core::Workspace> workspaces()
{
    QList<core::Workspace> list;
    for (int i = 0; i < 5; ++i) {
        core::Workspace workspace;
        workspace.id = i + 1;
        workspace.name = QStringLiteral("Workspace %1").arg(i + 1);
        workspace.icon = QStringLiteral("folder");
        list << workspace;
    }
    return list;
}

struct PreviewStage
{
    ui::dialogs::DockLivePreviewWidget stage;
    QImage frame;

    PreviewStage()
    {
        ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
        stage.resize(700, ui::dialogs::DockLivePreviewWidget::HEIGHT);
        stage.set_preview_state(QStringLiteral("liquid_glass"), QStringLiteral("standard"), workspaces());
        stage.show();
        QCoreApplication::processEvents();
        frame = QImage(stage.size(), QImage::Format_ARGB32_Premultiplied);
    }

    void paint()
    {
        frame.fill(Qt::transparent);
        stage.render(&frame);
    }
};

void BM_SettingsPreviewRebuildFrame(benchmark::State &state)
{
    PreviewStage preview;
    const QList<core::Workspace> list = workspaces();
    for (auto _ : state) {
        preview.stage.set_preview_state(QStringLiteral("liquid_glass"), QStringLiteral("standard"), list);
        // The layout places the new capsule and the old one goes, as when
        // control returns to the event loop after a click.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        preview.paint();
        benchmark::DoNotOptimize(preview.frame.constBits());
    }
}
BENCHMARK(BM_SettingsPreviewRebuildFrame)->Unit(benchmark::kMillisecond);

void BM_SettingsPreviewPaintFrame(benchmark::State &state)
{
    PreviewStage preview;
    for (auto _ : state) {
        preview.paint();
        benchmark::DoNotOptimize(preview.frame.constBits());
    }
}
BENCHMARK(BM_SettingsPreviewPaintFrame)->Unit(benchmark::kMillisecond);

} // namespace
