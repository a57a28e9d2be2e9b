// The longest time the GUI thread stays away from its event loop while the
// update window follows a 500 MiB download: the download step reports
// after each of its 8 000 pieces of 64 KiB as fast as it can, so the
// window's handling of the queued reports is all that is measured, then the
// installation answers at once and the window closes. The counter
// `longest_stall_ms` is the worst gap over all runs; a frame is 16 ms.

#include "support/stall_meter.h"
#include "ui/dialogs/update/update_kestrune_dialog.h"
#include "ui/dialogs/update/update_service.h"
#include "ui/styles/palette.h"

#include <benchmark/benchmark.h>

#include <QPushButton>

#include <algorithm>

using namespace kestrune;

namespace {

constexpr qint64 kPiece = 65536;
ui::dialogs::UpdateSteps streaming_steps(qint64 pieces)
{
    ui::dialogs::UpdateSteps steps;
    steps.check = [](const QString &, const core::CheckStop &) -> core::UpdateInfo { throw std::runtime_error("unused"); };
    steps.download = [pieces](const core::UpdateInfo &, const std::function<void(qint64, qint64)> &report,
                              const core::CheckStop &) {
        for (qint64 piece = 1; piece <= pieces; ++piece)
            report(piece * kPiece, pieces * kPiece);
        return QStringLiteral("/staging/Kestrune-2.0.0.zip");
    };
    steps.apply = [](const core::UpdateInfo &, const QString &) { return core::ApplyResult{true, QString()}; };
    return steps;
}

core::UpdateInfo newer_record()
{
    core::UpdateInfo info;
    info.current_version = QStringLiteral("1.9.2");
    info.latest_version = QStringLiteral("2.0.0");
    info.update_available = true;
    info.from_verified_manifest = true;
    return info;
}

void BM_UpdateDialogDownloadStall(benchmark::State &state)
{
    ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
    ui::dialogs::UpdateService service(streaming_steps(state.range(0)));
    ui::dialogs::UpdateDialogOptions options;
    options.service = &service;
    options.quit = [] {};
    double longest = 0;
    for (auto _ : state) {
        ui::dialogs::UpdateKestruneDialog dialog(nullptr, newer_record(), options);
        dialog.show();
        QCoreApplication::processEvents();
        dialog.btn_action()->click();
        longest = std::max(longest, bench::StallMeter().wait(&dialog, &QDialog::accepted));
    }
    service.shutdown();
    state.counters["longest_stall_ms"] = benchmark::Counter(longest, benchmark::Counter::kAvgThreads);
}
// One piece shows what the window costs without the download.
BENCHMARK(BM_UpdateDialogDownloadStall)->Arg(1)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
