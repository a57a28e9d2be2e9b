// The dock as the target of desktop icons dragged from the canvas: which
// workspace button lies under a point, the one drop target at a time, and
// its look under the glass theme and a plain one.
//
// With KESTRUNE_SHOT_DIR set, the look test also saves what it rendered
// there, for a person to look at.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "support/test_env.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/widgets/smooth_button.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <memory>
#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using core::DatabaseManager;
using core::VirtualEngine;
using ui::DockWorkspaceButton;
using ui::KestruneDock;
namespace styles = ui::styles;

// Each test gets a database in a fresh temporary directory, an engine on it and two workspaces,
// Work being the active one. The dock reads the same database but is built only when a test first
// asks for it.
class DockDropTarget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("dock-drop"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_engine = std::make_unique<VirtualEngine>(m_db);
        // Only the workspaces of the test, not the starter set.
        m_db->transaction([](core::Connection &conn) { conn.execute(QStringLiteral("DELETE FROM workspaces")); });
        m_work = *m_engine->create_workspace(QStringLiteral("Work")).id;
        m_home = *m_engine->create_workspace(QStringLiteral("Home")).id;
        m_engine->set_active_workspace(m_work);
    }

    void TearDown() override
    {
        // The dock goes first, so the theme change finds no dock of this test to restyle. The
        // active theme lives outside the fixture, so one set by a look test would otherwise carry
        // over into the next test.
        m_dock.reset();
        styles::set_active_theme(std::nullopt);
    }

    // Built on the first call and shown at once, because Qt lays out the children on show and
    // points taken from their rectangles rely on that.
    KestruneDock &dock()
    {
        if (!m_dock) {
            m_dock = std::make_unique<KestruneDock>(m_db);
            m_dock->show();
        }
        return *m_dock;
    }

    // Searches the dock's children on each call instead of caching, since a refresh replaces the
    // buttons. Hidden ones are passed over, so a hidden leftover with the same id is not returned.
    // Null if no button matches.
    DockWorkspaceButton *button_for(qint64 workspace_id)
    {
        for (DockWorkspaceButton *button : dock().findChildren<DockWorkspaceButton *>()) {
            if (!button->isHidden() && button->workspace().id == workspace_id)
                return button;
        }
        return nullptr;
    }

    // The dock must be an ancestor of the widget, as mapTo() requires. A 40x40 button placed
    // directly in the dock at (10, 4) has its own centre at (19, 19), which gives (29, 23).
    QPoint centre_in_dock(QWidget *widget) { return widget->mapTo(&dock(), widget->rect().center()); }

    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<VirtualEngine> m_engine;
    std::unique_ptr<KestruneDock> m_dock;
    qint64 m_work = 0;
    qint64 m_home = 0;
};

TEST_F(DockDropTarget, EveryWorkspaceButtonCarriesItsWorkspace)
{
    ASSERT_NE(button_for(m_work), nullptr);
    ASSERT_NE(button_for(m_home), nullptr);
    EXPECT_EQ(button_for(m_home)->workspace().name, QStringLiteral("Home"));

    // A refresh builds the buttons anew with the workspace as it is now.
    m_engine->rename_workspace(m_home, QStringLiteral("Family"));
    dock().refresh_dock();
    // Looked up again because a pointer taken before the refresh may no longer be valid.
    ASSERT_NE(button_for(m_home), nullptr);
    EXPECT_EQ(button_for(m_home)->workspace().name, QStringLiteral("Family"));
    // A missing property would convert to 0 and fail here.
    EXPECT_EQ(button_for(m_home)->property("workspace_id").toLongLong(), m_home);
}

enum class Spot { work_button, home_button, native_toggle, changes_bell, outside };

struct PointRow
{
    const char *name;
    Spot spot;
    bool finds_a_button;
};

// Must stay in the namespace of PointRow, where GoogleTest finds it by argument lookup; without it
// a failure would print the row's raw bytes.
void PrintTo(const PointRow &row, std::ostream *os)
{
    *os << row.name;
}

class ButtonUnderPoint : public DockDropTarget, public ::testing::WithParamInterface<PointRow>
{
protected:
    // Rows name a spot rather than a point because the table is built before any dock exists; the
    // position is worked out here, inside the running test.
    QPoint point(Spot spot)
    {
        switch (spot) {
        case Spot::work_button:
            return centre_in_dock(button_for(m_work));
        case Spot::home_button:
            return centre_in_dock(button_for(m_home));
        case Spot::native_toggle:
            return centre_in_dock(dock().findChild<QWidget *>(QStringLiteral("dockNativeToggle")));
        case Spot::changes_bell:
            return centre_in_dock(dock().findChild<QWidget *>(QStringLiteral("dockChangesBell")));
        case Spot::outside:
            break;
        }
        // In dock coordinates, so above and to the left of its corner at (0, 0).
        return {-50, -50};
    }
};

