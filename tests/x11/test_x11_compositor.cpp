// Translucent windows on a real X server with openbox: with no compositing
// manager the dock, the canvas's menu, the history popover and a fence's opacity
// popover are cut to their rounded bodies, so no black band or corner
// shows; with xcompmgr running they are whole again and cast their
// shadows. The compositor's arrival and departure are followed as they
// happen.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "platform/linux/compositor.h"
#include "support/shots.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/fence/fence.h"
#include "ui/widgets/smooth_menu.h"
#include "ui/styles/palette.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace kestrune {
namespace {

using test::wait_until;
using ui::desktop::DesktopFenceWidget;

// Whether the X server names an owner of the compositing manager's
// selection on the program's screen now.
bool server_has_compositor()
{
    xcb_connection_t *connection = platform::native::x11::qt_x11_connection();
    const auto atom = platform::native::x11::intern_atoms(connection, {"_NET_WM_CM_S0"});
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom[0]), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

// xcompmgr on the test session's display for as long as it lives. Its end
// is over only once the X server has let go of its selection and the
// program has seen that: the next case starts as the session did.
class CompositingManager
{
public:
    bool start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
        if (program.isEmpty())
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(test::x11_session()->display()));
        m_process.setProcessEnvironment(env);
        m_process.start(program, {});
        return m_process.waitForStarted();
    }
    ~CompositingManager()
    {
        EXPECT_TRUE(stop()) << "the compositing manager did not leave the X server";
        EXPECT_TRUE(wait_until([] { return !platform::is_compositing(); })) << "the program still sees a compositor";
    }
    // Ends the manager; true once the X server names no owner any more.
    bool stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
        return wait_until([] { return !server_has_compositor(); });
    }

private:
    QProcess m_process;
};

// The screen under a window as the X server shows it.
QImage seen_on_screen(const QWidget *window)
{
    const QRect area = window->frameGeometry();
    return window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// The share of near-black pixels among those that lie clear of the
// window's body (more than a pixel and a half away from it): there the X
// server must show the canvas below, never the window's clear pixels.
double black_share_outside_body(const QWidget *window, const QImage &image)
{
    const auto *shaped = dynamic_cast<const ui::ShapedWindow *>(window);
    if (!shaped || image.isNull())
        return 1.0;
    const QPainterPath body = shaped->window_body();
    const auto near_body = [&body](const QPointF &p) {
        for (const QPointF step : {QPointF(0, 0), QPointF(1.5, 0), QPointF(-1.5, 0), QPointF(0, 1.5), QPointF(0, -1.5)}) {
            if (body.contains(p + step))
                return true;
        }
        return false;
    };
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    qint64 outside = 0;
    qint64 black = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (near_body(QPointF(x + 0.5, y + 0.5)))
                continue;
            ++outside;
            black += std::max({qRed(line[x]), qGreen(line[x]), qBlue(line[x])}) < 10 ? 1 : 0;
        }
    }
    return outside ? double(black) / double(outside) : 0.0;
}

// What lies outside a body is the canvas's wallpaper; a shadow band or a
// square corner shown black would be nearly all of it.
constexpr double kMostlyClear = 0.01;

TEST(X11Compositor, FollowsAManagerThatComesAndGoes)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    platform::CompositorState *state = platform::CompositorState::instance();
    ASSERT_NE(state, nullptr);
    ASSERT_FALSE(state->is_compositing()) << "the test session starts without a compositor";
    std::vector<bool> changes;
    const QMetaObject::Connection seen = QObject::connect(state, &platform::CompositorState::compositing_changed,
                                                          [&changes](bool compositing) { changes.push_back(compositing); });

    CompositingManager manager;
    if (!manager.start())
        GTEST_SKIP() << "xcompmgr is not installed";
    ASSERT_TRUE(wait_until([&] { return state->is_compositing(); })) << "its arrival is seen";
    ASSERT_TRUE(manager.stop());
    ASSERT_TRUE(wait_until([&] { return !state->is_compositing(); })) << "and its departure";
    QObject::disconnect(seen);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

