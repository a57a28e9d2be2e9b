// The memory the settings window leaves behind: 100 windows opened over
// 1 000 workspaces (each one an order row and a start-up entry) and closed
// as the dock closes them (shown, cancelled, deleted later). A window that
// keeps a part of itself alive, or a cache that grows with each opening,
// shows as growth here; the whole process must stay under 100 MiB.

#include "core/storage/database.h"
#include "core/storage/sqlite.h"
#include "platform/windows.h"
#include "ui/dialogs/settings/dock_settings_dialog.h"
#include "support/resident_memory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

using namespace kestrune;

namespace {

class SilentLogin final : public platform::WindowsIntegration
{
public:
    bool is_autostart_enabled() override { return false; }
    void set_autostart_async(bool) override {}
};

void BM_SettingsWindowOpenCloseCycles(benchmark::State &state)
{
    QTemporaryDir dir;
    auto db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune.db")));
    db->transaction([](core::Connection &conn) {
        conn.execute(QStringLiteral("DELETE FROM workspaces"));
        for (int i = 0; i < 1000; ++i)
            conn.execute(QStringLiteral("INSERT INTO workspaces (name, display_order) VALUES (?, ?)"),
                         {QStringLiteral("Workspace %1").arg(i), i});
    });
    SilentLogin login;
    QWidget owner; // the dock's window
    const auto cycle = [&] {
        auto *dialog = new ui::dialogs::DockSettingsDialog(db, &owner, dir.filePath(QStringLiteral("b")), &login);
        dialog->show();
        QCoreApplication::processEvents();
        dialog->reject();
        dialog->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    // The first window loads what every later one shares (fonts, icons,
    // style sheets); growth is counted from after it.
    cycle();
    const double after_first = kestrune::bench::resident_mib();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            cycle();
    }
    state.counters["rss_mib"] = kestrune::bench::resident_mib();
    state.counters["rss_growth_mib"] = kestrune::bench::resident_mib() - after_first;
    state.counters["children_left"] = static_cast<double>(owner.children().size());
}
BENCHMARK(BM_SettingsWindowOpenCloseCycles)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