TEST_P(ButtonUnderPoint, IsTheWorkspaceButtonThereOrNone)
{
    const PointRow &row = GetParam();
    DockWorkspaceButton *found = dock()._workspace_button_at(point(row.spot));
    if (!row.finds_a_button) {
        EXPECT_EQ(found, nullptr);
        return;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->workspace().id, row.spot == Spot::home_button ? m_home : m_work);
}

INSTANTIATE_TEST_SUITE_P(Rows, ButtonUnderPoint,
                         ::testing::Values(PointRow{"the_home_button", Spot::home_button, true},
                                           PointRow{"the_shown_workspaces_button", Spot::work_button, true},
                                           PointRow{"the_native_desktop_toggle", Spot::native_toggle, false},
                                           PointRow{"the_changes_bell", Spot::changes_bell, false},
                                           PointRow{"outside_the_dock", Spot::outside, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DockDropTarget, OneButtonAtATimeShowsTheDropLook)
{
    DockWorkspaceButton *work = button_for(m_work);
    DockWorkspaceButton *home = button_for(m_home);
    ASSERT_NE(work, nullptr);
    ASSERT_NE(home, nullptr);

    dock()._set_drop_target(home);
    EXPECT_TRUE(home->drop_hovered());
    EXPECT_EQ(dock()._drop_target(), home);
    // Setting the same target twice must not switch its look off, as clearing the old target after
    // lighting the new one would.
    dock()._set_drop_target(home);
    EXPECT_TRUE(home->drop_hovered());

    dock()._set_drop_target(work);
    EXPECT_FALSE(home->drop_hovered());
    EXPECT_TRUE(work->drop_hovered());

    dock()._set_drop_target(nullptr);
    EXPECT_FALSE(work->drop_hovered());
    EXPECT_EQ(dock()._drop_target(), nullptr);
}

struct LookRow
{
    const char *name;
    const char *theme;
};

void PrintTo(const LookRow &row, std::ostream *os)
{
    *os << row.name;
}

class DropLook : public DockDropTarget, public ::testing::WithParamInterface<LookRow>
{
};

// How far apart two colours are, channel by channel.
int distance(const QColor &a, const QColor &b)
{
    // The sum runs from 0 to 765 and ignores alpha. (250, 120, 40) against (240, 130, 60) gives 10
    // + 10 + 20 = 40, which counts as close under the limit of 60 used below.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

TEST_P(DropLook, TheTargetGetsARingInItsColourTheOthersKeepTheirLook)
{
    dock(); // built first: the dock applies its stored theme
    styles::set_active_theme(QString::fromLatin1(GetParam().theme));
    DockWorkspaceButton *home = button_for(m_home);
    ASSERT_NE(home, nullptr);
    const QImage before = home->grab().toImage();
    dock()._set_drop_target(home);
    const QImage after = home->grab().toImage();
    // Taken while the home button is still the target, so the saved picture shows the ring among
    // the other buttons.
    const QImage whole = dock().grab().toImage();

    // The ring runs along the edges, half-way down the sides, in the
    // workspace's colour.
    const QColor ring = QColor::fromString(home->workspace_color());
    const qreal dpr = after.devicePixelRatio();
    // pixelColor() counts device pixels: the 1 needs scaling, while the image height is already in
    // them. At a ratio of 2, a button 40 high gives an image 80 high and the point (2, 40).
    const QPoint left_edge(int(1 * dpr), int(after.height() / 2));
    EXPECT_LT(distance(after.pixelColor(left_edge), ring), 60) << after.pixelColor(left_edge).name().toStdString();
    // Without this check, a button whose edge already had the workspace's colour would pass with
    // no ring drawn.
    EXPECT_GT(distance(before.pixelColor(left_edge), ring), 60) << before.pixelColor(left_edge).name().toStdString();

    const QString shots = qEnvironmentVariable("KESTRUNE_SHOT_DIR");
    // An unset variable reads as an empty string, so an ordinary run writes no files.
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        whole.save(QDir(shots).filePath(QStringLiteral("dock_drop_target_%1.png").arg(GetParam().name)));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, DropLook,
                         ::testing::Values(LookRow{"glass", "liquid_glass"}, LookRow{"mica_dark", "mica_dark"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrune
