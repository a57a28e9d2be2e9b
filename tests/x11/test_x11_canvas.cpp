// The canvas on a real X server: its thirteen global hot keys are grabbed
// at construction, and a key press made by another client reaches the
// canvas's dispatcher on the GUI thread.

#include "base/blackbox.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "platform/linux/x11_connection.h"
#include "base/profile.h"
#include "support/event_wait.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/canvas_hotkeys.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace kestrune {
namespace {

using test::wait_until;
using test::XK_Control_L;
using test::XK_Shift_L;

namespace x11 = platform::native::x11;
using test::below;
using test::stacking;


// The flight-log lines ("CATEGORY|text") written since `from` bytes.
QStringList flight_log_since(qsizetype from)
{
    // Static, so the pattern is compiled once although the tests poll this function. It drops the
    // first bracket and any padding inside the second: "[t] [EVENT  ] Global hotkey received:
    // 0x0302" yields "EVENT|Global hotkey received: 0x0302".
    static const QRegularExpression line(QStringLiteral("^\\[[^\\]]*\\] \\[(\\S+)\\s*\\] (.*)$"));
    QStringList lines;
    const QString path = core::BlackboxLogger::get_instance().get_log_paths().value(0);
    // `from` counts bytes, so the raw bytes are cut before each line is decoded from UTF-8. An
    // offset at the end of the log leaves one empty line, which the pattern rejects.
    for (const QByteArray &raw : test::readFile(path).mid(from).split('\n')) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(raw));
        if (match.hasMatch())
            lines << match.captured(1) + QLatin1Char('|') + match.captured(2);
    }
    return lines;
}

// A mark to take just before an action, so that flight_log_since() returns only what was logged
// afterwards. Both functions read the first log path, which keeps the offset valid.
qsizetype flight_log_size()
{
    return test::readFile(core::BlackboxLogger::get_instance().get_log_paths().value(0)).size();
}


TEST(X11Canvas, GrabsThirteenHotKeysAndDispatchesAPressOnTheGuiThread)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    platform::ScopedProfile linux(platform::PlatformProfile::linux);
    const QString dir = test::makeTempDir(QStringLiteral("x11-canvas"));
    auto db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
    // The list outlives the temporary engine. Two workspaces are needed because the key press
    // below has to land on workspaces[1].
    const QList<core::Workspace> workspaces = core::VirtualEngine(db).list_workspaces();
    ASSERT_GE(workspaces.size(), 2);
    const qsizetype start = flight_log_size();

    // Declared after the profile and the database, so the canvas is destroyed before either of
    // them.
    const std::unique_ptr<KestruneCanvas> canvas_owner = kestrune::ui::desktop::DesktopSession::build_canvas(db);

    KestruneCanvas &canvas = *canvas_owner;
    // Entries are compared whole, so a partial grab such as 12/13 fails here. The text says macOS
    // under the linux profile too.
    EXPECT_TRUE(flight_log_since(start).contains(QStringLiteral("EVENT|macOS global hotkeys registered: 13/13")))
        << flight_log_since(start).join('\n').toStdString();
    EXPECT_EQ(canvas.hotkeys().registered_global_hotkeys().size(), 13u);
    canvas.show();

    test::OtherClient keyboard(test::x11_session()->display());
    ASSERT_TRUE(keyboard.connected());
    // A fresh mark, so that nothing logged during construction can satisfy the wait.
    const qsizetype before_press = flight_log_size();
    keyboard.press({XK_Control_L, XK_Shift_L, '2'});
    ASSERT_TRUE(wait_until([&] {
        return flight_log_since(before_press).contains(QStringLiteral("EVENT|Global hotkey received: 0x0302"));
    }));
    // Waited for separately, since the log entry alone does not show that the switch happened. Key
    // '2' selects the second workspace, index 1.
    ASSERT_TRUE(wait_until([&] { return canvas.active_workspace().id == workspaces[1].id; }));

    // Given back on close: the combination is free again.
    canvas.close();
    // Checked without waiting, so the hot keys must be released within close() itself.
    EXPECT_TRUE(canvas.hotkeys().registered_global_hotkeys().empty());
}


TEST(X11Canvas, StaysBelowItsDockWhileActive)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    platform::ScopedProfile linux(platform::PlatformProfile::linux);
    const QString dir = test::makeTempDir(QStringLiteral("x11-canvas-layer"));
    auto db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));

    const std::unique_ptr<KestruneCanvas> canvas_owner = kestrune::ui::desktop::DesktopSession::build_canvas(db);

    KestruneCanvas &canvas = *canvas_owner;
    // As the application shows it: raised and activated, which a window
    // manager answers by lifting a screen-sized undecorated window above all.
    canvas.show();
    canvas.raise();
    canvas.activateWindow();
    // Read only after show(), as windowHandle() is null until a widget has its native window.
    const auto canvas_id = static_cast<xcb_window_t>(canvas.windowHandle()->winId());
    const auto dock_id = static_cast<xcb_window_t>(canvas.dock()->windowHandle()->winId());
    // The window manager restacks asynchronously, so the order is polled.
    ASSERT_TRUE(wait_until([&] { return below(stacking(), canvas_id, dock_id); }));
    // And it stays so after the settling pins.
    test::run_events_for(2000);
    // A single reading instead of another wait, which would also accept an order that was only
    // briefly right.
    EXPECT_TRUE(below(stacking(), canvas_id, dock_id));
}

} // namespace
} // namespace kestrune