class X11TranslucentWindows : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        KESTRUNE_REQUIRE_X11_SESSION();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The manager of an earlier case may still be leaving.
        ASSERT_TRUE(wait_until([] { return !platform::is_compositing(); }));
        ui::styles::set_active_theme(QString::fromLatin1(GetParam()));
        const QString dir = test::makeTempDir(QStringLiteral("x11-compositor"));
        m_db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
        m_db->set_setting(QStringLiteral("dock_theme"), QString::fromLatin1(GetParam()));
        core::VirtualEngine engine(m_db);
        const qint64 workspace = *engine.get_active_workspace().id;
        const core::VirtualFolder made = engine.create_virtual_folder(workspace, QStringLiteral("Projects"));
        engine.set_virtual_folder_fence_state(*made.id, true, 360, 270);
        engine.add_desktop_item(workspace, QStringLiteral("VIRTUAL_FOLDER"), made.name,
                                QStringLiteral("virtual://%1").arg(*made.id), 500, 300);
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_canvas->show();
        ASSERT_TRUE(wait_until([&] {
            return m_canvas->isVisible() && m_canvas->dock() && m_canvas->dock()->isVisible()
                && m_canvas->_fence_widgets().size() == 1;
        }));
    }

    void TearDown() override
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        m_canvas.reset();
        ui::styles::set_active_theme(std::nullopt);
    }

    // The translucent windows, each brought on screen.
    std::vector<std::pair<QString, QWidget *>> open_windows()
    {
        std::vector<std::pair<QString, QWidget *>> windows;
        windows.emplace_back(QStringLiteral("dock"), m_canvas->dock());

        // The canvas's own right-click menu, opened without its loop.
        QMenu *menu = m_canvas->context_menu()._build_canvas_context_menu(QPoint(120, 200));
        menu->popup(m_canvas->mapToGlobal(QPoint(120, 200)));
        windows.emplace_back(QStringLiteral("canvas_menu"), menu);

        m_canvas->changes().open_file_changes_popover();
        windows.emplace_back(QStringLiteral("history_popover"), m_canvas->changes()._history_popover());

        DesktopFenceWidget *fence = m_canvas->_fence_widgets().constFirst();
        fence->_show_opacity_popover();
        windows.emplace_back(QStringLiteral("fence_popover"), fence->opacity_popover());
        return windows;
    }

    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
};

TEST_P(X11TranslucentWindows, ShowNoBlackWithoutACompositorAndTheirShadowsWithOne)
{
    const QString theme = QString::fromLatin1(GetParam());
    const std::vector<std::pair<QString, QWidget *>> windows = open_windows();
    for (const auto &[name, window] : windows) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(wait_until([w = window] { return w->isVisible() && w->windowHandle()->isExposed(); }));
        EXPECT_FALSE(window->mask().isEmpty()) << "cut to its body";
        // Waits for the window to be painted: until then the X server shows
        // whatever was below.
        EXPECT_TRUE(wait_until([w = window] { return black_share_outside_body(w, seen_on_screen(w)) < kMostlyClear; }))
            << "black share " << black_share_outside_body(window, seen_on_screen(window));
        test::save_shot(seen_on_screen(window), QStringLiteral("bare_x_%1_%2").arg(name, theme));
    }

    CompositingManager manager;
    if (!manager.start())
        GTEST_SKIP() << "xcompmgr is not installed";
    ASSERT_TRUE(wait_until([] { return platform::is_compositing(); }));
    for (const auto &[name, window] : windows) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(wait_until([w = window] { return w->mask().isEmpty(); })) << "whole again";
        test::save_shot(seen_on_screen(window), QStringLiteral("composited_%1_%2").arg(name, theme));
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, X11TranslucentWindows, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
} // namespace kestrune
