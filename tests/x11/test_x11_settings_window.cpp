// The settings window on a real X server with a real window manager (a
// private Xvfb with openbox), opened the way the dock opens it: the modal,
// stay-on-top window maps above the dock whatever the dock's own level,
// takes the focus, and Esc pressed on the keyboard closes it with nothing
// saved; the question it asks (Qt's own message box) and the update window
// it opens map above it with the focus, and it gets the focus back after.
// What the window manager did is read back from the server.

#include "core/storage/database.h"
#include "platform/linux/x11_connection.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/session/desktop_session.h"
#include "ui/dialogs/settings/dock_settings_dialog.h"
#include "ui/dialogs/settings/toggle_switch.h"
#include "ui/dialogs/update/update_kestrune_dialog.h"
#include "ui/dialogs/update/update_service.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

namespace kestrune {
namespace {

using test::wait_until;
using ui::dialogs::DockSettingsDialog;

xcb_window_t window_id(const QWidget *widget)
{
    return widget && widget->windowHandle() ? static_cast<xcb_window_t>(widget->windowHandle()->winId()) : 0;
}

xcb_window_t active_window()
{
    xcb_connection_t *connection = platform::native::x11::qt_x11_connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto active = test::window_property(root, "_NET_ACTIVE_WINDOW");
    return active.empty() ? 0 : active.front();
}

// Shown by the window manager, stacked over every window in `below`, and
// holding the focus both for the server and for Qt.
bool on_top_with_focus(const QWidget *widget, std::initializer_list<xcb_window_t> below)
{
    const xcb_window_t id = window_id(widget);
    if (!id || !test::listed(id) || test::wm_state(id) != test::NORMAL_STATE)
        return false;
    for (const xcb_window_t lower : below) {
        if (!test::stacked({lower, id}))
            return false;
    }
    return active_window() == id && QApplication::activeWindow() == widget;
}

// Calls `body` with the next modal window other than `outer` once it is
// shown, from inside that window's own modal loop; `body` must close it.
// The watch ends with the returned timer, so a window that never came
// cannot reach a finished test.
std::unique_ptr<QTimer> when_modal_opens(const QWidget *outer, std::function<void(QWidget *)> body)
{
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(20);
    QTimer *timer = poll.get();
    QObject::connect(timer, &QTimer::timeout, [timer, outer, body = std::move(body)] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == outer || !modal->isVisible())
            return;
        timer->stop();
        body(modal);
    });
    timer->start();
    return poll;
}

QStringList stored_settings(core::DatabaseManager &db)
{
    return db.connection([](core::Connection &conn) {
        QStringList rows;
        for (const auto &row : conn.query_all(QStringLiteral("SELECT key, value FROM user_settings ORDER BY key")))
            rows << row.at(0).toString() + u'=' + row.at(1).toString();
        return rows;
    });
}

class X11SettingsWindow : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        KESTRUNE_REQUIRE_X11_SESSION();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_dir = test::makeTempDir(QStringLiteral("x11-settings"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_db->set_setting(QStringLiteral("dock_always_on_top"), GetParam() ? QStringLiteral("true") : QStringLiteral("false"));
        // The update window checks at once; here it learns it is offline.
        ui::dialogs::UpdateSteps steps = ui::dialogs::UpdateSteps::program();
        steps.check = [](const QString &, const core::CheckStop &) -> core::UpdateInfo {
            throw std::runtime_error("offline");
        };
        ui::dialogs::UpdateService::instance().set_steps(std::move(steps));
        m_keyboard = std::make_unique<test::OtherClient>(test::x11_session()->display());
        ASSERT_TRUE(m_keyboard->connected());
        m_canvas = ui::desktop::DesktopSession::build_canvas(m_db);
        m_canvas->show();
        ASSERT_TRUE(wait_until([&] { return test::listed(dock_id()) && test::viewable_on_server(dock_id()); }));
    }
    void TearDown() override
    {
        m_canvas.reset();
        m_keyboard.reset();
        ui::dialogs::UpdateService::instance().wait_until_idle(std::chrono::seconds(10));
        ui::dialogs::UpdateService::instance().set_steps(ui::dialogs::UpdateSteps::program());
        ui::styles::set_active_theme(std::nullopt);
    }

    ui::KestruneDock &dock() { return *m_canvas->dock(); }
    xcb_window_t dock_id() { return window_id(m_canvas->dock()); }

    // Opens the settings window through the dock, hands it to `body` once
    // it is up and returns when it has closed (`body` closes it).
    void run_settings(const std::function<void(DockSettingsDialog &)> &body)
    {
        m_result = -1;
        const auto watch = when_modal_opens(nullptr, [&](QWidget *modal) {
            auto *settings = qobject_cast<DockSettingsDialog *>(modal);
            if (!settings) {
                ADD_FAILURE() << "the modal window is " << modal->metaObject()->className();
                modal->close();
                return;
            }
            QObject::connect(settings, &QDialog::finished, settings, [&](int result) { m_result = result; });
            body(*settings);
            if (settings->isVisible()) {
                ADD_FAILURE() << "the settings window was left open";
                settings->reject();
            }
        });
        dock()._open_dock_settings();
    }

    void press_escape() { m_keyboard->press({XK_Escape}); }

    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<test::OtherClient> m_keyboard;
    std::unique_ptr<KestruneCanvas> m_canvas;
    int m_result = -1;
};

