// The import review on a real X server with a window manager (a private
// Xvfb with openbox), worked by the user's keyboard alone: the list holds
// the focus when the window opens, Tab leaves it for the buttons and comes
// back, the arrows walk its boxes, Space ticks, Return applies, and the
// import writes exactly what was ticked.

#include "core/sharing/backup.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "base/profile.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/dialogs/sharing/import_review_model.h"
#include "ui/dialogs/sharing/sharing_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QListView>
#include <QPushButton>
#include <QWindow>

#include <xcb/xcb.h>

#include <memory>
#include <optional>

namespace kestrune {
namespace {

using test::wait_until;
using Model = ui::dialogs::ImportReviewModel;

// A workspace file with three items is analyzed into m_diffs, and the review dialog is opened over
// that result. Keys are pressed by a separate X client, so they travel through the server to
// whichever window has the focus, and each press is followed by a wait for its effect before the
// next one. Once the dialog has closed, its selections go with the same m_diffs to a
// BackupManager, and an engine on the same database reads back what was stored.
constexpr std::uint32_t XK_Tab = 0xff09;
constexpr std::uint32_t XK_Down = 0xff54;
constexpr std::uint32_t XK_space = 0x0020;
constexpr std::uint32_t XK_Return = 0xff0d;

// Needs a widget with a native window of its own: windowHandle() is null for a dialog that has not
// been opened yet.
xcb_window_t id(QWidget *widget)
{
    return static_cast<xcb_window_t>(widget->windowHandle()->winId());
}

class X11ImportReview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRUNE_REQUIRE_X11_SESSION();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const QString dir = test::makeTempDir(QStringLiteral("x11-import-review"));
        m_db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
        QFile file(dir + QStringLiteral("/shared.kestrune"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The order of the items matters: the test addresses them as additions 0 (Notes), 1
        // (Share) and 2 (Old).
        file.write(R"({"format": "kestrune_workspace",
                       "workspaces": [{"id": 1, "uuid": "far", "name": "Far"}],
                       "desktop_items": [
                         {"workspace_id": 1, "name": "Notes", "target_path": "/x/notes.txt"},
                         {"workspace_id": 1, "name": "Share", "target_path": "//server/share/plan.txt"},
                         {"workspace_id": 1, "name": "Old", "target_path": "/x/old.txt"}]})");
        // QFile buffers its writes, so the file is closed before the analysis reads it by name.
        file.close();
        m_diffs = core::BackupManager(m_db).analyze_kestrune_file(file.fileName());
        ASSERT_TRUE(m_diffs && m_diffs->size() == 1);
        m_dialog = std::make_unique<ui::dialogs::ImportWorkspaceDialog>(*m_diffs, QStringLiteral("shared.kestrune"));
        m_dialog->open(); // modal, without a nested loop
        ASSERT_TRUE(wait_until([&] { return test::listed(id(m_dialog.get())) && test::viewable_on_server(id(m_dialog.get())); }));
        m_dialog->activateWindow();
        // Without the focus on the dialog, the key presses of the test would go to another window.
        ASSERT_TRUE(wait_until([&] { return QApplication::activeWindow() == m_dialog.get(); }));
    }
    // Also runs after a SetUp that ended early, when m_dialog is still null and the reset does
    // nothing.
    void TearDown() override { m_dialog.reset(); }

    // Presses the key and waits for what it should bring about.
    void press(std::uint32_t keysym, const std::function<bool()> &done, const char *what)
    {
        // `done` has to be false before the press, or the wait ends at once and shows nothing
        // about the key.
        m_keyboard.press({keysym});
        EXPECT_TRUE(wait_until(done)) << what;
    }
    int current_row() const { return m_dialog->review_view()->currentIndex().row(); }
    bool ticked(int row) const { return m_dialog->review_model()->review_row(row).checked; }

