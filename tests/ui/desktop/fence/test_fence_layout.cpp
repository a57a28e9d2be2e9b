// The widget tree of a fence: where the header band and the tile area lie,
// what the header's parts let through, and what its buttons send.

#include "support/event_wait.h"
#include "support/prompts/prompt_script.h"

#include "fence_frame_world.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;

namespace {

using Fence = ui::desktop::DesktopFenceWidget;

// Counts the presses that reach a widget.
class PressCounter : public QObject
{
public:
    // Adds up over the object's life, so each label in the test below gets new counters of its
    // own.
    int presses = 0;
    // Returning false lets the event travel on, so watching a widget does not change who receives
    // the press.
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 0 or 1. A second press close enough to be a double click arrives as
        // another event type and would not be counted.
        presses += event->type() == QEvent::MouseButtonPress;
        return false;
    }
};

// Fixture for geometry and clicks. settle has to run before any position is read, and in_fence
// turns a nested widget's rectangle into the fence's own coordinates, so parts with different
// parents can be compared.
class FenceLayout : public test::FenceWorld
{
protected:
    // Shows the fence and lets the layouts and the deferred title fit run.
    static void settle(Fence *fence)
    {
        fence->show();
        // A viewport wider than 20 px is taken as the sign that the layout has given out real
        // sizes.
        test::run_events_until([fence] { return fence->scroll_area()->viewport()->width() > 20; });
        QCoreApplication::processEvents();
    }

    // mapTo needs the fence to be an ancestor of the widget. The size is the widget's own; only
    // the origin is translated.
    static QRect in_fence(const Fence *fence, const QWidget *widget)
    {
        return QRect(widget->mapTo(fence, QPoint(0, 0)), widget->size());
    }
};

