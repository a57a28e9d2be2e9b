// The workspace editor on a real X server with a real window manager (a
// private Xvfb with openbox): the stays-on-top modal dialog opened from the
// dock is stacked above the dock, whether the dock itself is always on top
// or not, as the server's _NET_CLIENT_LIST_STACKING and _NET_WM_STATE say.

#include "core/storage/database.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/dock/dock.h"
#include "ui/dialogs/workspace/new_workspace_dialog.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <memory>

namespace kestrune {
namespace {

using test::wait_until;

class X11WorkspaceEditor : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        KESTRUNE_REQUIRE_X11_SESSION();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_dir = test::makeTempDir(QStringLiteral("x11-wseditor"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
    }
    void TearDown() override
    {
        m_dialog.reset();
        m_canvas.reset();
    }

    static xcb_window_t id(QWidget *widget) { return static_cast<xcb_window_t>(widget->windowHandle()->winId()); }

    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    std::unique_ptr<ui::dialogs::NewWorkspaceDialog> m_dialog;
};

TEST_P(X11WorkspaceEditor, TheDialogOpensAboveTheDock)
{
    const bool on_top = GetParam();
    m_db->set_setting(QStringLiteral("dock_always_on_top"), on_top ? QStringLiteral("true") : QStringLiteral("false"));
    m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
    m_canvas->show();
    ui::KestruneDock *dock = m_canvas->dock();
    ASSERT_TRUE(wait_until([&] { return test::listed(id(m_canvas.get())) && test::listed(id(dock)); }));

    m_dialog = std::make_unique<ui::dialogs::NewWorkspaceDialog>(dock->window());
    m_dialog->open(); // modal, without a nested loop
    ASSERT_TRUE(wait_until([&] { return test::listed(id(m_dialog.get())); }));
    EXPECT_TRUE(wait_until([&] { return test::has_net_wm_state(id(m_dialog.get()), "_NET_WM_STATE_ABOVE"); }));
    EXPECT_TRUE(wait_until([&] { return test::stacked({id(dock), id(m_dialog.get())}); }))
        << "the dialog is above the dock";
    EXPECT_TRUE(test::stacked({id(m_canvas.get()), id(m_dialog.get())}));
}

INSTANTIATE_TEST_SUITE_P(DockOnTop, X11WorkspaceEditor, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "dock_on_top" : "dock_normal"); });

} // namespace
} // namespace kestrune
