// The toast: one show with three actions followed by a paint of the card,
// as a burst of file-change notices makes them, and the paint alone. The
// buttons of each earlier show must be gone once deferred deletes ran: the
// live button count is reported and a growing count fails the run.

#include "ui/desktop/canvas/shared/canvas_toast.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include <memory>

using namespace kestrune;
using ui::desktop::KestruneToast;
using ui::desktop::ShowToastOptions;
using ui::desktop::ToastAction;

namespace {

// The index makes each notice differ in id and path: index 0 gives id 1 and report-0.docx, index 1
// gives id 2 and report-1.docx. The actions do nothing because no button is pressed here.
ShowToastOptions three_actions(int index)
{
    ShowToastOptions options;
    options.actions = QList<ToastAction>{{QStringLiteral("Open"), [] {}},
                                         {QStringLiteral("Show in Folder"), [] {}},
                                         {QStringLiteral("Remove icon"), [] {}}};
    options.severity = QStringLiteral("warning");
    options.event_id = index + 1;
    options.event_path = QStringLiteral("/home/user/Documents/report-%1.docx").arg(index);
    return options;
}

void paint(KestruneToast &toast, QImage &target)
{
    // render() paints over what the image already holds, so without this clearing the previous
    // pass would show through wherever the card is not opaque.
    target.fill(Qt::transparent);
    QPainter painter(&target);
    // The empty region means the whole widget. Passing DrawChildren alone includes the buttons but
    // leaves out the window background, which the default flags would draw.
    toast.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

// The search is recursive and also finds buttons that wait for deleteLater() while still parented
// to the toast, so the count means something only after the deferred deletes have been delivered.
qsizetype live_buttons(const KestruneToast &toast)
{
    return toast.findChildren<QPushButton *>().size();
}

void BM_ToastShowAndPaintThreeActions(benchmark::State &state)
{
    QWidget canvas;
    canvas.resize(1920, 1050);
    // The canvas is the parent and owns the toast, so it is deleted with the canvas at the end of
    // the function.
    auto *toast = new KestruneToast(&canvas);
    // A child hidden explicitly stays hidden when its parent is shown, so the first show_toast
    // call starts from a hidden toast.
    toast->hide();
    canvas.show();
    QImage target(KestruneToast::WIDTH, 200, QImage::Format_ARGB32_Premultiplied);
    int index = 0;
    // -1 means no count yet. The first show sets the level and any later difference fails the run:
    // with a level of 3, buttons left over from one show would make the next count 6.
    qsizetype settled = -1;
    for (auto _ : state) {
        toast->show_toast(QStringLiteral("Report.docx was moved"),
                          QStringLiteral("Kestrune followed the file to its new folder."), three_actions(index++));
        // processEvents() would not deliver these deletions, and no event loop runs here. They are
        // inside the timing, so each iteration pays for removing the buttons it replaced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        paint(*toast, target);
        benchmark::DoNotOptimize(target.constBits());
        const qsizetype live = live_buttons(*toast);
        if (settled < 0)
            settled = live;
        if (live != settled) {
            state.SkipWithError("toast buttons leak from one show to the next");
            // Google Benchmark allows leaving the loop early only after SkipWithError, so the
            // order of these two statements matters.
            break;
        }
    }
    state.counters["live_buttons"] = double(live_buttons(*toast));
}
BENCHMARK(BM_ToastShowAndPaintThreeActions)->Unit(benchmark::kMicrosecond);

void BM_ToastPaintOnly(benchmark::State &state)
{
    QWidget canvas;
    canvas.resize(1920, 1050);
    auto *toast = new KestruneToast(&canvas);
    canvas.show();
    toast->show_toast(QStringLiteral("Report.docx was moved"),
                      QStringLiteral("Kestrune followed the file to its new folder."), three_actions(0));
    // The image takes the toast's size, so it must be created after show_toast has filled the
    // card.
    QImage target(toast->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        paint(*toast, target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_ToastPaintOnly)->Unit(benchmark::kMicrosecond);

} // namespace
