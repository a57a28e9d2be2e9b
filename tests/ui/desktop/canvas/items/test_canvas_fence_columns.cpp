// The canvas arranging its fences: order buttons, exchanges within a
// column and parking at the right edge, stored as the fences' positions.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/test_env.h"
#include "support/doubles/fixed_canvas_screen.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <QToolButton>

#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::DatabaseManager;
using core::VirtualEngine;
using ui::desktop::DesktopFenceWidget;
using ui::desktop::KestruneCanvas;

namespace {

// Each test gets a fresh 1920 x 1080 canvas over its own database. The fixture's engine and the
// canvas share one DatabaseManager, so what the canvas writes can be read back through m_engine
// without asking the canvas.
class FenceColumnsOnCanvas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before the canvas is built, so that the canvas takes its size from this
        // screen; the expected coordinates, such as 1606, are worked out from 1920 x 1080.
        ui::desktop::set_canvas_screens(std::make_shared<test::FixedCanvasScreen>(QSize(1920, 1080)));
        m_dir = test::makeTempDir(QStringLiteral("fence-columns"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_engine = std::make_unique<VirtualEngine>(m_db);
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_canvas->show();
        m_workspace = *m_canvas->active_workspace().id;
        // Only the fences made here; the dock stays out of the way unless a
        // test puts it somewhere.
        m_canvas->dock()->hide();
    }

    void TearDown() override
    {
        // The canvas goes first, while the screens it was built with are still installed.
        m_canvas.reset();
        ui::desktop::set_canvas_screens(nullptr);
    }

    // A stored folder shown as a fence with that rectangle; `stored` false
    // gives a fence whose item has no row.
    DesktopFenceWidget *fence(const QString &name, const QRect &rect, bool stored = true)
    {
        // The folder has to exist before the item, because the item's target is built from the
        // folder's id.
        const core::VirtualFolder folder = m_engine->create_virtual_folder(m_workspace, name);
        m_engine->set_virtual_folder_fence_state(*folder.id, true, rect.width(), rect.height());
        core::DesktopItem item;
        if (stored) {
            item = m_engine->add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_FOLDER"), name,
                                              QStringLiteral("virtual://%1").arg(*folder.id), rect.x(), rect.y());
        } else {
            item.item_type = QStringLiteral("VIRTUAL_FOLDER");
            item.name = name;
            item.pos_x = rect.x();
            item.pos_y = rect.y();
        }
        // The folder is read again because `folder` was returned before the fence state was set
        // and doesn't carry the size given here.
        return m_canvas->fences().create(item, *m_engine->get_virtual_folder(*folder.id));
    }

    // Reads the row back from the database, so it tells what was stored, not where the widget
    // stands. Needs a fence whose item has an id; (-1, -1) means that the row is gone.
    QPoint stored_place(const DesktopFenceWidget *fence) const
    {
        const auto item = m_engine->get_desktop_item_by_id(*fence->desktop_item().id);
        return item ? QPoint(int(item->pos_x), int(item->pos_y)) : QPoint(-1, -1);
    }

    // The place in the fence's own copy of the item, which can differ from both the widget's
    // position and the row.
    static QPoint item_place(const DesktopFenceWidget *fence)
    {
        return QPoint(int(fence->desktop_item().pos_x), int(fence->desktop_item().pos_y));
    }

    // The folder's id, not the desktop item's: move_order and send_to_right find a fence by it.
    static qint64 id_of(const DesktopFenceWidget *fence) { return fence->folder_id(); }

    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<VirtualEngine> m_engine;
    std::unique_ptr<KestruneCanvas> m_canvas;
    qint64 m_workspace = 0;
};

struct ButtonState
{
    bool can_up;
    bool can_down;
    bool shown;
};

ButtonState buttons_of(const DesktopFenceWidget *fence)
{
    // The buttons live in the header's hover actions, hidden until the
    // pointer comes: their own visibility flag tells whether they show then.
    const QPushButton *up = fence->btn_move_up();
    const QPushButton *down = fence->btn_move_down();
    return {up->isEnabled(), down->isEnabled(), !up->isHidden() && !down->isHidden()};
}

TEST_F(FenceColumnsOnCanvas, ThreeStackedFencesEnableTheirButtonsByPlace)
{
    // Made out of order: the column is ordered by height, not by creation.
    DesktopFenceWidget *middle = fence(QStringLiteral("Middle"), QRect(100, 280, 300, 200));
    // The stack is spaced 12 px apart: 68 + 200 + 12 = 280 and 280 + 200 + 12 = 492.
    DesktopFenceWidget *bottom = fence(QStringLiteral("Bottom"), QRect(100, 492, 300, 200));
    DesktopFenceWidget *top = fence(QStringLiteral("Top"), QRect(100, 68, 300, 200));

    m_canvas->fences().sync_order_buttons();

    const ButtonState t = buttons_of(top);
    const ButtonState m = buttons_of(middle);
    const ButtonState b = buttons_of(bottom);
    EXPECT_TRUE(t.shown && m.shown && b.shown);
    EXPECT_FALSE(t.can_up);
    EXPECT_TRUE(t.can_down);
    EXPECT_TRUE(m.can_up);
    EXPECT_TRUE(m.can_down);
    EXPECT_TRUE(b.can_up);
    EXPECT_FALSE(b.can_down);
    // Asked through its last fence, the group still comes back whole, from top to bottom; the
    // second value tells that it is a column.
    const auto [group, column] = m_canvas->fences().order_group(bottom);
    EXPECT_EQ(group, (QList<DesktopFenceWidget *>{top, middle, bottom}));
    EXPECT_TRUE(column);
}

