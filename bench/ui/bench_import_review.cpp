// Opening the import review of a file with two thousand entries, until the
// dialog has been shown and painted: what a user waits for after picking it.
// And one keystroke in it, moved and ticked and painted again.

#include "core/backup.h"
#include "ui/dialogs/sharing_dialogs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListView>
#include <QList>
#include <QString>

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

} // namespace
