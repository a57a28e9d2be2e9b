// What the canvas does after the dock changed the stored workspaces or
// restored a backup, on a real canvas and dock over a real database.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/logs/category_log.h"
#include "support/test_env.h"
#include "support/worlds/seeded_workspaces.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/canvas_relays.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/desktop/fence/fence.h"
#include "ui/widgets/smooth_button.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::DatabaseManager;
using core::VirtualEngine;
using core::Workspace;
using ui::desktop::KestruneCanvas;

namespace {

// ---- the stored fence opacity ------------------------------------------------

struct OpacityRow
{
    // Used for failure output and as the suffix of the test name, so it must be unique among the
    // rows and made of letters, digits and underscores only.
    const char *name;
    // A QVariant, because the function has to cope with text, numbers and a value that is not
    // there at all.
    QVariant raw;
    int expected;
};

// GoogleTest finds this overload through the argument's type and prints the row's name instead of
// its raw bytes.
void PrintTo(const OpacityRow &row, std::ostream *os)
{
    *os << row.name;
}

class FenceOpacity : public ::testing::TestWithParam<OpacityRow>
{
};

// Anything that is not a finite number becomes 77. Other values are rounded to a whole number and
// kept within 20 to 95: 63.6 gives 64, 150 gives 95 and 5 gives 20.
TEST_P(FenceOpacity, IsAWholePercentFrom20To95)
{
    EXPECT_EQ(ui::desktop::clamp_fence_opacity(GetParam().raw), GetParam().expected);
}

// Halves go to the even neighbour, so 62.5 gives 62 but 63.5 gives 64. Negative infinity gives 77
// and not the lower bound 20, which shows that non-finite values are sorted out and not clamped.
// Several rows repeat a case as text and as a number, since both forms must lead to the same
// result.
INSTANTIATE_TEST_SUITE_P(
    Rows, FenceOpacity,
    ::testing::Values(OpacityRow{"text_that_is_no_number", QStringLiteral("abc"), 77},
                      OpacityRow{"missing", QVariant(), 77},
                      OpacityRow{"empty_text", QString(), 77},
                      OpacityRow{"above_the_range", 150, 95},
                      OpacityRow{"above_the_range_as_text", QStringLiteral("150"), 95},
                      OpacityRow{"below_the_range", 5, 20},
                      OpacityRow{"negative_text", QStringLiteral("-40"), 20},
                      OpacityRow{"fraction_rounds_up", 63.6, 64},
                      OpacityRow{"fraction_as_text", QStringLiteral("63.6"), 64},
                      OpacityRow{"half_rounds_to_even_down", QStringLiteral("62.5"), 62},
                      OpacityRow{"half_rounds_to_even_up", 63.5, 64},
                      OpacityRow{"surrounding_white_space", QStringLiteral(" 80\n"), 80},
                      OpacityRow{"exponent", QStringLiteral("5e1"), 50},
                      OpacityRow{"decimal_comma_is_no_number", QStringLiteral("63,6"), 77},
                      OpacityRow{"not_a_number", QStringLiteral("nan"), 77},
                      OpacityRow{"infinite", QStringLiteral("-inf"), 77},
                      OpacityRow{"infinite_double", std::numeric_limits<double>::infinity(), 77},
                      OpacityRow{"lower_bound", 20, 20},
                      OpacityRow{"upper_bound", QStringLiteral("95"), 95}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the relays ----------------------------------------------------------------

class CanvasRelays : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("canvas-relays"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        test::mark_workspaces_seeded(m_db);
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        // Replaces the platform call with a recorder. The list is stored before the failure is
        // thrown, so a failing call is counted too, and m_sync_failure is read at call time, so a
        // test can set it after SetUp.
        m_canvas->relays().set_explorer_menu_sync([this](const QList<Workspace> &workspaces) {
            m_synced << workspaces;
            if (m_sync_failure)
                throw std::runtime_error(m_sync_failure);
            return true;
        });
        m_workspaces = VirtualEngine(m_db).list_workspaces();
    }

    // The dock's button of a workspace, or nothing.
    ui::DockWorkspaceButton *dock_button(qint64 workspace_id) const
    {
        for (ui::DockWorkspaceButton *button : m_canvas->dock()->findChildren<ui::DockWorkspaceButton *>()) {
            // Hidden buttons are passed over, so a button that the dock no longer shows cannot be
            // mistaken for the current one.
            if (!button->isHidden() && button->workspace().id == workspace_id)
                return button;
        }
        return nullptr;
    }

    // Writes through a separate engine on the same database, so the canvas shows the item only
    // after a reload. The helper returns void because ASSERT_TRUE needs that; a failed assertion
    // leaves the helper but not the calling test.
    void add_file_item(qint64 workspace_id, const QString &name)
    {
        const QString path = m_dir + QLatin1Char('/') + name;
        ASSERT_TRUE(test::writeFile(path, "x"));
        VirtualEngine(m_db).add_desktop_item(workspace_id, QStringLiteral("FILE"), name, path);
    }

    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    // Declared after m_db, so the canvas is destroyed before the fixture lets go of the database.
    std::unique_ptr<KestruneCanvas> m_canvas;
    QList<Workspace> m_workspaces;
    // One entry for each call of the sync hook, holding the full list it was given.
    QList<QList<Workspace>> m_synced;
    // Null lets the hook succeed; otherwise it is the text of the exception thrown.
    const char *m_sync_failure = nullptr;
};

TEST_F(CanvasRelays, ARestoredBackupShowsItsActiveWorkspaceOnCanvasAndDock)
{
    ASSERT_GE(m_workspaces.size(), 2);
    const qint64 shown = *m_canvas->active_workspace().id;
    // Picks whichever of the first two workspaces is not on screen. If the second one is shown,
    // the first is taken, so the signal always has to cause a real switch.
    const qint64 restored = *m_workspaces[1].id == shown ? *m_workspaces[0].id : *m_workspaces[1].id;
    add_file_item(restored, QStringLiteral("restored.txt"));
    // What the restored database says is active, as a backup restore leaves it.
    VirtualEngine(m_db).set_active_workspace(restored);

    // The signal is emitted by hand and no backup is read; only the canvas's reaction to it is
    // under test.
    Q_EMIT m_canvas->dock()->backup_restored();

    EXPECT_EQ(m_canvas->active_workspace().id, restored);
    ASSERT_EQ(m_canvas->_icon_widgets().size(), 1) << "the restored workspace's items are shown";
    // Both buttons must exist before their state is read, as dock_button() returns null for a
    // workspace without a visible button.
    ASSERT_NE(dock_button(restored), nullptr);
    ASSERT_NE(dock_button(shown), nullptr);
    EXPECT_TRUE(dock_button(restored)->is_active());
    EXPECT_FALSE(dock_button(shown)->is_active());
}

TEST_F(CanvasRelays, ChangedWorkspacesReloadTheCanvasAndSendTheFullListToThePlatform)
{
    const qint64 shown = *m_canvas->active_workspace().id;
    ASSERT_TRUE(VirtualEngine(m_db).rename_workspace(shown, QStringLiteral("Renamed on the dock")));
    add_file_item(shown, QStringLiteral("new.txt"));
    // The stored item is not on the canvas yet, so the icon counted after the signal can only come
    // from the reload.
    ASSERT_TRUE(m_canvas->_icon_widgets().isEmpty());

    Q_EMIT m_canvas->dock()->workspaces_changed();

    EXPECT_EQ(m_canvas->_icon_widgets().size(), 1) << "reloaded";
    // Exactly one sync, checked with ASSERT because constFirst() needs a list that is not empty.
    ASSERT_EQ(m_synced.size(), 1);
    const QList<Workspace> expected = VirtualEngine(m_db).list_workspaces();
    EXPECT_EQ(m_synced.constFirst(), expected) << "every workspace, in display order";
    // Comparing the two lists would also pass if neither had the new name, so the rename is looked
    // for on its own.
    bool renamed_sent = false;
    for (const Workspace &workspace : m_synced.constFirst())
        renamed_sent |= workspace.id == shown && workspace.name == QStringLiteral("Renamed on the dock");
    EXPECT_TRUE(renamed_sent);
}

TEST_F(CanvasRelays, AFailingPlatformSyncIsOneWarningAndTheReloadedIconsStay)
{
    const qint64 shown = *m_canvas->active_workspace().id;
    add_file_item(shown, QStringLiteral("a.txt"));
    add_file_item(shown, QStringLiteral("b.txt"));
    // The line break in the message is deliberate: the log has to show it as a backslash and an n,
    // not as a second line.
    m_sync_failure = "registry\nunavailable";
    test::CategoryLog log("kestrune.ui.desktop.canvas");

    Q_EMIT m_canvas->dock()->workspaces_changed();

    EXPECT_EQ(log.lines(), QStringList{QStringLiteral(
                               "warning: Failed to sync explorer context menu: registry\\nunavailable")})
        << "one line, its line break escaped";
    // The one entry was recorded before the throw, so the failed sync was tried once and not
    // repeated.
    EXPECT_EQ(m_synced.size(), 1);
    EXPECT_EQ(m_canvas->_icon_widgets().size(), 2);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