// Checks the same margins at four sizes. For 240 by 170 the header spans x 6 to 233, and the tile
// area starts at HEADER_HEIGHT, is 228 wide and ends 6 px above the lower edge.
TEST_F(FenceLayout, TheHeaderBandEndsAtThirtyEightAndTheTileAreaFillsTheRest)
{
    for (const QSize size : {QSize(240, 170), QSize(360, 270), QSize(777, 555), QSize(1200, 900)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const auto made = fence_with(QStringLiteral("Band"), 2, size.width(), size.height());
        settle(made.get());
        // The expectations are worked out from the requested size, so they hold only if the fence
        // really took it.
        ASSERT_EQ(made->size(), size);
        const QRect header = in_fence(made.get(), made->header_widget());
        EXPECT_EQ(header.top(), 2);
        // QRect::bottom names the last row inside the rectangle, hence the 1 added to get the
        // edge.
        EXPECT_EQ(header.bottom() + 1, Fence::HEADER_HEIGHT);
        EXPECT_EQ(header.left(), 6);
        // right is inclusive as well: 6 px on each side leave width - 12, and 6 + (width - 12) - 1
        // is width - 7.
        EXPECT_EQ(header.right(), size.width() - 7);
        const QRect area = in_fence(made.get(), made->scroll_area());
        EXPECT_EQ(area, QRect(6, Fence::HEADER_HEIGHT, size.width() - 12, size.height() - Fence::HEADER_HEIGHT - 6));
    }
}

TEST_F(FenceLayout, AtRestOnlyTheBadgeSitsAtTheRightEnd)
{
    const auto made = fence_with(QStringLiteral("Resting"), 2);
    settle(made.get());
    EXPECT_FALSE(made->actions_container()->isVisible());
    // isHidden asks about the button itself. isVisible would be false in any case, because the
    // container around it is not shown, and would prove nothing.
    EXPECT_TRUE(made->btn_move_up()->isHidden());
    EXPECT_TRUE(made->btn_move_down()->isHidden());
    EXPECT_TRUE(made->hdr_sep()->isHidden());
    EXPECT_FALSE(made->btn_move_up()->isEnabled());
    EXPECT_FALSE(made->btn_move_down()->isEnabled());
    EXPECT_TRUE(made->count_badge()->isVisible());
    // The 2 px spacing and the header's 4 px right margin, nothing more.
    EXPECT_EQ(made->count_badge()->geometry().right() + 1, made->header_widget()->width() - 4 - 2);
}

// Gives the header its worst case, 300 wide letters in a 240 px fence with all actions showing,
// and expects the title to give way instead of the width.
TEST_F(FenceLayout, ALongNameNeverWidensTheHeader)
{
    const core::VirtualFolder vf = folder(QString(300, u'W'), 240, 170);
    const auto made = fence(place(vf), vf);
    settle(made.get());
    // Allowing both directions brings in the move buttons and the separator, so the actions take
    // their full room.
    made->set_move_order_enabled(true, true);
    made->set_header_actions_visible(true);
    QCoreApplication::processEvents();

    const QRect header = in_fence(made.get(), made->header_widget());
    EXPECT_EQ(header.width(), 240 - 12);
    EXPECT_GE(made->title_label()->width(), 0);
    const QRect actions = made->actions_container()->geometry();
    EXPECT_LE(actions.right(), made->header_widget()->width() - 4);
    EXPECT_GE(actions.left(), 0);
    // Elided at the right to the room left over.
    const QString shown = made->title_label()->text();
    EXPECT_LT(shown.size(), 300);
    if (made->title_label()->width() > 4) {
        // U+2026 is the ellipsis character that Qt puts where it cuts the text.
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    }
}

// The three labels must let presses through to the header beneath them, so that the whole band
// reacts alike wherever it is touched.
TEST_F(FenceLayout, APressOnTheGlyphTitleOrBadgeReachesTheHeader)
{
    const auto made = fence_with(QStringLiteral("Press"), 1);
    settle(made.get());
    QList<QLabel *> labels = made->header_widget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    QLabel *glyph = nullptr;
    for (QLabel *label : labels) {
        // The glyph has no accessor and is found as the direct child label that is neither title
        // nor badge. If the header gained another such label, the last one found would be taken.
        if (label != made->title_label() && label != made->count_badge())
            glyph = label;
    }
    ASSERT_NE(glyph, nullptr);
    for (QLabel *label : {glyph, made->title_label(), made->count_badge()}) {
        SCOPED_TRACE(label == glyph ? "glyph" : label == made->count_badge() ? "badge" : "title");
        PressCounter on_header;
        PressCounter on_label;
        made->header_widget()->installEventFilter(&on_header);
        label->installEventFilter(&on_label);
        // The press goes to the window, so the label's centre is needed in the fence's
        // coordinates.
        const QPoint at = label->mapTo(made.get(), label->rect().center());
        // Sent through the window so that Qt itself looks up the widget under the point. A press
        // handed to the label directly would skip that lookup, which is the thing being tested.
        QTest::mousePress(made->windowHandle(), Qt::LeftButton, {}, at);
        // Ends the press before the next label's turn, so that press is delivered by its position
        // again.
        QTest::mouseRelease(made->windowHandle(), Qt::LeftButton, {}, at);
        EXPECT_EQ(on_header.presses, 1);
        EXPECT_EQ(on_label.presses, 0);
        made->header_widget()->removeEventFilter(&on_header);
        label->removeEventFilter(&on_label);
    }
}

// One click on a move button and the directions it should request: -1 for up, 1 for down, and an
// empty list when the button is disabled.
struct ClickRow
{
    const char *name;
    bool can_up;
    bool can_down;
    bool click_up;
    QList<int> directions;
};

void PrintTo(const ClickRow &row, std::ostream *os)
{
    *os << row.name;
}

class FenceMoveClick : public FenceLayout, public ::testing::WithParamInterface<ClickRow>
{
};

// Compares the whole list of requests, so a click that sent two signals would fail just as one
// that sent none.
TEST_P(FenceMoveClick, OneClickOneRequest)
{
    const ClickRow &row = GetParam();
    const auto made = fence_with(QStringLiteral("Order"), 1);
    settle(made.get());
    made->set_move_order_enabled(row.can_up, row.can_down);
    made->set_header_actions_visible(true);
    QCoreApplication::processEvents();
    // Attached after the setup, so only what the click sends is recorded.
    QSignalSpy spy(made.get(), &Fence::move_order_requested);
    QPushButton *button = row.click_up ? made->btn_move_up() : made->btn_move_down();
    // A disabled button is still on screen because each row allows at least one direction. With
    // both off it would be hidden and the click would prove nothing.
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QList<int> directions;
    for (const QList<QVariant> &args : spy) {
        // The signal carries the folder's id first and the direction second.
        EXPECT_EQ(args.at(0).toLongLong(), made->folder_id());
        directions << args.at(1).toInt();
    }
    EXPECT_EQ(directions, row.directions);
}

INSTANTIATE_TEST_SUITE_P(Buttons, FenceMoveClick,
                         ::testing::Values(ClickRow{"up", true, true, true, {-1}},
                                           ClickRow{"down", true, true, false, {1}},
                                           ClickRow{"disabled_up", false, true, true, {}},
                                           ClickRow{"disabled_down", true, false, false, {}}),
                         [](const ::testing::TestParamInfo<ClickRow> &info) { return std::string(info.param.name); });

// Renames the fence after its buttons are wired up. A button that had kept the name from
// construction would still send "Before".
TEST_F(FenceLayout, TheOtherButtonsSendTheFencesValuesAtClickTime)
{
    const core::VirtualFolder vf = folder(QStringLiteral("Before"));
    const auto made = fence(place(vf), vf);
    settle(made.get());
    made->set_header_actions_visible(true);
    {
        // The script answers the rename question and goes out of scope before the clicks, which
        // ask nothing.
        test::PromptScript script;
        script->expect(ui::PromptKind::Text, ui::PromptAnswer::enter(QStringLiteral("After")));
        made->_rename_fence();
    }
    QSignalSpy open(made.get(), &Fence::open_window_requested);
    QSignalSpy right(made.get(), &Fence::send_to_right_requested);
    QSignalSpy collapse(made.get(), &Fence::collapse_requested);
    QTest::mouseClick(made->btn_open_window(), Qt::LeftButton);
    QTest::mouseClick(made->btn_send_right(), Qt::LeftButton);
    QTest::mouseClick(made->btn_collapse(), Qt::LeftButton);
    // Asserted rather than expected, because at(0) on an empty spy is out of range.
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(0).toLongLong(), *vf.id);
    EXPECT_EQ(open.at(0).at(1).toString(), QStringLiteral("After"));
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(right.at(0).at(0).toLongLong(), *vf.id);
    ASSERT_EQ(collapse.count(), 1);
    EXPECT_EQ(collapse.at(0).at(0).toLongLong(), *vf.id);
}