    // Declared first, so it is constructed before the other members and destroyed after them.
    const platform::ScopedProfile m_profile{platform::PlatformProfile::linux};
    std::shared_ptr<core::DatabaseManager> m_db;
    std::optional<QList<core::WorkspaceDiff>> m_diffs;
    std::unique_ptr<ui::dialogs::ImportWorkspaceDialog> m_dialog;
    // Member initialisers run before SetUp has asked for the session, so a null session is met
    // here with an empty display name.
    test::OtherClient m_keyboard{test::x11_session() ? test::x11_session()->display() : QByteArray()};
};

TEST_F(X11ImportReview, TheKeyboardAloneTicksAndApplies)
{
    ASSERT_TRUE(m_keyboard.connected());
    QListView *view = m_dialog->review_view();
    const Model &model = *m_dialog->review_model();
    // Rows are asked of the model by workspace, list and index, so no row number is fixed here;
    // None with -1 names the workspace's own row.
    const int workspace = model.row_of(0, Model::List::None, -1);
    const int notes = model.row_of(0, Model::List::Add, 0);
    const int share = model.row_of(0, Model::List::Add, 1);
    const int old = model.row_of(0, Model::List::Add, 2);
    ASSERT_FALSE(ticked(share)) << "a target on another machine starts unticked";
    ASSERT_TRUE(ticked(old));

    EXPECT_TRUE(wait_until([&] { return QApplication::focusWidget() == view; })) << "the list holds the focus";
    press(XK_Tab, [&] { return QApplication::focusWidget() != view; }, "Tab leaves the list");
    press(XK_Tab, [&] { return QApplication::focusWidget() == m_dialog->btn_apply(); }, "past Cancel to Apply");
    press(XK_Tab, [&] { return QApplication::focusWidget() == view; }, "Tab reaches the list again");
    // The Downs that follow count from this row, and each has to reach the next item's box in one
    // step.
    EXPECT_EQ(current_row(), workspace) << "on the workspace's own box";

    press(XK_Down, [&] { return current_row() == notes; }, "Down to the first item");
    press(XK_Down, [&] { return current_row() == share; }, "Down to the second");
    press(XK_space, [&] { return ticked(share); }, "Space ticks it");
    press(XK_Down, [&] { return current_row() == old; }, "Down to the third");
    press(XK_space, [&] { return !ticked(old); }, "Space unticks it");
    press(XK_Return, [&] { return !m_dialog->isVisible(); }, "Return closes the review");
    // The dialog would be hidden after a rejection too, so its result is checked as well.
    ASSERT_EQ(m_dialog->result(), QDialog::Accepted) << "Return applies";

    // What the import is handed, and what it writes from it.
    const core::ImportSelections chosen = m_dialog->get_selections();
    ASSERT_TRUE(chosen.contains(QStringLiteral("far")));
    EXPECT_TRUE(chosen[QStringLiteral("far")].import_workspace);
    // Notes (0) was left ticked, Share (1) was ticked by hand and Old (2) was unticked, which
    // leaves 0 and 1.
    EXPECT_EQ(*chosen[QStringLiteral("far")].add_indices, (QSet<int>{0, 1}));
    ASSERT_TRUE(core::BackupManager(m_db).apply_kestrune_import(*m_diffs, chosen));
    core::VirtualEngine engine(m_db);
    // The workspace is looked up by name, since the file's id 1 need not be its id in this
    // database.
    std::optional<qint64> far;
    for (const core::Workspace &listed : engine.list_workspaces())
        if (listed.name == QStringLiteral("Far"))
            far = listed.id;
    ASSERT_TRUE(far);
    QStringList names;
    for (const core::DesktopItem &item : engine.get_desktop_items(*far))
        names << item.name;
    // Sorted, so the order in which the engine lists the items does not matter, while an extra or
    // doubled item still fails the comparison.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Notes"), QStringLiteral("Share")}));
}

} // namespace
} // namespace kestrune
