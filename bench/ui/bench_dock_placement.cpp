// One placement of the shown dock: locked in the centre (no settings read)
// and unlocked at a saved position (both settings read from the cache).

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/dock/dock.h"
#include "ui/styles/palette.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

using namespace kestrune;

namespace {

// A 1440 x 900 primary screen with a 25 px menu bar.
class MenuBarScreen : public ui::desktop::CanvasScreens
{
public:
    QObject *primary() const override { return const_cast<MenuBarScreen *>(this); }
    QRect geometry(const QObject *) const override { return {0, 0, 1440, 900}; }
    QRect available_geometry(const QObject *) const override { return {0, 25, 1440, 875}; }
};

std::shared_ptr<core::DatabaseManager> dock_database(bool locked)
{
    static QTemporaryDir dir;
    static int made = 0;
    auto db = std::make_shared<core::DatabaseManager>(dir.filePath(QStringLiteral("kestrune%1.db").arg(++made)));
    core::VirtualEngine engine(db);
    while (engine.list_workspaces().size() < 5)
        engine.create_workspace(QStringLiteral("Workspace %1").arg(engine.list_workspaces().size()));
    db->set_setting(QStringLiteral("dock_lock_center"), locked ? QStringLiteral("true") : QStringLiteral("false"));
    db->set_setting(QStringLiteral("dock_pos_x"), QStringLiteral("200"));
    db->set_setting(QStringLiteral("dock_pos_y"), QStringLiteral("300"));
    return db;
}

void BM_DockRepositionInParent(benchmark::State &state)
{
    const bool locked = state.range(0) != 0;
    ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
    ui::desktop::set_canvas_screens(std::make_shared<MenuBarScreen>());
    {
        ui::KestruneDock dock(dock_database(locked));
        dock.show();
        // Free widths and alternating targets, so each call really moves
        // and resizes the window.
        dock.setMinimumWidth(0);
        dock.setMaximumWidth(QWIDGETSIZE_MAX);
        const int widths[] = {700, 720};
        int turn = 0;
        for (auto _ : state)
            dock.reposition_in_parent(widths[turn ^= 1]);
        state.SetLabel(locked ? "locked" : "unlocked, saved position");
    }
    ui::desktop::set_canvas_screens(nullptr);
}
BENCHMARK(BM_DockRepositionInParent)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
