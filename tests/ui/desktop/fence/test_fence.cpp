// A fence's construction from its records and its disposal.

#include "support/event_wait.h"
#include "support/prompts/prompt_script.h"

#include "ui/desktop/dock/dock_menu_hand.h"
#include "fence_frame_world.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;

namespace {

using Fence = ui::desktop::DesktopFenceWidget;

// Builds fences from folder and desktop item records, checks what the widget holds straight after
// construction, then what is left of it once it is retired. Records come first, since the fence
// takes its size, name, entries and opacity from them as it is built. Several rows hand in odd
// values on purpose: no id, sizes outside the limits, opacity text that is no number. The disposal
// cases start from a shown fence with three entries, retire it by cleanup_signals(), by close() or
// by deleting its scroll area, and then call the paths a late timer or resize would take.
class FenceConstruction : public test::FenceWorld
{
};

struct SizeRow
{
    // Also the suffix of the test's name, so it has to be unique in the table and free of spaces
    // and punctuation other than the underscore.
    const char *name;
    qint64 stored_w;
    qint64 stored_h;
    QSize expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of SizeRow.
// Without it a failing row is printed as raw bytes.
void PrintTo(const SizeRow &row, std::ostream *os)
{
    *os << row.name;
}

class FenceSize : public test::FenceWorld, public ::testing::WithParamInterface<SizeRow>
{
};

TEST_P(FenceSize, TheStoredSizeIsDefaultedAndClampedAndTheItemPlacesIt)
{
    const SizeRow &row = GetParam();
    core::VirtualFolder vf = folder(QStringLiteral("Sized"));
    const core::DesktopItem item = place(vf, 0, 333, 222);
    // The record as it might come from anywhere, not only from the engine,
    // which clamps what it stores.
    vf.fence_width = row.stored_w;
    // Both sizes go into the local copy after place(), so the expected size can only come from the
    // record handed to the constructor.
    vf.fence_height = row.stored_h;
    const auto made = fence(item, vf);
    EXPECT_EQ(made->size(), row.expected);
    EXPECT_EQ(made->pos(), QPoint(333, 222));
    EXPECT_EQ(made->minimumSize(), QSize(240, 170));
    EXPECT_EQ(made->maximumSize(), QSize(1200, 900));
}

// Zero counts as nothing stored and gives 360 x 270, while -50 x -1 is a size below the floor and
// becomes 240 x 170. The last row sits on the smallest width and the greatest height, so both
// bounds belong to the range.
INSTANTIATE_TEST_SUITE_P(Sizes, FenceSize,
                         ::testing::Values(SizeRow{"none_stored", 0, 0, QSize(360, 270)},
                                           SizeRow{"too_small", 100, 100, QSize(240, 170)},
                                           SizeRow{"too_large", 2000, 1000, QSize(1200, 900)},
                                           SizeRow{"negative", -50, -1, QSize(240, 170)},
                                           SizeRow{"within", 500, 400, QSize(500, 400)},
                                           SizeRow{"limits", 240, 900, QSize(240, 900)}),
                         [](const ::testing::TestParamInfo<SizeRow> &info) { return std::string(info.param.name); });

TEST_F(FenceConstruction, ItIsBuiltHiddenAndIdleWithItsEntriesRead)
{
    const core::VirtualFolder vf = folder(QStringLiteral("Idle"));
    entry(*vf.id, QStringLiteral("a.txt"));
    entry(*vf.id, QStringLiteral("b.txt"));
    // The folder record was read before its two entries were linked, so the names and the badge
    // checked below show that the fence fetches the entries itself.
    const auto made = fence(place(vf), vf);
    EXPECT_FALSE(made->isVisible());
    EXPECT_FALSE(made->hover_hide_timer()->isActive());
    EXPECT_FALSE(made->reflow_timer()->isActive());
    EXPECT_TRUE(made->hover_hide_timer()->isSingleShot());
    EXPECT_TRUE(made->reflow_timer()->isSingleShot());
    EXPECT_TRUE(made->acceptDrops());
    EXPECT_TRUE(made->hasMouseTracking());
    EXPECT_EQ(made->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(made->folder_id(), *vf.id);
    EXPECT_EQ(made->entry_names(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    EXPECT_EQ(made->count_badge()->text(), QStringLiteral("2"));
    EXPECT_FALSE(made->disposed());
    EXPECT_TRUE(made->_is_alive());
}

// An absent id must reach the receivers as 0. Reading the empty optional instead would be
// undefined behaviour in six different handlers.
TEST_F(FenceConstruction, AFolderWithoutAnIdSendsZeroEverywhere)
{
    core::VirtualFolder loose;
    loose.name = QStringLiteral("Loose");
    core::DesktopItem item;
    item.name = QStringLiteral("Loose");
    const auto made = fence(item, loose);
    made->show();
    EXPECT_EQ(made->folder_id(), 0);

    QStringList log;
    QObject::connect(made.get(), &Fence::collapse_requested,
                     [&](qint64 id) { log << QStringLiteral("collapse %1").arg(id); });
    QObject::connect(made.get(), &Fence::open_window_requested,
                     [&](qint64 id, const QString &) { log << QStringLiteral("open %1").arg(id); });
    QObject::connect(made.get(), &Fence::send_to_right_requested,
                     [&](qint64 id) { log << QStringLiteral("right %1").arg(id); });
    QObject::connect(made.get(), &Fence::move_order_requested,
                     [&](qint64 id, int d) { log << QStringLiteral("move %1 %2").arg(id).arg(d); });
    QObject::connect(made.get(), &Fence::delete_folder_requested,
                     [&](qint64 id, const QString &) { log << QStringLiteral("delete %1").arg(id); });

    // A disabled button ignores click(), so both directions are enabled before the clicks;
    // otherwise the two move lines could be missing from the log.
    made->set_move_order_enabled(true, true);
    for (QPushButton *button : {made->btn_collapse(), made->btn_open_window(), made->btn_send_right(),
                                made->btn_move_up(), made->btn_move_down()})
        button->click();
    {
        // Has to exist before the menu opens, because the call below returns only after the menu
        // has been dealt with.
        test::MenuHand hand(QStringLiteral("🗑️ Delete Virtual Folder…"));
        made->_show_fence_context_menu(QPoint(10, 10));
        EXPECT_TRUE(hand.picked);
    }
    // The order is that of the clicks, with the menu entry last. Up is sent as -1 and down as 1.
    EXPECT_EQ(log, (QStringList{QStringLiteral("collapse 0"), QStringLiteral("open 0"), QStringLiteral("right 0"),
                                QStringLiteral("move 0 -1"), QStringLiteral("move 0 1"), QStringLiteral("delete 0")}));
}

TEST_F(FenceConstruction, AnEmptyFolderNameTakesTheItemsName)
{
    struct Row
    {
        QString folder_name;
        QString item_name;
        QString expected;
    };
    for (const Row &row : {Row{QString(), QStringLiteral("On the desk"), QStringLiteral("On the desk")},
                           Row{QStringLiteral("Own"), QStringLiteral("On the desk"), QStringLiteral("Own")}}) {
        // A record the engine no longer knows: the reload keeps the name.
        core::VirtualFolder vf;
        vf.id = 9999;
        vf.name = row.folder_name;
        core::DesktopItem item;
        item.name = row.item_name;
        const auto made = fence(item, vf);
        EXPECT_EQ(made->folder_name(), row.expected);
        EXPECT_EQ(made->title_label()->text(), row.expected);
    }
}

// Numbers are held between 20 and 95: "10" is raised to 20 and "150" lowered to 95. Text that is
// no number falls back to the same 77 as an absent setting, and " 80 " is read despite its spaces.
TEST_F(FenceConstruction, TheStoredOpacityIsClampedToAPercent)
{
    struct Row
    {
        std::optional<QString> stored;
        int expected;
    };
    const core::VirtualFolder vf = folder(QStringLiteral("Glass"));
    const core::DesktopItem item = place(vf);
    for (const Row &row : {Row{std::nullopt, 77}, Row{QStringLiteral("10"), 20}, Row{QStringLiteral("150"), 95},
                           Row{QStringLiteral("abc"), 77}, Row{QStringLiteral("60"), 60},
                           Row{QStringLiteral(" 80 "), 80}}) {
        SCOPED_TRACE(row.stored.value_or(QStringLiteral("(absent)")).toStdString());
        // The absent case needs the key itself gone from the table; storing some blank text would
        // exercise the parsing instead.
        if (row.stored)
            m_db->set_setting(QStringLiteral("fence_opacity"), *row.stored);
        else
            exec(QStringLiteral("DELETE FROM user_settings WHERE key = 'fence_opacity'"));
        // A new fence per row, as the setting is read during construction.
        EXPECT_EQ(fence(item, vf)->get_opacity_pct(), row.expected);
    }
}

// ---------------------------------------------------------------- disposal

class FenceDisposal : public test::FenceWorld
{
protected:
    // Shown and filled, so that the cases can tell whether disposal touched the visibility or the
    // tiles.
    void SetUp() override
    {
        m_fence = fence_with(QStringLiteral("Going"), 3);
        m_fence->show();
    }
    std::unique_ptr<Fence> m_fence;
};

TEST_F(FenceDisposal, CleanupStopsTheTimersAndTwiceIsHarmless)
{
    // Five seconds is far longer than the test takes, so an inactive timer below was stopped and
    // did not simply run out.
    m_fence->hover_hide_timer()->start(5000);
    m_fence->reflow_timer()->start(5000);
    m_fence->cleanup_signals();
    EXPECT_TRUE(m_fence->disposed());
    EXPECT_FALSE(m_fence->_is_alive());
    EXPECT_FALSE(m_fence->hover_hide_timer()->isActive());
    EXPECT_FALSE(m_fence->reflow_timer()->isActive());

    m_fence->cleanup_signals();
    EXPECT_TRUE(m_fence->disposed());
    EXPECT_FALSE(m_fence->_is_alive());
    // Disposal hides and deletes nothing; that is the owner's business.
    EXPECT_TRUE(m_fence->isVisible());
    EXPECT_EQ(m_fence->tiles().size(), 3);
}

TEST_F(FenceDisposal, TheFencesOwnSignalsStayConnected)
{
    // Connected before the cleanup: the point is that a receiver from the fence's working life
    // still hears it.
    QSignalSpy collapse(m_fence.get(), &Fence::collapse_requested);
    m_fence->cleanup_signals();
    m_fence->btn_collapse()->click();
    EXPECT_EQ(collapse.count(), 1);
}

TEST_F(FenceDisposal, ClosingDisposesThenCloses)
{
    EXPECT_TRUE(m_fence->close());
    EXPECT_TRUE(m_fence->disposed());
    EXPECT_FALSE(m_fence->_is_alive());
    EXPECT_FALSE(m_fence->isVisible());
}

// Losing the scroll area does not set disposed(), yet the fence has nothing left to lay tiles in.
// Late paths therefore have to ask _is_alive(), which covers both cases.
TEST_F(FenceDisposal, AGoneScrollAreaEndsTheFencesLife)
{
    ASSERT_TRUE(m_fence->_is_alive());
    delete m_fence->scroll_area();
    EXPECT_FALSE(m_fence->disposed());
    EXPECT_FALSE(m_fence->_is_alive());
    // The late paths ask first and change nothing.
    m_fence->_reflow_grid(true);
    // One column is the answer given when there is no width to measure, so a caller dividing by it
    // stays out of trouble.
    EXPECT_EQ(m_fence->_compute_grid_columns(), 1);
}

TEST_F(FenceDisposal, LatePathsAfterCleanupChangeNothing)
{
    m_fence->cleanup_signals();
    const int cols = m_fence->last_cols();
    // A live fence would have to lay its tiles out anew at this width. After cleanup the resize
    // must not start the reflow timer, and the direct call below must keep the old column count.
    m_fence->resize(900, 600);
    EXPECT_FALSE(m_fence->reflow_timer()->isActive());
    m_fence->_reflow_grid(true);
    EXPECT_EQ(m_fence->last_cols(), cols);
    EXPECT_EQ(m_fence->_compute_grid_columns(), 1);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
