// The legal viewer on a real X server with openbox (a private Xvfb of
// 1440 x 900), opened from the About window as a user opens it, with the
// viewer's own modal loop: it stands above the About window as its modal
// child, Esc from the keyboard ends it and gives the About window the focus
// back, and the About window takes no click until Close ends the viewer.

#include "platform/linux/x11_connection.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/about/about_dialog.h"
#include "ui/modal_runner.h"
#include "ui/about/legal_viewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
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

xcb_window_t transient_for(xcb_window_t window)
{
    xcb_connection_t *connection = x11::qt_x11_connection();
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t parent = XCB_WINDOW_NONE;
    if (reply && xcb_get_property_value_length(reply) >= 4)
        parent = *static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
    std::free(reply);
    return parent;
}

class X11LegalViewer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kScreenAsked);
        KESTRUNE_REQUIRE_X11_SESSION();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QGuiApplication::clipboard()->clear();
        m_about = std::make_unique<ui::AboutKestruneDialog>(nullptr, nullptr);
        m_about->open(); // modal, without a nested loop
        ASSERT_TRUE(wait_until([&] { return test::listed(id(m_about.get())) && test::viewable_on_server(id(m_about.get())); }));
        ASSERT_TRUE(m_keyboard.connected());
    }
    void TearDown() override { m_about.reset(); }

    // Opens the licences from the About window and runs `inside` within the
    // viewer's own modal loop once the viewer is on screen; returns the
    // viewer's result once its loop has ended. A viewer the steps could not
    // end is closed, so the test fails instead of waiting for ever.
    int open_licences(const std::function<void(ui::ThirdPartyLicensesDialog &)> &inside)
    {
        int result = -1;
        ui::dialogs::ScopedModalRunner runner([&](QDialog &dialog) {
            auto *viewer = qobject_cast<ui::ThirdPartyLicensesDialog *>(&dialog);
            EXPECT_NE(viewer, nullptr);
            QTimer::singleShot(0, &dialog, [&, viewer] {
                if (!viewer)
                    return;
                if (wait_until([&] { return test::listed(id(viewer)) && test::viewable_on_server(id(viewer)); }))
                    inside(*viewer);
                else
                    ADD_FAILURE() << "the viewer never came on screen";
                if (!wait_until([&] { return !viewer->isVisible(); })) {
                    ADD_FAILURE() << "the viewer stayed open";
                    viewer->reject();
                }
            });
            result = dialog.exec();
            return result;
        });
        m_about->_open_licenses_dialog();
        return result;
    }

    std::unique_ptr<ui::AboutKestruneDialog> m_about;
    test::OtherClient m_keyboard{test::x11_session() ? test::x11_session()->display() : QByteArray()};
};

TEST_F(X11LegalViewer, StandsAboveTheAboutWindowAsItsModalChild)
{
    const int result = open_licences([&](ui::ThirdPartyLicensesDialog &viewer) {
        EXPECT_EQ(transient_for(id(&viewer)), id(m_about.get()));
        EXPECT_TRUE(wait_until([&] { return test::has_net_wm_state(id(&viewer), "_NET_WM_STATE_MODAL"); }));
        EXPECT_TRUE(wait_until([&] { return test::has_net_wm_state(id(&viewer), "_NET_WM_STATE_ABOVE"); }));
        EXPECT_TRUE(wait_until([&] { return test::stacked({id(m_about.get()), id(&viewer)}); }));
        EXPECT_EQ(QApplication::activeModalWidget(), &viewer);
        // Centred on the screen, at its own size.
        EXPECT_TRUE(wait_until([&] { return test::server_geometry(id(&viewer)) == QRect(420, 210, 600, 480); }))
            << "on the server at " << test::server_geometry(id(&viewer)).x() << ","
            << test::server_geometry(id(&viewer)).y() << " " << test::server_geometry(id(&viewer)).width() << "x"
            << test::server_geometry(id(&viewer)).height();
        viewer.reject();
    });
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST_F(X11LegalViewer, EscFromTheKeyboardEndsItAndTheAboutWindowHasTheFocusAgain)
{
    const int result = open_licences([&](ui::ThirdPartyLicensesDialog &viewer) {
        viewer.activateWindow();
        ASSERT_TRUE(wait_until([&] { return test::holds_keyboard(&viewer); }));
        m_keyboard.press({XK_Escape});
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(wait_until([&] { return QApplication::activeWindow() == m_about.get(); }));
    EXPECT_TRUE(m_about->isVisible());
}

// A click on the About window's copy button while the viewer is open does
// nothing. It comes before the click on Close, through the same window
// manager's hands, so by the time the viewer has gone it would have copied.
TEST_F(X11LegalViewer, TheAboutWindowTakesNoClickUntilCloseEndsTheViewer)
{
    test::OtherClient mouse(test::x11_session()->display());
    ASSERT_TRUE(mouse.connected());
    QPushButton *copy = m_about->btn_copy_info;
    // Points are taken where the server has the windows, not where Qt last
    // heard they are: on a loaded machine a placement may not have reached Qt.
    const auto on_server = [](QWidget *widget) {
        QWidget *window = widget->window();
        return test::server_geometry(id(window)).topLeft() + widget->mapTo(window, widget->rect().center());
    };
    QPoint copy_at;
    const int result = open_licences([&](ui::ThirdPartyLicensesDialog &viewer) {
        viewer.activateWindow();
        ASSERT_TRUE(wait_until([&] { return QApplication::activeWindow() == &viewer; }));
        // The copy button shows beside the viewer, not under it.
        ASSERT_TRUE(wait_until([&] {
            copy_at = on_server(copy);
            return test::on_top_at(id(m_about.get()), copy_at);
        })) << "the copy button at " << copy_at.x() << "," << copy_at.y() << " is covered";
        QPoint close_at;
        ASSERT_TRUE(wait_until([&] {
            close_at = on_server(viewer.btn_close);
            return test::on_top_at(id(&viewer), close_at);
        }));
        mouse.click(copy_at);
        mouse.click(close_at);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_NE(copy->text(), QStringLiteral("Copied!"));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    EXPECT_TRUE(wait_until([&] { return QApplication::activeWindow() == m_about.get(); }));
}

} // namespace
} // namespace kestrune
