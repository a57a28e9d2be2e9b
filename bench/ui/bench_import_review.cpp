// Opening the import review of a file with two thousand entries, until the
// dialog has been shown and painted: what a user waits for after picking it.

#include "core/backup.h"
#include "ui/dialogs/sharing_dialogs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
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

} // namespace
