// The About window on a real X server with a window manager (a private
// Xvfb of 1440 x 900 with openbox): its fixed size, its flags as the server
// sees them, its place on the screen, Esc, and the copy button taking the
// clipboard selection.

#include "platform/linux/x11_connection.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/about/about_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace kestrune {
namespace {

namespace x11 = platform::native::x11;
using test::wait_until;

// The session's main starts the server after static initialisation, so the
// screen size is asked for here.
const bool kScreenAsked = qputenv("KESTRUNE_X11_SCREEN", "1440x900");

constexpr std::uint32_t XK_Escape = 0xff1b;

xcb_window_t id(QWidget *widget)
{
    return static_cast<xcb_window_t>(widget->windowHandle()->winId());
}

xcb_window_t clipboard_owner()
{
    xcb_connection_t *connection = x11::qt_x11_connection();
    const auto atom = x11::intern_atoms(connection, {"CLIPBOARD"});
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom[0]), nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return owner;
}

class X11About : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kScreenAsked);
        KESTRUNE_REQUIRE_X11_SESSION();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1440, 900));
        m_dialog = std::make_unique<ui::AboutKestruneDialog>(nullptr, nullptr);
        m_dialog->open(); // modal, without a nested loop
        ASSERT_TRUE(wait_until([&] { return test::listed(id(m_dialog.get())) && test::viewable_on_server(id(m_dialog.get())); }));
    }
    void TearDown() override { m_dialog.reset(); }

    std::unique_ptr<ui::AboutKestruneDialog> m_dialog;
};

TEST_F(X11About, OpensAtItsFixedSizeAboveOtherWindows)
{
    EXPECT_TRUE(wait_until([&] { return test::server_geometry(id(m_dialog.get())).size() == QSize(496, 650); }))
        << "server size " << test::server_geometry(id(m_dialog.get())).width() << "x"
        << test::server_geometry(id(m_dialog.get())).height();
    EXPECT_TRUE(wait_until([&] { return test::has_net_wm_state(id(m_dialog.get()), "_NET_WM_STATE_ABOVE"); }));
    EXPECT_TRUE(wait_until([&] { return test::has_net_wm_state(id(m_dialog.get()), "_NET_WM_STATE_MODAL"); }));
    EXPECT_EQ(m_dialog->windowFlags(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
}

TEST_F(X11About, LandsCentredAndAtLeast140PixelsBelowTheTop)
{
    EXPECT_EQ(m_dialog->geometry(), QRect(472, 140, 496, 650));
    // The window manager keeps the client where it was asked to be.
    EXPECT_TRUE(wait_until([&] { return test::server_geometry(id(m_dialog.get())).topLeft() == QPoint(472, 140); }))
        << "on the server at " << test::server_geometry(id(m_dialog.get())).x() << ","
        << test::server_geometry(id(m_dialog.get())).y();
}

TEST_F(X11About, EscapeClosesIt)
{
    test::OtherClient keyboard(test::x11_session()->display());
    ASSERT_TRUE(keyboard.connected());
    m_dialog->activateWindow();
    ASSERT_TRUE(wait_until([&] { return test::holds_keyboard(m_dialog.get()); }));
    keyboard.press({XK_Escape});
    EXPECT_TRUE(wait_until([&] { return !m_dialog->isVisible(); }));
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(wait_until([&] { return !test::viewable_on_server(id(m_dialog.get())); }));
}

TEST_F(X11About, CopyTakesTheClipboardSelection)
{
    test::OtherClient mouse(test::x11_session()->display());
    ASSERT_TRUE(mouse.connected());
    QPushButton *copy = m_dialog->btn_copy_info;
    // Where the server has the window, not where Qt last heard it is: on a
    // loaded machine the window manager's move may not have reached Qt yet.
    QPoint centre;
    ASSERT_TRUE(wait_until([&] {
        centre = test::server_geometry(id(m_dialog.get())).topLeft() + copy->mapTo(m_dialog.get(), copy->rect().center());
        return test::on_top_at(id(m_dialog.get()), centre);
    })) << "button centre " << centre.x() << "," << centre.y() << ", window on the server at "
        << test::server_geometry(id(m_dialog.get())).x() << "," << test::server_geometry(id(m_dialog.get())).y()
        << ", in Qt at " << m_dialog->geometry().x() << "," << m_dialog->geometry().y();
    mouse.click(centre);
    ASSERT_TRUE(wait_until([&] { return copy->text() == QStringLiteral("Copied!"); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), m_dialog->_build_diagnostics_text());
    EXPECT_TRUE(wait_until([&] { return clipboard_owner() != XCB_WINDOW_NONE; })) << "the program owns CLIPBOARD";
    EXPECT_TRUE(m_dialog->isVisible()) << "copying leaves the window open";
}

} // namespace
} // namespace kestrune
