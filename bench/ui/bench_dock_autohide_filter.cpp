// The dock's application-wide filter while auto-hide is on: it sees every
// event of the program, so the cost that matters is an event it does not
// handle (any other type, or any type while the dock is collapsed), and
// beside it a press inside the dock, which takes the whole path and
// collapses nothing.

#include "core/storage/database.h"
#include "ui/desktop/dock/dock.h"
#include "ui/styles/palette.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <array>
#include <memory>

using namespace kestrune;

namespace {

std::unique_ptr<ui::KestruneDock> auto_hide_dock()
{
    static QTemporaryDir dir;
    static int made = 0;
    auto db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune%1.db").arg(++made)));
    db->set_setting(QStringLiteral("dock_autohide"), QStringLiteral("true"));
    return std::make_unique<ui::KestruneDock>(db);
}

// Types the program sends all the time and the filter lets pass.
std::array<QEvent, 6> unhandled_events()
{
    return {QEvent(QEvent::UpdateRequest), QEvent(QEvent::Timer),      QEvent(QEvent::MetaCall),
            QEvent(QEvent::Paint),         QEvent(QEvent::LayoutRequest), QEvent(QEvent::HoverMove)};
}

void BM_AutoHideFilterOtherType(benchmark::State &state)
{
    auto dock = auto_hide_dock();
    QObject watched;
    auto events = unhandled_events();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dock->eventFilter(&watched, &events[next]));
        next = next + 1 == events.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_AutoHideFilterOtherType);

void BM_AutoHideFilterPressWhileCollapsed(benchmark::State &state)
{
    auto dock = auto_hide_dock();
    dock->collapse_dock();
    QObject watched;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), QPointF(5, 700), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    for (auto _ : state)
        benchmark::DoNotOptimize(dock->eventFilter(&watched, &press));
}
BENCHMARK(BM_AutoHideFilterPressWhileCollapsed);

void BM_AutoHideFilterPressInsideTheDock(benchmark::State &state)
{
    auto dock = auto_hide_dock();
    QObject watched;
    const QPointF inside = dock->geometry().center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), inside, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    for (auto _ : state)
        benchmark::DoNotOptimize(dock->eventFilter(&watched, &press));
    if (dock->is_collapsed())
        state.SkipWithError("a press inside the dock collapsed it");
}
BENCHMARK(BM_AutoHideFilterPressInsideTheDock);

// The whole delivery of an unhandled event with the dock on the
// application's filter list, against the same delivery without it.
void BM_SendEventThroughTheApplication(benchmark::State &state)
{
    auto dock = auto_hide_dock();
    if (state.range(0) == 0)
        qApp->removeEventFilter(dock.get());
    QObject target;
    QEvent event(QEvent::UpdateRequest);
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoreApplication::sendEvent(&target, &event));
}
BENCHMARK(BM_SendEventThroughTheApplication)->Arg(0)->Arg(1)->ArgName("filter");

} // namespace
