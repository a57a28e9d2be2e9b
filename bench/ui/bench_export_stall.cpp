// The dock's export of a workspace of 20 000 items to a ".kestrune" file,
// from the Share / Export entry to the box that says it was written: the
// choice of workspaces, the file picker, then the file built and written.
// `longest_stall_ms` is the longest gap between two turns of the GUI
// thread's event loop over all runs; a frame is 16 ms.

#include "core/storage/database.h"
#include "core/storage/sqlite.h"
#include "support/prompts/silent_prompts.h"
#include "support/stall_meter.h"
#include "ui/desktop/dock/dock.h"
#include "ui/modal_runner.h"
#include "ui/styles/palette.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace kestrune;

namespace {

QTemporaryDir &stall_dir()
{
    static QTemporaryDir dir;
    return dir;
}

// A database whose one workspace "Big" holds `items` desktop items.
std::shared_ptr<core::DatabaseManager> big_database(int items)
{
    auto db = std::make_shared<core::DatabaseManager>(stall_dir().filePath(QStringLiteral("export.db")));
    db->transaction([&](core::Connection &conn) {
        conn.execute(QStringLiteral("DELETE FROM workspaces"));
        conn.execute(QStringLiteral("INSERT INTO workspaces (uuid, name, display_order, is_active) VALUES ('export-big', 'Big', 0, 1)"));
        const qint64 ws = conn.last_insert_rowid();
        QList<QVariantList> rows;
        for (int i = 0; i < items; ++i)
            rows.append({ws, QStringLiteral("Item %1").arg(i), QStringLiteral("/home/u/s%1.txt").arg(i), i % 90 * 40});
        conn.execute_many(QStringLiteral("INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path,"
                                         " pos_x) VALUES (?, 'FILE', ?, ?, ?)"),
                          rows);
    });
    return db;
}

// The file picker answers with the bench's file; the box that tells the
// outcome ends the run.
class ExportPrompts final : public test::SilentPrompts
{
public:
    QString path;
    QTimer told;
    bool written = false;

    QString save_file(QWidget *, const QString &, const QString &, const QString &) override { return path; }
    Button information(QWidget *, const QString &, const QString &, Buttons, Button) override
    {
        written = true;
        told.start(0);
        return QMessageBox::Ok;
    }
    Button critical(QWidget *, const QString &, const QString &, Buttons, Button) override
    {
        told.start(0);
        return QMessageBox::Ok;
    }
};

void BM_DockExportStall(benchmark::State &state)
{
    ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
    ui::KestruneDock dock(big_database(int(state.range(0))));
    ExportPrompts prompts;
    prompts.path = stall_dir().filePath(QStringLiteral("big.kestrune"));
    prompts.told.setSingleShot(true);
    const ui::ScopedPrompts scoped(prompts);
    const ui::dialogs::ScopedModalRunner runner([](QDialog &) { return int(QDialog::Accepted); });
    double longest = 0;
    for (auto _ : state) {
        // From the loop, once the meter has seen it turn.
        QTimer::singleShot(20, &dock, [&] { dock._export_workspaces_kestrune(); });
        longest = std::max(longest, bench::StallMeter().wait(&prompts.told, &QTimer::timeout));
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["written"] = prompts.written ? 1 : 0;
    state.counters["file_kib"] = double(QFileInfo(prompts.path).size()) / 1024.0;
}
BENCHMARK(BM_DockExportStall)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
