// Opening the import review of a file with two thousand entries, until the
// dialog has been shown and painted: what a user waits for after picking it.
// And one keystroke in it, moved and ticked and painted again. Then the
// opening of a review laid out on the worker, as the dock opens it, with a
// hundred thousand workspaces or entries: the longest the GUI thread stays
// away from its event loop while the window comes up and lays its list out
// (`longest_stall_ms`; a frame is 16 ms).

#include "core/sharing/backup.h"
#include "support/stall_meter.h"
#include "ui/dialogs/sharing/import_review_model.h"
#include "ui/dialogs/sharing/import_review_rows.h"
#include "ui/dialogs/sharing/sharing_dialogs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QListView>
#include <QList>
#include <QString>

#include <algorithm>
#include <memory>

using namespace kestrune;

namespace {

core::WorkspaceDiff big_diff(int entries)
{
    core::WorkspaceDiff made;
    made.ws_uuid = QStringLiteral("e");
    made.status = QStringLiteral("EXISTING");
    made.incoming_name = QStringLiteral("Big");
    made.resolved_name = QStringLiteral("Big");
    made.local_ws_id = 1;
    for (int i = 0; i < entries; ++i) {
        made.to_add.push_back(nlohmann::ordered_json{{"name", "Item"},
                                                     {"target_path", QStringLiteral("/f/%1.txt").arg(i).toStdString()},
                                                     {"item_type", "FILE"}});
    }
    return made;
}

void BM_ImportReviewOpened(benchmark::State &state)
{
    const QList<core::WorkspaceDiff> diffs{big_diff(static_cast<int>(state.range(0)))};
    {
        // The program has windows open already: fonts and styles are loaded.
        ui::dialogs::ImportWorkspaceDialog warm(diffs);
        warm.show();
        QCoreApplication::processEvents();
    }
    for (auto _ : state) {
        ui::dialogs::ImportWorkspaceDialog dialog(diffs);
        dialog.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(dialog.isVisible());
    }
}
BENCHMARK(BM_ImportReviewOpened)->Arg(2000)->Unit(benchmark::kMillisecond);

// Down and Space in turn, each to its repaint, over the whole list and back.
void BM_ImportReviewKeystroke(benchmark::State &state)
{
    const QList<core::WorkspaceDiff> diffs{big_diff(static_cast<int>(state.range(0)))};
    ui::dialogs::ImportWorkspaceDialog dialog(diffs);
    dialog.show();
    QCoreApplication::processEvents();
    QListView *view = dialog.review_view();
    int step = 0;
    for (auto _ : state) {
        const bool at_end = view->currentIndex().row() == view->model()->rowCount() - 1;
        const Qt::Key key = step++ % 2 ? Qt::Key_Space : at_end ? Qt::Key_Home : Qt::Key_Down;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QCoreApplication::sendEvent(view, &press);
        view->viewport()->repaint();
    }
}
BENCHMARK(BM_ImportReviewKeystroke)->Arg(2000)->Unit(benchmark::kMillisecond);

// `cards` new workspaces of one entry each, or one existing workspace of
// `cards` entries to add.
QList<core::WorkspaceDiff> many(int cards, bool as_entries)
{
    if (as_entries)
        return {big_diff(cards)};
    QList<core::WorkspaceDiff> diffs;
    diffs.reserve(cards);
    for (int i = 0; i < cards; ++i) {
        core::WorkspaceDiff made;
        made.ws_uuid = QStringLiteral("w%1").arg(i);
        made.status = QStringLiteral("NEW");
        made.incoming_name = QStringLiteral("x");
        made.resolved_name = i ? QStringLiteral("x (%1)").arg(i + 1) : QStringLiteral("x");
        made.to_add.push_back(nlohmann::ordered_json{{"name", "Item"}, {"target_path", "/f/a.txt"}, {"item_type", "FILE"}});
        diffs.push_back(std::move(made));
    }
    return diffs;
}

void BM_ImportReviewLaidOutOpened(benchmark::State &state)
{
    const auto review = ui::dialogs::ImportReview::lay_out(many(int(state.range(0)), state.range(1) != 0));
    {
        ui::dialogs::ImportWorkspaceDialog warm(QList<core::WorkspaceDiff>{big_diff(1)});
        warm.show();
        QCoreApplication::processEvents();
    }
    double longest = 0;
    for (auto _ : state) {
        std::unique_ptr<ui::dialogs::ImportWorkspaceDialog> dialog;
        QTimer open;
        open.setSingleShot(true);
        QObject::connect(&open, &QTimer::timeout, [&] {
            dialog = std::make_unique<ui::dialogs::ImportWorkspaceDialog>(review);
            dialog->show();
        });
        open.start(0);
        // Long enough for the list's batches to be laid out.
        QTimer laid_out;
        laid_out.setSingleShot(true);
        laid_out.start(1500);
        longest = std::max(longest, bench::StallMeter().wait(&laid_out, &QTimer::timeout));
    }
    state.counters["rows"] = review->row_count();
    state.counters["longest_stall_ms"] = longest;
}
BENCHMARK(BM_ImportReviewLaidOutOpened)
    ->ArgNames({"rows", "entries"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