// Two tiles fit a 240 by 170 fence without a scroll bar and forty do not; in both cases the width
// must hold without sideways scrolling.
TEST_F(FenceLayout, ManyTilesScrollDownwardsNeverSideways)
{
    struct Row
    {
        int entries;
        bool vertical;
    };
    for (const Row &row : {Row{2, false}, Row{40, true}}) {
        SCOPED_TRACE(row.entries);
        const auto made = fence_with(QStringLiteral("Scroll%1").arg(row.entries), row.entries, 240, 170);
        settle(made.get());
        // The bar may appear only after the tiles are laid out. If the wait runs out, the next
        // line reports the wrong state.
        test::run_events_until([&] { return made->scroll_area()->verticalScrollBar()->isVisible() == row.vertical; });
        EXPECT_EQ(made->scroll_area()->verticalScrollBar()->isVisible(), row.vertical);
        EXPECT_FALSE(made->scroll_area()->horizontalScrollBar()->isVisible());
        EXPECT_EQ(made->scroll_area()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // The tiles never reach past the viewport's width.
        EXPECT_LE(made->grid_container()->width(), made->scroll_area()->viewport()->width());
    }
}

// The fence is never shown, so the tooltips must be in place once it is constructed.
TEST_F(FenceLayout, TheFixedTooltipsAndTheTranslatedOnes)
{
    const auto made = fence_with(QStringLiteral("Tips"), 0);
    EXPECT_EQ(made->btn_add()->toolTip(), QStringLiteral("Add item to Fence"));
    EXPECT_EQ(made->btn_open_window()->toolTip(), QStringLiteral("Open in Full Window"));
    EXPECT_EQ(made->btn_collapse()->toolTip(), QStringLiteral("Collapse back to Folder"));
    EXPECT_EQ(made->btn_move_up()->toolTip(), QStringLiteral("Move Fence Up"));
    EXPECT_EQ(made->btn_move_down()->toolTip(), QStringLiteral("Move Fence Down"));
    EXPECT_EQ(made->btn_opacity()->toolTip(), QStringLiteral("Fence Transparency (All Fences)"));
    EXPECT_EQ(made->btn_send_right()->toolTip(), QStringLiteral("Send to Right Edge"));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