TEST_F(FenceColumnsOnCanvas, ALoneFenceHidesItsButtons)
{
    DesktopFenceWidget *only = fence(QStringLiteral("Only"), QRect(100, 68, 300, 200));
    // Both buttons start enabled, so the checks below pass only if the sync really turns them off.
    only->set_move_order_enabled(true, true);

    m_canvas->fences().sync_order_buttons();

    EXPECT_FALSE(buttons_of(only).shown);
    EXPECT_FALSE(only->btn_move_up()->isEnabled());
    EXPECT_FALSE(only->btn_move_down()->isEnabled());
}

TEST_F(FenceColumnsOnCanvas, MovingDownExchangesWithTheGapKeptAndStoresBoth)
{
    // Upper ends at 68 + 200 = 268 and Lower starts at 368, a gap of 100.
    DesktopFenceWidget *upper = fence(QStringLiteral("Upper"), QRect(100, 68, 300, 200));
    DesktopFenceWidget *lower = fence(QStringLiteral("Lower"), QRect(100, 368, 300, 180));
    m_canvas->fences().sync_order_buttons();

    m_canvas->fences().move_order(id_of(upper), +1);

    EXPECT_EQ(lower->pos(), QPoint(100, 68));
    // Lower takes the top at 68 and, being 180 high, ends at 248; the old gap of 100 then puts
    // Upper at 348, not at Lower's former 368.
    EXPECT_EQ(upper->pos(), QPoint(100, 68 + 180 + 100));
    EXPECT_EQ(item_place(lower), QPoint(100, 68));
    EXPECT_EQ(item_place(upper), QPoint(100, 348));
    EXPECT_EQ(stored_place(lower), QPoint(100, 68));
    EXPECT_EQ(stored_place(upper), QPoint(100, 348));
    // The buttons follow the new order at once.
    EXPECT_FALSE(upper->btn_move_down()->isEnabled());
    EXPECT_TRUE(upper->btn_move_up()->isEnabled());
    EXPECT_TRUE(lower->btn_move_down()->isEnabled());
    // The folders' sizes are left alone.
    EXPECT_EQ(m_engine->get_virtual_folder(id_of(upper))->fence_height, 200);
}

TEST_F(FenceColumnsOnCanvas, FencesTooCloseEndTwelveApart)
{
    DesktopFenceWidget *upper = fence(QStringLiteral("Upper"), QRect(100, 68, 300, 200));
    // Starts at 250, above Upper's end at 268: the gap is -18, so the minimum of 12 is used
    // instead. The 20 px between the left edges don't stop the two from being one column.
    DesktopFenceWidget *lower = fence(QStringLiteral("Lower"), QRect(120, 250, 300, 180));

    m_canvas->fences().move_order(id_of(lower), -1);

    // Only the heights are exchanged: each fence keeps its own x, 120 and 100.
    EXPECT_EQ(stored_place(lower), QPoint(120, 68));
    EXPECT_EQ(stored_place(upper), QPoint(100, 68 + 180 + 12));
}

struct IgnoredRow
{
    const char *name;
    int which; // index of the requesting fence, -1 for a folder no fence shows
    int direction;
};

// Found by GoogleTest through the argument's namespace; without it a failing row would be printed
// as raw bytes.
void PrintTo(const IgnoredRow &row, std::ostream *os)
{
    *os << row.name;
}

// The fixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class IgnoredOrderRequest : public FenceColumnsOnCanvas, public ::testing::WithParamInterface<IgnoredRow>
{
};