TEST_P(X11SettingsWindow, MapsAboveTheDockWithFocusAndEscapeSavesNothing)
{
    const QStringList before = stored_settings(*m_db);
    const QString theme_before = ui::styles::active_theme();
    run_settings([&](DockSettingsDialog &settings) {
        EXPECT_TRUE(settings.isModal());
        EXPECT_TRUE(settings.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        ASSERT_TRUE(wait_until([&] { return on_top_with_focus(&settings, {dock_id()}); }))
            << "settings " << window_id(&settings) << ", dock " << dock_id() << ", active " << active_window();
        EXPECT_TRUE(test::has_net_wm_state(window_id(&settings), "_NET_WM_STATE_ABOVE"));

        // Unsaved changes that a save would write, the theme previewed live.
        settings._on_theme_card_clicked(QStringLiteral("mica_dark"));
        settings.cb_autohide->setChecked(true);
        ASSERT_EQ(settings.lbl_dirty_text->text(), QStringLiteral("Unsaved changes"));
        ASSERT_TRUE(wait_until([&] { return on_top_with_focus(&settings, {dock_id()}); }));
        press_escape();
        EXPECT_TRUE(wait_until([&] { return !settings.isVisible(); })) << "Esc did not close the window";
    });
    EXPECT_EQ(m_result, QDialog::Rejected);
    EXPECT_EQ(stored_settings(*m_db), before);
    EXPECT_EQ(m_db->get_setting(QStringLiteral("dock_theme"), QStringLiteral("unset")), QStringLiteral("unset"));
    // The preview is taken back with the window.
    EXPECT_EQ(ui::styles::active_theme(), theme_before);
}

TEST_P(X11SettingsWindow, TheQuestionBoxMapsAboveItWithFocusAndEscapeAnswersNo)
{
    const QStringList before = stored_settings(*m_db);
    run_settings([&](DockSettingsDialog &settings) {
        ASSERT_TRUE(wait_until([&] { return on_top_with_focus(&settings, {dock_id()}); }));
        settings._on_theme_card_clicked(QStringLiteral("mica_dark"));

        bool asked = false;
        const auto watch = when_modal_opens(&settings, [&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr) << modal->metaObject()->className();
            asked = true;
            EXPECT_TRUE(wait_until([&] { return on_top_with_focus(box, {dock_id(), window_id(&settings)}); }))
                << "box " << window_id(box) << ", settings " << window_id(&settings) << ", active " << active_window();
            EXPECT_EQ(box->text().isEmpty(), false);
            press_escape();
            if (!wait_until([&] { return !box->isVisible(); })) {
                ADD_FAILURE() << "Esc did not close the question";
                box->reject();
            }
        });
        // Real Qt message box: no recording prompts are installed here.
        EXPECT_FALSE(settings._reset_settings_to_standard());
        EXPECT_TRUE(asked);
        EXPECT_EQ(settings.current_theme, QStringLiteral("mica_dark")) << "a No reset something";

        EXPECT_TRUE(wait_until([&] { return on_top_with_focus(&settings, {dock_id()}); }))
            << "the settings window did not get the focus back";
        press_escape();
        EXPECT_TRUE(wait_until([&] { return !settings.isVisible(); }));
    });
    EXPECT_EQ(m_result, QDialog::Rejected);
    EXPECT_EQ(stored_settings(*m_db), before);
}

TEST_P(X11SettingsWindow, TheUpdateWindowMapsAboveItWithFocusAndItsChangesSurvive)
{
    const QStringList before = stored_settings(*m_db);
    run_settings([&](DockSettingsDialog &settings) {
        ASSERT_TRUE(wait_until([&] { return on_top_with_focus(&settings, {dock_id()}); }));
        settings.cb_autohide->setChecked(true);

        bool opened = false;
        const auto watch = when_modal_opens(&settings, [&](QWidget *modal) {
            auto *update = qobject_cast<ui::dialogs::UpdateKestruneDialog *>(modal);
            ASSERT_NE(update, nullptr) << modal->metaObject()->className();
            opened = true;
            EXPECT_TRUE(wait_until([&] { return on_top_with_focus(update, {dock_id(), window_id(&settings)}); }))
                << "update " << window_id(update) << ", settings " << window_id(&settings) << ", active "
                << active_window();
            press_escape();
            if (!wait_until([&] { return !update->isVisible(); })) {
                ADD_FAILURE() << "Esc did not close the update window";
                update->reject();
            }
        });
        settings.btn_check_updates->click();
        EXPECT_TRUE(opened);
        EXPECT_TRUE(settings.isVisible());
        EXPECT_TRUE(settings.cb_autohide->isChecked());
        EXPECT_EQ(settings.lbl_dirty_text->text(), QStringLiteral("Unsaved changes"));

        EXPECT_TRUE(wait_until([&] { return on_top_with_focus(&settings, {dock_id()}); }))
            << "the settings window did not get the focus back";
        press_escape();
        EXPECT_TRUE(wait_until([&] { return !settings.isVisible(); }));
    });
    EXPECT_EQ(m_result, QDialog::Rejected);
    EXPECT_EQ(stored_settings(*m_db), before);
}

INSTANTIATE_TEST_SUITE_P(DockLevel, X11SettingsWindow, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "dock_on_top" : "dock_normal"); });

} // namespace
} // namespace kestrune
