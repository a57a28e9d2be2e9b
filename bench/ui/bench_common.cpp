// The shared window helpers that run in bulk: captions for a canvas full of
// icons, the colour reader painted widgets call on every repaint, and the
// polish filter's cost on events it does not care about.

#include "ui/common.h"
#include "ui/widgets/css_color.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QWidget>

namespace {

QStringList canvas_names(int count)
{
    const QStringList stems = {QStringLiteral("Quarterly report summary final"), QStringLiteral("Notes.txt"),
                               QStringLiteral("Documentation_Archive_Old_Version_2.zip"),
                               QStringLiteral("Meeting notes for the board of directors.docx"),
                               QStringLiteral("Photos")};
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << stems.at(i % stems.size()) + QString::number(i);
    return names;
}

// One canvas load: 2 000 captions at the canvas icon's width and lines.
void BM_FormatDesktopLabel_2000(benchmark::State &state)
{
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics fm(font);
    const QStringList names = canvas_names(2000);
    for (auto _ : state) {
        for (const QString &name : names)
            benchmark::DoNotOptimize(kestrune::ui::format_desktop_label(name, fm, 78, 2));
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_FormatDesktopLabel_2000)->Unit(benchmark::kMillisecond);

void BM_CssColor(benchmark::State &state)
{
    const QStringList texts = {QStringLiteral("#2563EB"), QStringLiteral("rgba(255, 255, 255, 0.16)"),
                               QStringLiteral("transparent"), QStringLiteral("steelblue")};
    for (auto _ : state) {
        for (const QString &text : texts)
            benchmark::DoNotOptimize(kestrune::ui::css_color(text));
    }
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_CssColor);

// The filter sees every event of the program; for a plain widget's events
// it must cost next to nothing.
void BM_PolishFilter_UnrelatedEvents(benchmark::State &state)
{
    kestrune::ui::ensure_messagebox_polish_installed();
    QWidget widget;
    QEvent event(QEvent::User);
    for (auto _ : state)
        QApplication::sendEvent(&widget, &event);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PolishFilter_UnrelatedEvents);

} // namespace
