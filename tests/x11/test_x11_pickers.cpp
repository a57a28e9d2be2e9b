// The two pickers opened from the canvas on a real X server with a real
// window manager (a private Xvfb with openbox): the canvas lies below as
// the desktop, another program's normal window is open, and each picker
// maps above that window, as the server's _NET_CLIENT_LIST_STACKING says.

#include "core/storage/database.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/session/desktop_session.h"
#include "ui/dialogs/add/installed_apps_dialog.h"
#include "ui/dialogs/add/installed_apps_loading.h"
#include "ui/modal_runner.h"
#include "ui/dialogs/add/system_icons_dialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <functional>
#include <memory>

namespace kestrune {
namespace {

using test::wait_until;

// Gives the X window id that the server's lists use. windowHandle() is null until the widget has a
// native window, so call this only after show(), as each caller here does.
xcb_window_t id(QWidget *widget)
{
    return static_cast<xcb_window_t>(widget->windowHandle()->winId());
}

struct PickerRow
{
    const char *name;
    std::function<void(KestruneCanvas &)> open;
    // Compared with the dialog's metaObject()->className(), so it must carry the full namespace.
    const char *class_name;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const PickerRow &row, std::ostream *os) { *os << row.name; }

class X11Pickers : public ::testing::TestWithParam<PickerRow>
{
protected:
    void SetUp() override
    {
        KESTRUNE_REQUIRE_X11_SESSION();
        // On another Qt platform winId() would not be an X window id, and the server checks below
        // would mean nothing.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_dir = test::makeTempDir(QStringLiteral("x11-pickers"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
    }
    void TearDown() override
    {
        // The windows go before the wait for the loaders; events still posted are then delivered
        // while m_db is alive.
        m_other.reset();
        m_canvas.reset();
        ui::dialogs::wait_for_apps_loaders(10000);
        QCoreApplication::sendPostedEvents();
    }

    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    std::unique_ptr<QWidget> m_other;
};

TEST_P(X11Pickers, ThePickerMapsAboveANormalWindow)
{
    m_canvas = ui::desktop::DesktopSession::build_canvas(m_db);
    m_canvas->show();
    // show() returns before the window manager has listed the window, so each window is awaited
    // before the next one opens.
    ASSERT_TRUE(wait_until([&] { return test::listed(id(m_canvas.get())); }));
    m_other = std::make_unique<QWidget>();
    m_other->setWindowTitle(QStringLiteral("Another program"));
    m_other->resize(500, 400);
    m_other->show();
    ASSERT_TRUE(wait_until([&] { return test::listed(id(m_other.get())); }));

    // Stays false if no dialog reaches the runner; without it, the checks inside the lambda could
    // be skipped and the test still pass.
    bool seen = false;
    const ui::dialogs::ScopedModalRunner runner([&](QDialog &dialog) {
        EXPECT_STREQ(dialog.metaObject()->className(), GetParam().class_name);
        dialog.show();
        seen = wait_until([&] { return test::listed(id(&dialog)); });
        EXPECT_TRUE(seen);
        EXPECT_TRUE(wait_until([&] { return test::viewable_on_server(id(&dialog)); }));
        // Ids run from bottom to top: the other window first, the picker second. Restacking may
        // lag behind mapping, hence the wait.
        EXPECT_TRUE(wait_until([&] { return test::stacked({id(m_other.get()), id(&dialog)}); }))
            << "the picker is above the other program's window";
        EXPECT_TRUE(test::stacked({id(m_canvas.get()), id(&dialog)}));
        return int(QDialog::Rejected);
    });
    GetParam().open(*m_canvas);
    EXPECT_TRUE(seen);
}

// The row's name ends the test's name, as in
// Pickers/X11Pickers.ThePickerMapsAboveANormalWindow/system_icons, so it must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Pickers, X11Pickers,
    ::testing::Values(
        PickerRow{"installed_apps", [](KestruneCanvas &c) { c.pickers()._open_installed_apps_dialog(); },
                  "kestrune::ui::dialogs::InstalledAppsDialog"},
        PickerRow{"system_icons", [](KestruneCanvas &c) { c.pickers()._open_system_icons_dialog(); },
                  "kestrune::ui::dialogs::WindowsSystemIconsDialog"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrune
