// The settings window: opening it over 50, 100 and 2 000 workspaces (every card
// of every category is built at once), one keystroke in its search field,
// and Save & Apply with every write it makes.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "platform/windows.h"
#include "ui/dialogs/settings/dock_settings_dialog.h"

#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

namespace {

// Start at login answered at once, so no platform work is timed.
class QuietLogin final : public platform::WindowsIntegration
{
public:
    bool is_autostart_enabled() override { return false; }
    void set_autostart_async(bool) override {}
};

// Members are built in the order they are declared, so the folder exists before the database file
// is placed in it and is removed only after this object has let go of the database. Dialogs from
// open() keep sharing the database and are given a plain pointer to m_login, so declare the world
// before its dialogs, as the benchmarks do, and it outlives them.
class SettingsWorld
{
public:
    explicit SettingsWorld(int workspaces)
        : m_db(std::make_shared<core::DatabaseManager>(m_dir.filePath(QStringLiteral("kestrune.db"))))
    {
        // One transaction covers the whole refill, so 2 000 inserts do not each pay for a commit.
        // Deleting first makes the count exact whatever rows a new database starts with; a count
        // of 0 leaves the table empty.
        m_db->transaction([&](core::Connection &conn) {
            conn.execute(QStringLiteral("DELETE FROM workspaces"));
            for (int i = 0; i < workspaces; ++i)
                conn.execute(QStringLiteral("INSERT INTO workspaces (name, display_order) VALUES (?, ?)"),
                             {QStringLiteral("Workspace %1").arg(i), i});
        });
    }

    std::unique_ptr<ui::dialogs::DockSettingsDialog> open()
    {
        return std::make_unique<ui::dialogs::DockSettingsDialog>(m_db, nullptr, m_dir.filePath(QStringLiteral("b")),
                                                                 &m_login);
    }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    QuietLogin m_login;
};

void BM_SettingsOpen(benchmark::State &state)
{
    SettingsWorld world(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The dialog dies at the end of the loop body with the clock running, so each time covers
        // teardown as well as construction.
        auto dialog = world.open();
        benchmark::DoNotOptimize(dialog.get());
    }
}
BENCHMARK(BM_SettingsOpen)->Arg(50)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_SettingsSearchKeystroke(benchmark::State &state)
{
    SettingsWorld world(20);
    auto dialog = world.open();
    dialog->show();
    const QString words[] = {QStringLiteral("d"), QStringLiteral("do"), QStringLiteral("doc"), QStringLiteral("dock")};
    int next = 0;
    for (auto _ : state) {
        dialog->search_input->setText(words[next]);
        // The index runs 0, 1, 2, 3 and back to 0, so each call sets a text other than the one
        // before. QLineEdit emits textChanged only when its text really changes.
        next = (next + 1) % 4;
    }
}
BENCHMARK(BM_SettingsSearchKeystroke)->Unit(benchmark::kMicrosecond);

void BM_SettingsSaveAndApply(benchmark::State &state)
{
    SettingsWorld world(20);
    for (auto _ : state) {
        state.PauseTiming();
        auto dialog = world.open();
        state.ResumeTiming();
        dialog->_on_save_applied();
    }
}
BENCHMARK(BM_SettingsSaveAndApply)->Unit(benchmark::kMillisecond);

} // namespace