TEST_P(IgnoredOrderRequest, MovesStoresAndRecomputesNothing)
{
    const IgnoredRow &row = GetParam();
    const QList<DesktopFenceWidget *> fences{fence(QStringLiteral("A"), QRect(100, 68, 300, 200)),
                                             fence(QStringLiteral("B"), QRect(100, 300, 300, 200))};
    // A state the canvas would never compute: a recompute would show.
    for (DesktopFenceWidget *f : fences)
        f->set_move_order_enabled(true, true);

    // 9999 is an id that neither of the two fences has.
    m_canvas->fences().move_order(row.which < 0 ? 9999 : id_of(fences[row.which]), row.direction);

    EXPECT_EQ(fences[0]->pos(), QPoint(100, 68));
    EXPECT_EQ(fences[1]->pos(), QPoint(100, 300));
    EXPECT_EQ(stored_place(fences[0]), QPoint(100, 68));
    EXPECT_EQ(stored_place(fences[1]), QPoint(100, 300));
    // A recompute would have disabled "up" on A, the top one, and "down" on B.
    for (DesktopFenceWidget *f : fences)
        EXPECT_TRUE(f->btn_move_up()->isEnabled() && f->btn_move_down()->isEnabled());
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, IgnoredOrderRequest,
                         ::testing::Values(IgnoredRow{"a_folder_no_fence_shows", -1, 1},
                                           IgnoredRow{"direction_zero", 0, 0},
                                           IgnoredRow{"direction_two", 0, 2},
                                           IgnoredRow{"the_top_going_up", 0, -1},
                                           IgnoredRow{"the_bottom_going_down", 1, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FenceColumnsOnCanvas, SendToRightParksAtTheTopOfTheRightmostColumn)
{
    DesktopFenceWidget *sent = fence(QStringLiteral("Sent"), QRect(100, 400, 300, 200));
    DesktopFenceWidget *parked = fence(QStringLiteral("Parked"), QRect(1606, 68, 300, 200));

    m_canvas->fences().send_to_right(id_of(sent));

    // x is 1920 - 14 - 300 = 1606, a margin of 14 at the right edge. Parked ends at 68 + 200 =
    // 268, and 12 below that is 280.
    EXPECT_EQ(sent->pos(), QPoint(1606, 280));
    EXPECT_EQ(stored_place(sent), QPoint(1606, 280));
    EXPECT_EQ(stored_place(parked), QPoint(1606, 68));
    // Now stacked with the parked one: the buttons say so.
    EXPECT_TRUE(sent->btn_move_up()->isEnabled());
    EXPECT_TRUE(parked->btn_move_down()->isEnabled());
}

TEST_F(FenceColumnsOnCanvas, SendToRightGoesUnderAVisibleDockOnly)
{
    DesktopFenceWidget *sent = fence(QStringLiteral("Sent"), QRect(100, 400, 300, 200));
    ui::KestruneDock *dock = m_canvas->dock();
    dock->show();
    dock->setGeometry(1500, 0, 400, 60);
    // The dock's geometry is taken as global and mapped to the canvas, whose coordinates the
    // fences use.
    const QRect dock_rect(m_canvas->mapFromGlobal(dock->geometry().topLeft()), dock->size());
    ASSERT_GT(dock_rect.x() + dock_rect.width() - 1, 1606 - 8) << "the dock must reach into the column";

    m_canvas->fences().send_to_right(id_of(sent));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. A dock 60 high at the
    // canvas's top gives 59 + 1 + 12 = 72, just below the usual 68.
    EXPECT_EQ(stored_place(sent), QPoint(1606, std::max(68, dock_rect.bottom() + 1 + 12)));

    dock->hide();
    // The fence already stands in that column, but its own rectangle doesn't count as an obstacle:
    // it goes up to 68.
    m_canvas->fences().send_to_right(id_of(sent));
    EXPECT_EQ(stored_place(sent), QPoint(1606, 68));
}

TEST_F(FenceColumnsOnCanvas, AFullColumnSendsTheFenceToItsFoot)
{
    // Nothing fits in the rightmost column, and the fence in it leaves too
    // little room for a second column on its left.
    DesktopFenceWidget *sent = fence(QStringLiteral("Sent"), QRect(100, 400, 300, 200));
    DesktopFenceWidget *wide = fence(QStringLiteral("Wide"), QRect(200, 68, 1200, 900));
    // The case depends on this size: had the fence been made smaller, there could be room beside
    // or below it.
    ASSERT_EQ(wide->geometry(), QRect(200, 68, 1200, 900));
    fence(QStringLiteral("Right"), QRect(1300, 68, 600, 900));

    m_canvas->fences().send_to_right(id_of(sent));

    // The foot is 866, which lies on top of Right, covering 68 to 967: with no room left, an
    // overlap is accepted.
    EXPECT_EQ(stored_place(sent), QPoint(1606, 1080 - 14 - 200));
}

TEST_F(FenceColumnsOnCanvas, ANarrowCanvasCountsAsEightHundredWide)
{
    DesktopFenceWidget *sent = fence(QStringLiteral("Sent"), QRect(10, 400, 300, 200));
    m_canvas->setFixedSize(500, 1080);

    m_canvas->fences().send_to_right(id_of(sent));

    // The result is 486, where the real width of 500 would give 186; the fence ends up partly past
    // the canvas's edge.
    EXPECT_EQ(stored_place(sent), QPoint(800 - 14 - 300, 68));
}

TEST_F(FenceColumnsOnCanvas, AFenceWithoutARowMovesButStoresNothing)
{
    DesktopFenceWidget *sent = fence(QStringLiteral("Loose"), QRect(100, 400, 300, 200), false);
    // The whole list is compared, so an added row would show as well as a changed one.
    // stored_place can't serve here, as the item has no id.
    const QList<core::DesktopItem> before = m_engine->get_desktop_items(m_workspace);

    m_canvas->fences().send_to_right(id_of(sent));

    EXPECT_EQ(sent->pos(), QPoint(1606, 68));
    EXPECT_EQ(item_place(sent), QPoint(1606, 68));
    EXPECT_EQ(m_engine->get_desktop_items(m_workspace), before);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
