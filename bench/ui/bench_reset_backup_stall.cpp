// The backup a factory reset saves first, of a database with 20 000
// desktop items and 20 000 folder entries: the longest time the GUI thread
// stays away from its event loop from the click on the reset until the
// window is accepted for the restart, and how long Cancel holds the GUI
// thread when it comes while the backup is written (the window ended and
// deleted). `longest_stall_ms` is the worst over all runs; a frame is 16 ms.

#include "core/storage/database.h"
#include "core/sharing/factory_reset.h"
#include "core/storage/sqlite.h"
#include "support/doubles/reset_doubles.h"
#include "support/event_wait.h"
#include "support/prompts/silent_prompts.h"
#include "support/stall_meter.h"
#include "ui/dialogs/sharing/factory_reset_dialog.h"
#include "ui/styles/palette.h"

#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace kestrune;

namespace {

// Yes to the last warning before the reset.
class GoOnPrompts final : public test::SilentPrompts
{
public:
    Button warning(QWidget *, const QString &, const QString &, Buttons, Button) override { return QMessageBox::Yes; }
};

QTemporaryDir &stall_dir()
{
    static QTemporaryDir dir;
    return dir;
}

std::shared_ptr<core::DatabaseManager> big_database(int items)
{
    static std::shared_ptr<core::DatabaseManager> made;
    if (made)
        return made;
    made = std::make_shared<core::DatabaseManager>(stall_dir().filePath(QStringLiteral("reset.db")));
    made->transaction([&](core::Connection &conn) {
        conn.execute(QStringLiteral("INSERT INTO workspaces (uuid, name, display_order) VALUES ('reset-big', 'Big', 9)"));
        const qint64 ws = conn.last_insert_rowid();
        conn.execute(QStringLiteral("INSERT INTO virtual_folders (workspace_id, name) VALUES (?, 'Docs')"), {ws});
        const qint64 folder = conn.last_insert_rowid();
        QList<QVariantList> rows;
        QList<QVariantList> entries;
        for (int i = 0; i < items; ++i) {
            rows.append({ws, QStringLiteral("Item %1").arg(i), QStringLiteral("/home/u/s%1.txt").arg(i), i % 90 * 40});
            entries.append({QStringLiteral("/home/u/docs/e%1.txt").arg(i), QStringLiteral("e%1.txt").arg(i)});
        }
        conn.execute_many(QStringLiteral("INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path,"
                                         " pos_x) VALUES (?, 'FILE', ?, ?, ?)"),
                          rows);
        conn.execute_many(QStringLiteral("INSERT INTO indexed_files (original_path, filename, extension, size_bytes,"
                                         " mtime, ctime, status) VALUES (?, ?, 'txt', 1, 0, 0, 'ACTIVE')"),
                          entries);
        conn.execute(QStringLiteral("INSERT INTO virtual_folder_items (virtual_folder_id, file_id, manual_order)"
                                    " SELECT ?, id, id FROM indexed_files"),
                     {folder});
    });
    return made;
}

struct ResetStage
{
    GoOnPrompts prompts;
    ui::ScopedPrompts scoped{prompts};
    test::ResetLoginLog login{false};
    test::RestartRecorder canvas;
};

std::unique_ptr<ui::dialogs::FactoryResetDialog> reset_window(ResetStage &stage, int items)
{
    auto dialog = std::make_unique<ui::dialogs::FactoryResetDialog>(big_database(items));
    dialog->win = &stage.login;
    dialog->chk_confirm->setChecked(true);
    dialog->show();
    return dialog;
}

void BM_ResetBackupStall(benchmark::State &state)
{
    ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
    ResetStage stage;
    double longest = 0;
    double longest_cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dialog = reset_window(stage, int(state.range(0)));
        state.ResumeTiming();
        // From the loop, once the meter has seen it turn.
        QTimer::singleShot(20, dialog.get(), [&dialog] { dialog->_on_reset(); });
        bench::StallMeter meter;
        const double stall = meter.wait(dialog.get(), &QDialog::finished);
        if (stall > longest) {
            longest = stall;
            longest_cpu = meter.longest_cpu_ms();
        }
        state.PauseTiming();
        core::cancel_factory_reset();
        dialog.reset();
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["its_gui_cpu_ms"] = longest_cpu;
    state.counters["restarts"] = stage.canvas.restarts;
}
BENCHMARK(BM_ResetBackupStall)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Cancel a moment after the backup began: the GUI thread's time from the
// click until the window is closed and deleted.
void BM_ResetBackupCancelStall(benchmark::State &state)
{
    ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
    ResetStage stage;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dialog = reset_window(stage, int(state.range(0)));
        dialog->_on_reset();
        // The worker is well into the rows by then.
        test::run_events_for(30);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        dialog->btn_cancel->click();
        dialog.reset();
        longest = std::max(longest, double(clock.nsecsElapsed()) / 1e6);
    }
    state.counters["longest_stall_ms"] = longest;
}
BENCHMARK(BM_ResetBackupCancelStall)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
