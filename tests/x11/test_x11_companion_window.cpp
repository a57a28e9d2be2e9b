// The companion window on a real X server with openbox (a private Xvfb of
// 1440 x 900): a frameless tool window over the screen's available area,
// Esc from the keyboard hides it once it has the focus and showing it again
// keeps what it showed without reading the database, and a double click of
// the mouse on a card opens the card's file.

#include "platform/linux/x11_connection.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/companion/companion_window.h"
#include "ui/companion/companion_world.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <memory>

namespace kestrune {
namespace {

namespace x11 = platform::native::x11;
using test::wait_until;
using ui::DesktopFolderFence;
using ui::VirtualDesktopCompanionWindow;

// The session's main starts the server after static initialisation, so the
// screen size is asked for here.
const bool kScreenAsked = qputenv("KESTRUNE_X11_SCREEN", "1440x900");

constexpr std::uint32_t XK_Escape = 0xff1b;

xcb_window_t id(QWidget *widget)
{
    return static_cast<xcb_window_t>(widget->windowHandle()->winId());
}

class X11Companion : public test::CompanionWorld
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kScreenAsked);
        KESTRUNE_REQUIRE_X11_SESSION();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        CompanionWorld::SetUp();
        manual_folder(1, QStringLiteral("Kept"), {QStringLiteral("a.txt"), QStringLiteral("b.txt")}, 1);
        activate(1);
        m_window = open_window();
        show_cards(*m_window);
        ASSERT_EQ(m_window->fences().size(), 1);
        ASSERT_TRUE(wait_until([&] { return test::listed(id(m_window.get())) && test::viewable_on_server(id(m_window.get())); }));
    }
    void TearDown() override { m_window.reset(); }

    std::unique_ptr<VirtualDesktopCompanionWindow> m_window;
};

TEST_F(X11Companion, OpensFramelessAsAToolWindowOverTheAvailableArea)
{
    const auto utility = x11::intern_atoms(x11::qt_x11_connection(), {"_NET_WM_WINDOW_TYPE_UTILITY"})[0];
    const auto types = test::window_property(id(m_window.get()), "_NET_WM_WINDOW_TYPE");
    EXPECT_NE(std::find(types.begin(), types.end(), utility), types.end());
    const QRect expected = ui::companion_geometry(QGuiApplication::primaryScreen()->availableGeometry());
    EXPECT_EQ(expected, QRect(72, 67, 1296, 765));
    // No frame: the window manager keeps the window itself where it was asked to be.
    EXPECT_TRUE(wait_until([&] { return test::server_geometry(id(m_window.get())) == expected; }))
        << "on the server at " << test::server_geometry(id(m_window.get())).x() << ","
        << test::server_geometry(id(m_window.get())).y() << " "
        << test::server_geometry(id(m_window.get())).width() << "x"
        << test::server_geometry(id(m_window.get())).height();
}

TEST_F(X11Companion, EscFromTheKeyboardHidesItAndShowingAgainKeepsTheContentWithoutReading)
{
    int closed = 0;
    QObject::connect(m_window.get(), &VirtualDesktopCompanionWindow::closed, [&closed] { ++closed; });
    const QPointer<DesktopFolderFence> fence = m_window->fences()[0];
    test::OtherClient keyboard(test::x11_session()->display());
    ASSERT_TRUE(keyboard.connected());
    m_window->activateWindow();
    ASSERT_TRUE(wait_until([&] { return test::holds_keyboard(m_window.get()); }));

    keyboard.press({XK_Escape});
    ASSERT_TRUE(wait_until([&] { return !m_window->isVisible(); }));
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(wait_until([&] { return !test::viewable_on_server(id(m_window.get())); }));

    makeDatabaseUnreachable();
    m_window->show();
    EXPECT_FALSE(m_window->loading());
    EXPECT_EQ(m_window->fences().value(0), fence.data());
    EXPECT_TRUE(wait_until([&] { return test::viewable_on_server(id(m_window.get())); }));
    // Esc still hides it, once it has the focus again.
    m_window->activateWindow();
    ASSERT_TRUE(wait_until([&] { return test::holds_keyboard(m_window.get()); }));
    keyboard.press({XK_Escape});
    EXPECT_TRUE(wait_until([&] { return !m_window->isVisible(); }));
    EXPECT_EQ(closed, 2);
}

TEST_F(X11Companion, ADoubleClickOnACardOpensItsFile)
{
    QWidget *card = m_window->fences()[0]->card_grid()->card_at(1);
    ASSERT_NE(card, nullptr);
    // The click goes where the server shows the card, as a user's would:
    // Qt's own record of where a frameless window stands can lag behind
    // the window manager's placement.
    const QRect expected = ui::companion_geometry(QGuiApplication::primaryScreen()->availableGeometry());
    ASSERT_TRUE(wait_until([&] { return test::server_geometry(id(m_window.get())) == expected; }));
    const QPoint at = expected.topLeft() + card->mapTo(m_window.get(), card->rect().center());
    ASSERT_TRUE(wait_until([&] { return test::on_top_at(id(m_window.get()), at); }));
    test::OtherClient mouse(test::x11_session()->display());
    ASSERT_TRUE(mouse.connected());

    mouse.click(at);
    mouse.click(at);
    EXPECT_TRUE(wait_until([&] { return !m_win->opened.isEmpty(); }));
    EXPECT_EQ(m_win->opened, QStringList{QStringLiteral("/data/b.txt")});
    EXPECT_TRUE(m_window->isVisible()) << "opening a file leaves the window open";
}

} // namespace
} // namespace kestrune
