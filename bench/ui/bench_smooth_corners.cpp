// Smooth corners: the sheet analysis cold and memoised, the show-time walk of
// a 500-widget window (first and later shows), a theme switch over that
// window, and painting one rounded widget.

#include "ui/widgets/smooth_corners.h"
#include "ui/styles/palette.h"

#include <benchmark/benchmark.h>

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

using namespace kestrune::ui;

namespace {

// A window sheet of about 2 KB in the style of the program's dialogs.
QString dialog_sheet(int salt)
{
    // The salt changes nothing but this leading comment: sheets with salts 1 and 2 hold the same
    // rules yet differ as text, so a result remembered for one text does not answer for the other.
    QString sheet = QStringLiteral("/* %1 */\n").arg(salt);
    for (int i = 0; i < 12; ++i) {
        // A single arg() call replaces every %1 in the piece, so i = 7 gives both the
        // QPushButton#action7 rule and its hover rule. Twelve passes make 24 rules, and the two
        // added after the loop bring the sheet to 26.
        sheet += QStringLiteral("QPushButton#action%1 { background: #1E1E24; color: #E5E7EB; border: 1px solid #2A2A30;"
                                " border-radius: 8px; padding: 6px 12px; }\n"
                                "QPushButton#action%1:hover { background: #26262E; }\n")
                     .arg(i);
    }
    sheet += QStringLiteral("QLabel { color: #9CA3AF; }\nQFrame#card { background: #111827; border-radius: 12px; }\n");
    return sheet;
}

// 500 widgets: cards with a rounded frame, a button, a line edit and a label.
std::unique_ptr<QWidget> big_window()
{
    auto window = std::make_unique<QWidget>();
    window->setStyleSheet(QStringLiteral("QPushButton { background: #1E1E24; border-radius: 8px; }"));
    auto *layout = new QVBoxLayout(window.get());
    // Each pass adds a frame, a button, a line edit and a label, so 125 passes give 4 x 125 = 500
    // widgets besides the window. All of them descend from the window, so destroying it frees
    // them.
    for (int i = 0; i < 125; ++i) {
        auto *card = new QFrame(window.get());
        // QLabel derives from QFrame and a type selector also matches subclasses, so this rule
        // reaches the card's label too. The button gets its rounding from the window's sheet
        // instead.
        card->setStyleSheet(QStringLiteral("QFrame { background: #111827; border: 1px solid #1F2937; border-radius: 12px; }"));
        auto *inner = new QVBoxLayout(card);
        inner->addWidget(new QPushButton(QStringLiteral("Open"), card));
        auto *edit = new QLineEdit(card);
        edit->setStyleSheet(QStringLiteral("QLineEdit { background: #0F0F10; border: 1px solid #374151; border-radius: 6px; }"));
        inner->addWidget(edit);
        inner->addWidget(new QLabel(QStringLiteral("Item"), card));
        layout->addWidget(card);
    }
    return window;
}

void BM_IndexedRulesCold(benchmark::State &state)
{
    int salt = 0;
    // Building the sheet is inside the timed expression, so its string work counts here, whereas
    // the warm benchmark builds its sheet once before the loop.
    for (auto _ : state)
        benchmark::DoNotOptimize(_indexed_rules(dialog_sheet(++salt)));
}
BENCHMARK(BM_IndexedRulesCold);

void BM_IndexedRulesWarm(benchmark::State &state)
{
    const QString sheet = dialog_sheet(0);
    // This untimed call does the analysis once, so the loop times the lookup of a remembered
    // result.
    _indexed_rules(sheet);
    for (auto _ : state)
        benchmark::DoNotOptimize(_indexed_rules(sheet));
}
BENCHMARK(BM_IndexedRulesWarm);

void BM_CollectInDialog(benchmark::State &state)
{
    QWidget dialog;
    dialog.setStyleSheet(dialog_sheet(0));
    auto *button = new QPushButton(&dialog);
    // The name has to be one of action0 to action11, as those are the ids dialog_sheet() writes.
    // With another name no button rule of the parent's sheet would match, and the benchmark would
    // measure a different case.
    button->setObjectName(QStringLiteral("action7"));
    for (auto _ : state)
        benchmark::DoNotOptimize(_collect(button, QString()));
}
BENCHMARK(BM_CollectInDialog);

void BM_FirstShowWalk500(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Every pass needs a window that has not been walked yet, since a second walk over the
        // same one is what BM_LaterShowWalk500 measures. Building it is kept off the clock.
        auto window = big_window();
        state.ResumeTiming();
        benchmark::DoNotOptimize(smooth_corners(window.get()));
        state.PauseTiming();
        // The explicit reset destroys the 500 widgets while the clock is stopped. Left to the end
        // of the loop body, their destruction would run after ResumeTiming() and be counted.
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstShowWalk500)->Unit(benchmark::kMillisecond);

void BM_LaterShowWalk500(benchmark::State &state)
{
    auto window = big_window();
    smooth_corners(window.get());
    for (auto _ : state)
        benchmark::DoNotOptimize(smooth_corners(window.get()));
}
BENCHMARK(BM_LaterShowWalk500)->Unit(benchmark::kMillisecond);

void BM_RethemeAll500(benchmark::State &state)
{
    auto window = big_window();
    install_smooth_corners(window.get());
    window->show();
    bool smoke = false;
    for (auto _ : state) {
        // The flag flips before use, so the first pass sets frosted_smoke, the second mica_dark,
        // and so on. From the second pass on, each one switches to a theme other than the active
        // one.
        smoke = !smoke;
        styles::set_active_theme(smoke ? QStringLiteral("frosted_smoke") : QStringLiteral("mica_dark"));
        retheme_all();
    }
    window->hide();
}
BENCHMARK(BM_RethemeAll500)->Unit(benchmark::kMillisecond);

void BM_PaintRoundedFrame(benchmark::State &state)
{
    QWidget window;
    auto *frame = new QFrame(&window);
    frame->resize(240, 64);
    frame->setStyleSheet(QStringLiteral("background: #2563EB; border: 1px solid #1D4ED8; border-radius: 12px;"));
    smooth_corners(&window);
    QImage image(frame->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Clearing gives every pass transparent pixels under the rounded corners; otherwise their
        // soft edges would blend over the previous paint. The fill is part of the measured time.
        image.fill(Qt::transparent);
        // Passing DrawChildren alone drops DrawWindowBackground, which render() includes by
        // default, so the window background is not painted beneath the frame.
        frame->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    }
}
BENCHMARK(BM_PaintRoundedFrame);

} // namespace
