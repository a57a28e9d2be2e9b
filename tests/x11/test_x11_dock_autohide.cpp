// Auto-hide of the dock on a real X server with a window manager (a private
// Xvfb with openbox): the pointer and the clicks come from another client
// through XTEST, activation is moved by the window manager, and the dock
// works against the real screen.

#include "core/storage/database.h"
#include "platform/linux/x11_connection.h"
#include "base/profile.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/shared/dock_collapsed_tab.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <memory>

namespace kestrune {
namespace {

namespace x11 = platform::native::x11;
using test::wait_until;

// A window of another program, which the window manager activates on
// request as a taskbar would.
class ForeignWindow : public test::XClient
{
public:
    ForeignWindow(const QByteArray &display, QRect geometry)
        : XClient(display)
        , m_window(xcb_generate_id(m_connection))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, qint16(geometry.x()),
                          qint16(geometry.y()), quint16(geometry.width()), quint16(geometry.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }

    xcb_window_t id() const { return m_window; }

    bool managed()
    {
        const auto atoms = x11::intern_atoms(m_connection, {"WM_STATE"});
        return x11::has_property(m_connection, m_window, atoms[0]);
    }

    void activate()
    {
        const auto atoms = x11::intern_atoms(m_connection, {"_NET_ACTIVE_WINDOW"});
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = m_window;
        event.type = atoms[0];
        event.data.data32[0] = 2;  // asked for by a pager: the manager obeys at once
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
    }

private:
    const xcb_window_t m_window;
};

class X11DockAutoHide : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRUNE_REQUIRE_X11_SESSION();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
        // The dock works against the real screen of the server.
        ui::desktop::set_canvas_screens(nullptr);
        m_area = QGuiApplication::primaryScreen()->availableGeometry();
        const QString dir = test::makeTempDir(QStringLiteral("x11-dock-autohide"));
        m_db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
        m_db->set_setting(QStringLiteral("dock_autohide"), QStringLiteral("true"));
        m_pointer = std::make_unique<test::OtherClient>(test::x11_session()->display());
        ASSERT_TRUE(m_pointer->connected());
    }

    void TearDown() override
    {
        m_dock.reset();
        m_canvas.reset();
        ui::styles::set_active_theme(std::nullopt);
    }

    static bool shown(QWidget &widget)
    {
        widget.show();
        return wait_until([&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); });
    }

    // A plain window standing in for the canvas, under the dock, and the
    // dock shown over it with auto-hide on, active and expanded: a settled
    // start that no late activation upsets.
    ui::KestruneDock &shown_dock()
    {
        m_canvas = std::make_unique<QWidget>();
        m_canvas->setWindowTitle(QStringLiteral("canvas"));
        m_canvas->setGeometry(m_area.x(), m_area.y() + 150, m_area.width(), m_area.height() - 150);
        EXPECT_TRUE(shown(*m_canvas));
        m_canvas->activateWindow();
        EXPECT_TRUE(wait_until([&] { return m_canvas->isActiveWindow(); }));
        m_dock = std::make_unique<ui::KestruneDock>(m_db);
        EXPECT_TRUE(shown(*m_dock));
        m_dock->activateWindow();
        EXPECT_TRUE(wait_until([&] { return m_dock->isActiveWindow(); }));
        m_dock->expand_dock();
        return *m_dock;
    }

    // Away from the dock, so the pointer is not over it or its tab.
    QPoint beside_the_dock(int y) const { return {m_area.x() + 20, y}; }

    platform::ScopedProfile m_profile{platform::PlatformProfile::linux};
    QRect m_area;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<test::OtherClient> m_pointer;
    std::unique_ptr<QWidget> m_canvas;
    std::unique_ptr<ui::KestruneDock> m_dock;
};

TEST_F(X11DockAutoHide, PressOnTheCanvasCollapsesToTheTopEdge)
{
    ui::KestruneDock &d = shown_dock();
    // The canvas active beforehand, so the press moves no activation and
    // the press alone must collapse the dock.
    m_canvas->activateWindow();
    ASSERT_TRUE(wait_until([&] { return m_canvas->isActiveWindow(); }));
    d.expand_dock();
    ASSERT_FALSE(d.is_collapsed());
    const QRect expanded = d.geometry();
    ASSERT_FALSE(expanded.contains(beside_the_dock(m_area.y() + 400)));

    m_pointer->click(beside_the_dock(m_area.y() + 400));
    ASSERT_TRUE(wait_until([&] { return d.is_collapsed(); }));
    ASSERT_TRUE(wait_until([&] { return d.geometry() == QRect(expanded.x(), m_area.y(), expanded.width(), 22); }))
        << "collapsed at " << d.geometry().y() << ", height " << d.height();
    EXPECT_TRUE(d.collapsed_tab()->isVisible());
}

TEST_F(X11DockAutoHide, PointerAtTheTopEdgeExpandsAndAPressOnTheTabToo)
{
    ui::KestruneDock &d = shown_dock();
    m_pointer->move_to(beside_the_dock(m_area.y() + 400));
    d.collapse_dock();
    ASSERT_TRUE(d.is_collapsed());

    m_pointer->move_to(beside_the_dock(m_area.y()));
    ASSERT_TRUE(wait_until([&] { return !d.is_collapsed(); }));
    ASSERT_TRUE(wait_until([&] { return d.y() == m_area.y() + 8 && d.height() == 62; }))
        << "expanded at " << d.y() << ", height " << d.height();

    // Collapsed again, a click on the tab brings the bar back.
    m_pointer->move_to(beside_the_dock(m_area.y() + 400));
    d.collapse_dock();
    ASSERT_TRUE(wait_until([&] { return d.geometry().height() == 22 && d.collapsed_tab()->isVisible(); }));
    m_pointer->click(d.geometry().center());
    ASSERT_TRUE(wait_until([&] { return !d.is_collapsed(); }));
}

TEST_F(X11DockAutoHide, ActivationMovedToAnotherProgramCollapsesButOurDialogDoesNot)
{
    ui::KestruneDock &d = shown_dock();
    QDialog dialog;
    dialog.setGeometry(m_area.x() + 100, m_area.y() + 300, 300, 200);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(wait_until([&] { return dialog.isActiveWindow(); }));
    EXPECT_FALSE(d.is_collapsed());

    ForeignWindow other(test::x11_session()->display(), {m_area.x() + 600, m_area.y() + 300, 300, 200});
    ASSERT_TRUE(wait_until([&] { return other.managed(); }));
    other.activate();
    ASSERT_TRUE(wait_until([&] { return QApplication::activeWindow() == nullptr; }));
    ASSERT_TRUE(wait_until([&] { return d.is_collapsed(); }));
    EXPECT_EQ(d.height(), 22);
}

TEST_F(X11DockAutoHide, ActivationMovedToAnotherWindowOfTheProgramCollapses)
{
    ui::KestruneDock &d = shown_dock();
    EXPECT_FALSE(d.is_collapsed());

    QWidget other;
    other.setGeometry(m_area.x() + 600, m_area.y() + 300, 300, 200);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(wait_until([&] { return other.isActiveWindow(); }));
    ASSERT_TRUE(wait_until([&] { return d.is_collapsed(); }));
}

} // namespace
} // namespace kestrune
