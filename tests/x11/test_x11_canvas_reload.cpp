// The canvas on a real X server with a window manager: rebuilding its icons
// and fences and switching workspaces (through the dock, by key, by
// previous and next, and back from the native desktop) never lifts the
// canvas over its dock. The order is read from the window manager's
// stacking list on the server.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "platform/linux/x11_connection.h"
#include "base/profile.h"
#include "support/event_wait.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace kestrune {
namespace {

using test::wait_until;

namespace x11 = platform::native::x11;
using test::below;
using test::stacking;


void settle(int ms)
{
    test::run_events_for(ms);
}

// Waits until the window manager has withdrawn the hidden canvas.
void wait_withdrawn(KestruneCanvas &canvas)
{
    const auto id = static_cast<xcb_window_t>(canvas.windowHandle()->winId());
    const bool withdrawn = wait_until([&] {
        const std::vector<xcb_window_t> order = stacking();
        return std::find(order.begin(), order.end(), id) == order.end();
    });
    EXPECT_TRUE(withdrawn);
}

struct Step
{
    const char *name;
    std::function<void(KestruneCanvas &, const QList<core::Workspace> &)> run;
};

TEST(X11CanvasReload, StaysBelowItsDockAfterReloadsAndSwitches)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    platform::ScopedProfile linux(platform::PlatformProfile::linux);
    const QString dir = test::makeTempDir(QStringLiteral("x11-canvas-reload"));
    auto db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
    core::VirtualEngine engine(db);
    const QList<core::Workspace> workspaces = engine.list_workspaces();
    ASSERT_GE(workspaces.size(), 3);
    // Something to rebuild on every workspace: icons and an open fence.
    for (const core::Workspace &workspace : workspaces) {
        db->set_setting(QStringLiteral("ws_seeded_%1").arg(*workspace.id), QStringLiteral("true"));
        for (int index = 0; index < 3; ++index)
            engine.add_desktop_item(*workspace.id, QStringLiteral("FILE"), QStringLiteral("f%1.txt").arg(index),
                                    QDir(dir).filePath(QStringLiteral("f%1.txt").arg(index)), 40, 80 + 116 * index);
        const qint64 folder = *engine.create_virtual_folder(*workspace.id, QStringLiteral("Open")).id;
        engine.set_virtual_folder_fence_state(folder, true);
        engine.add_desktop_item(*workspace.id, QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Open"),
                                QStringLiteral("virtual://%1").arg(folder), 400, 100);
    }

    const std::unique_ptr<KestruneCanvas> canvas_owner = kestrune::ui::desktop::DesktopSession::build_canvas(db);

    KestruneCanvas &canvas = *canvas_owner;
    canvas.show();
    const auto canvas_id = static_cast<xcb_window_t>(canvas.windowHandle()->winId());
    const auto dock_id = static_cast<xcb_window_t>(canvas.dock()->windowHandle()->winId());
    ASSERT_TRUE(wait_until([&] { return below(stacking(), canvas_id, dock_id); }));

    const std::vector<Step> steps{
        {"reload", [](KestruneCanvas &c, const auto &) { c.load_workspace_icons(); }},
        {"dock_button", [](KestruneCanvas &c, const auto &w) { c.dock()->select_workspace_by_id(*w[1].id); }},
        {"workspace_key", [](KestruneCanvas &c, const auto &) { c.navigator()._switch_to_workspace_by_index(2); }},
        {"next", [](KestruneCanvas &c, const auto &) { c.navigator()._cycle_workspace_next(); }},
        {"previous", [](KestruneCanvas &c, const auto &) { c.navigator()._cycle_workspace_prev(); }},
        {"key_from_the_tray",
         [](KestruneCanvas &c, const auto &) {
             c.desktop_states().minimize_to_tray();
             wait_withdrawn(c);
             c.navigator()._switch_to_workspace_by_index(1);
         }},
        {"back_from_native_desktop",
         [](KestruneCanvas &c, const auto &w) {
             c.switch_to_native_desktop();
             wait_withdrawn(c);
             c.switch_workspace(*w[0].id);
         }},
        {"reload_after_return", [](KestruneCanvas &c, const auto &) { c.load_workspace_icons(); }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // As a click on the canvas would: lifted and activated first.
        canvas.raise();
        canvas.activateWindow();
        step.run(canvas, workspaces);
        ASSERT_TRUE(canvas.isVisible());
        EXPECT_FALSE(canvas._fence_widgets().isEmpty());
        ASSERT_TRUE(wait_until([&] { return below(stacking(), canvas_id, dock_id); }));
        // And it stays so once the delayed pins have run.
        settle(400);
        EXPECT_TRUE(below(stacking(), canvas_id, dock_id));
    }
    EXPECT_EQ(canvas.active_workspace().id, workspaces[0].id);
}

} // namespace
} // namespace kestrune
