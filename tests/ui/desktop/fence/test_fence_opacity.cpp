// The opacity all fences share: the percent read from any value, the
// popover that sets it (its look, its live and committed reports), the
// fence's side of it (opening, placing, relaying, closing, hovering), and
// the canvas storing a committed percent for every fence.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/event_wait.h"
#include "support/doubles/fixed_canvas_screen.h"
#include "support/shots.h"
#include "support/slider_handle.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/fence/fence.h"
#include "ui/styles/palette.h"
#include "fence_canvas_stage.h"
#include "lone_fence_stage.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>

#include <cmath>
#include <limits>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::desktop::clamp_fence_opacity;
using ui::desktop::DesktopFenceWidget;
using ui::desktop::FenceOpacityPopover;
using ui::desktop::FencePopoverAnchor;

namespace {

// Takes the first argument of each recorded emission, in the order they were emitted. The signal
// must carry at least one argument, or at(0) is out of range.
QList<int> ints(const QSignalSpy &spy)
{
    QList<int> values;
    for (const QList<QVariant> &call : spy)
        values << call.at(0).toInt();
    return values;
}

// ------------------------------------------------------------ the percent from any value

struct ClampRow
{
    // Becomes the last part of the test's name, so it must be unique in its table and use only
    // letters, digits and underscores.
    const char *name;
    // A QVariant, so that one table can hold text, bytes, numbers, a boolean, a list and an
    // invalid value.
    QVariant raw;
    int expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of its raw bytes. It has to stay in the namespace of ClampRow.
void PrintTo(const ClampRow &row, std::ostream *os)
{
    *os << row.name;
}

class ClampFenceOpacity : public ::testing::TestWithParam<ClampRow>
{
};

TEST_P(ClampFenceOpacity, GivesAPercentOf20To95)
{
    EXPECT_EQ(clamp_fence_opacity(GetParam().raw), GetParam().expected);
}

// These two are numeric values, unlike the text rows "nan" and "inf". Infinity is not treated as a
// very large percent: it gives 77, not 95.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The rows fix the order of steps: trim and parse, round half to even, then clamp to 20 to 95. So
// 80.5 gives 80, 81.5 gives 82, and 19.4 ends at 20. Whatever is not a finite number gives the
// default 77. That is why 1e300, still a finite double, gives 95 while 1e999 overflows and gives
// 77. 1e-999 shrinks to zero and gives 20, and true counts as 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, ClampFenceOpacity,
    ::testing::Values(
        ClampRow{"text_77", QStringLiteral("77"), 77},
        ClampRow{"blanks_around", QStringLiteral(" 80 "), 80},
        ClampRow{"tab_and_line_feed_around", QStringLiteral("\t60\n"), 60},
        ClampRow{"half_to_even_down", QStringLiteral("80.5"), 80},
        ClampRow{"half_to_even_up", QStringLiteral("81.5"), 82},
        ClampRow{"half_76_5", QStringLiteral("76.5"), 76},
        ClampRow{"half_77_5", QStringLiteral("77.5"), 78},
        ClampRow{"plus_sign", QStringLiteral("+50"), 50},
        ClampRow{"exponent", QStringLiteral("5e1"), 50},
        ClampRow{"fraction_without_whole", QStringLiteral(".5e2"), 50},
        ClampRow{"point_without_fraction", QStringLiteral("50."), 50},
        ClampRow{"huge_text", QStringLiteral("1e300"), 95},
        ClampRow{"huge_negative_text", QStringLiteral("-1e300"), 20},
        ClampRow{"text_past_double_range", QStringLiteral("1e999"), 77},
        ClampRow{"text_below_double_range", QStringLiteral("1e-999"), 20},
        ClampRow{"negative_text_below_double_range", QStringLiteral("-1e-999"), 20},
        ClampRow{"many_digits", QString(60, u'0') + QStringLiteral("64"), 64},
        ClampRow{"empty_text", QStringLiteral(""), 77},
        ClampRow{"blank_text", QStringLiteral("   "), 77},
        ClampRow{"letters", QStringLiteral("abc"), 77},
        ClampRow{"digits_then_letters", QStringLiteral("80abc"), 77},
        ClampRow{"inner_blank", QStringLiteral("6 0"), 77},
        ClampRow{"underscore", QStringLiteral("8_0"), 77},
        ClampRow{"decimal_comma", QStringLiteral("80,5"), 77},
        ClampRow{"arabic_indic_digits", QStringLiteral("\u0668\u0660"), 77},
        ClampRow{"double_sign", QStringLiteral("--5"), 77},
        ClampRow{"bare_exponent", QStringLiteral("5e"), 77},
        ClampRow{"text_inf", QStringLiteral("inf"), 77},
        ClampRow{"text_nan", QStringLiteral("nan"), 77},
        ClampRow{"bytes", QVariant(QByteArray("64")), 64},
        ClampRow{"int_in_range", QVariant(50), 50},
        ClampRow{"number_19_4", QVariant(19.4), 20},
        ClampRow{"number_1000", QVariant(1000), 95},
        ClampRow{"number_minus_5", QVariant(-5), 20},
        ClampRow{"number_half_even", QVariant(80.5), 80},
        ClampRow{"number_huge", QVariant(1e300), 95},
        ClampRow{"boolean_true_is_one", QVariant(true), 20},
        ClampRow{"none", QVariant(), 77},
        ClampRow{"nan", QVariant(kNaN), 77},
        ClampRow{"infinity", QVariant(kInf), 77},
        ClampRow{"minus_infinity", QVariant(-kInf), 77},
        ClampRow{"no_numeric_value", QVariant(QStringList{QStringLiteral("80")}), 77}),
    [](const ::testing::TestParamInfo<ClampRow> &info) { return std::string(info.param.name); });

// ------------------------------------------------------------ the popover on its own

class Popover : public ::testing::Test
{
protected:
    // The spies are attached before show(), so a report made while opening would be counted too. A
    // second call in one test replaces the popover and starts fresh spies. The assertion is inside
    // a helper, so a failure returns from open() only and the test body goes on.
    void open(int pct)
    {
        popover = std::make_unique<FenceOpacityPopover>(pct);
        changed = std::make_unique<QSignalSpy>(popover.get(), &FenceOpacityPopover::opacity_changed);
        committed = std::make_unique<QSignalSpy>(popover.get(), &FenceOpacityPopover::opacity_committed);
        closed = std::make_unique<QSignalSpy>(popover.get(), &FenceOpacityPopover::closed);
        popover->move(100, 100);
        popover->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popover.get()));
    }

    // Declared before the spies, so it is destroyed after them: members go in reverse order of
    // declaration.
    std::unique_ptr<FenceOpacityPopover> popover;
    std::unique_ptr<QSignalSpy> changed;
    std::unique_ptr<QSignalSpy> committed;
    std::unique_ptr<QSignalSpy> closed;
};

TEST_F(Popover, IsATranslucentFramelessPopupWithTheCardTitleValueSliderAndReset)
{
    open(77);
    EXPECT_TRUE(popover->windowFlags().testFlag(Qt::Popup));
    EXPECT_TRUE(popover->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(popover->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(popover->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(popover->width(), 218);
    // The styling sits on the card inside, not on the popup window itself.
    EXPECT_TRUE(popover->styleSheet().isEmpty());

    const auto *card = popover->findChild<QFrame *>(QStringLiteral("fenceOpacityCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->styleSheet().contains(QStringLiteral("border-radius: 10px;")));
    EXPECT_EQ(card->geometry(), popover->rect()) << "the card fills the popover";

    // Comparing the whole list also proves that the card holds no third label, and that the title
    // comes before the value.
    QStringList texts;
    for (const QLabel *label : card->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Fence Opacity (All)"), QStringLiteral("77%")}));
    EXPECT_EQ(popover->val_lbl()->text(), QStringLiteral("77%"));

    EXPECT_EQ(popover->slider()->orientation(), Qt::Horizontal);
    EXPECT_EQ(popover->slider()->minimum(), 20);
    EXPECT_EQ(popover->slider()->maximum(), 95);
    EXPECT_EQ(popover->slider()->value(), 77);
    EXPECT_EQ(popover->slider()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(popover->btn_reset()->text(), QStringLiteral("Reset"));
    EXPECT_EQ(popover->btn_reset()->height(), 22);
    EXPECT_EQ(popover->btn_reset()->cursor().shape(), Qt::PointingHandCursor);
    // The slider takes the row's room; the button keeps its own size.
    EXPECT_GT(popover->slider()->width(), popover->btn_reset()->width());
}

// The popover's slider fills from its minimum to the handle: from the
// left end left to right, from the right end right to left.
TEST_F(Popover, TheFillRunsFromTheMinimumsEndInEitherDirection)
{
    // Each round opens a new popover, because the direction has to be set before the widgets are
    // laid out.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        QGuiApplication::setLayoutDirection(direction);
        open(77);
        const test::FillSides sides =
            test::fill_sides(popover->slider(), QColor(QStringLiteral("#3B82F6")), QColor(QStringLiteral("#F8FAFC")));
        // Right to left puts the minimum at the right end, so the filled and the empty side swap.
        const bool from_right = direction == Qt::RightToLeft;
        EXPECT_GT(from_right ? sides.right : sides.left, 0) << "the minimum's side is filled";
        EXPECT_EQ(from_right ? sides.left : sides.right, 0) << "the maximum's side is not";
    }
    // The direction belongs to the application, not to the popover. Left at right to left, it
    // would mirror the layouts in the tests that run later in this process.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(Popover, StartsFromTheClampedPercent)
{
    // 150 is above the range, so all four readings show 95. The committed percent starts there as
    // well, which means the clamping alone leaves no change to commit at the close.
    open(150);
    EXPECT_EQ(popover->initial_pct(), 95);
    EXPECT_EQ(popover->committed_pct(), 95);
    EXPECT_EQ(popover->slider()->value(), 95);
    EXPECT_EQ(popover->val_lbl()->text(), QStringLiteral("95%"));
}

TEST_F(Popover, DismissedUnchangedReportsTheCloseOnly)
{
    open(77);
    // Hiding commits only if the slider's percent differs from the last committed one. Here both
    // are 77.
    popover->close();
    EXPECT_EQ(closed->count(), 1);
    EXPECT_EQ(committed->count(), 0);
    EXPECT_EQ(changed->count(), 0);
}

TEST_F(Popover, ADragReportsEveryValueAndCommitsOnceAtTheRelease)
{
    open(77);
    ASSERT_TRUE(test::drag_slider_to(popover->slider(), 50));

    // The 27 values from 76 down to 50. The opening 77 is missing because it is no change, and the
    // exact comparison fails on a skipped or repeated value.
    QList<int> every;
    for (int pct = 76; pct >= 50; --pct)
        every << pct;
    EXPECT_EQ(ints(*changed), every);
    EXPECT_EQ(ints(*committed), QList<int>{50});
    EXPECT_EQ(popover->val_lbl()->text(), QStringLiteral("50%"));

    // The release made 50 the last committed percent, so the close finds nothing pending.
    popover->close();
    EXPECT_EQ(ints(*committed), QList<int>{50}) << "hiding commits nothing twice";
    EXPECT_EQ(closed->count(), 1);
}

TEST_F(Popover, AKeyChangeIsCommittedWhenThePopoverHidesBeforeTheCloseIsReported)
{
    open(77);
    // Two separate spies cannot tell which signal came first, so both handlers write into one
    // list.
    QStringList order;
    QObject::connect(popover.get(), &FenceOpacityPopover::opacity_committed,
                     [&order](int pct) { order << QStringLiteral("committed %1").arg(pct); });
    QObject::connect(popover.get(), &FenceOpacityPopover::closed, [&order] { order << QStringLiteral("closed"); });

    // One key press moves the slider by a single step, 77 to 76. No handle is pressed or released,
    // so the change stays pending until the popover hides.
    QTest::keyClick(popover->slider(), Qt::Key_Left);
    EXPECT_EQ(ints(*changed), QList<int>{76});
    EXPECT_EQ(committed->count(), 0) << "no release, no commit yet";

    popover->close();
    EXPECT_EQ(order, (QStringList{QStringLiteral("committed 76"), QStringLiteral("closed")}));
}

TEST_F(Popover, ResetAtTheDefaultReportsNothing)
{
    open(77);
    // The slider already stands at 77 and 77 is also the last committed percent, so neither a
    // change nor a commit is due.
    QTest::mouseClick(popover->btn_reset(), Qt::LeftButton);
    EXPECT_EQ(changed->count(), 0);
    EXPECT_EQ(committed->count(), 0);
}

TEST_F(Popover, ResetAfterACommittedChangeGoesBackTo77)
{
    open(77);
    ASSERT_TRUE(test::drag_slider_to(popover->slider(), 60));
    ASSERT_EQ(ints(*committed), QList<int>{60});
    // Drops the reports of the drag, so that the lists below hold only what Reset causes.
    changed->clear();
    committed->clear();

    // Reset does not wait for the popover to hide: 77 differs from the committed 60 and is
    // committed at the click. That makes 77 the last committed percent, so the later close adds
    // nothing.
    QTest::mouseClick(popover->btn_reset(), Qt::LeftButton);

    EXPECT_EQ(ints(*changed), QList<int>{77});
    EXPECT_EQ(ints(*committed), QList<int>{77});
    EXPECT_EQ(popover->val_lbl()->text(), QStringLiteral("77%"));
    popover->close();
    EXPECT_EQ(ints(*committed), QList<int>{77});
}

TEST_F(Popover, ResetOfAPopoverOpenedElsewhereCommits77)
{
    // Opened at 40: the slider moves, and 77 differs from what was last
    // committed (the opening percent).
    open(40);
    // The slider jumps from 40 to 77 in one step, which gives a single change report and none for
    // the values between.
    QTest::mouseClick(popover->btn_reset(), Qt::LeftButton);
    EXPECT_EQ(ints(*changed), QList<int>{77});
    EXPECT_EQ(ints(*committed), QList<int>{77});
}

// ------------------------------------------------------------ placement

struct PlaceRow
{
    const char *name;
    FencePopoverAnchor anchor;
    // Empty stands for a fence without a screen to stay inside.
    std::optional<QRect> screen;
    // The popover's top left corner in global coordinates.
    QPoint expected;
};

void PrintTo(const PlaceRow &row, std::ostream *os)
{
    *os << row.name;
}

// The popover's width is not part of the anchor. The rows expect the x from the fixed 218: a
// button edge at 700 gives 482.
FencePopoverAnchor anchor(QPoint button_top_right, int below_button_y, int fence_top, int height = 70)
{
    FencePopoverAnchor a;
    a.button_top_right = button_top_right;
    a.below_button_y = below_button_y;
    a.fence_top = fence_top;
    a.height = height;
    return a;
}

class PopoverPlacement : public ::testing::TestWithParam<PlaceRow>
{
};

TEST_P(PopoverPlacement, Position)
{
    EXPECT_EQ(ui::desktop::fence_popover_position(GetParam().anchor, GetParam().screen), GetParam().expected);
}

// Its right() is 1919, one less than its width, which matters in the row past the right edge.
const QRect kScreen(0, 0, 1920, 1040);

// The x is the button's right edge minus 218, kept 8 px inside the screen: 100 - 218 is -118 and
// becomes 8. The y is the fence's top minus 76, as long as that lies at least 58 px below the
// screen's top; otherwise the popover goes below the button. A fence top of 133 gives 57, one too
// few, so y is 169. With a panel of 32 px the limit is 90, and 140 - 76 = 64 misses it, so y is
// 176.
INSTANTIATE_TEST_SUITE_P(
    Rows, PopoverPlacement,
    ::testing::Values(
        // Right edge on the button's, bottom edge 6 px above the fence.
        PlaceRow{"above_the_fence", anchor({700, 410}, 436, 400), kScreen, QPoint(700 - 218, 400 - 70 - 6)},
        // Room above: top 134 leaves y = 58 exactly, which is enough.
        PlaceRow{"just_enough_room", anchor({700, 144}, 170, 134), kScreen, QPoint(482, 58)},
        PlaceRow{"one_pixel_short", anchor({700, 143}, 169, 133), kScreen, QPoint(482, 169)},
        PlaceRow{"near_the_left_edge", anchor({100, 410}, 436, 400), kScreen, QPoint(8, 324)},
        PlaceRow{"left_edge_of_a_second_screen", anchor({2000, 410}, 436, 400), QRect(1920, 0, 1280, 1024),
                 QPoint(1928, 324)},
        // right() is left + width - 1: 1919 - 218 - 8.
        PlaceRow{"past_the_right_edge", anchor({2100, 410}, 436, 400), kScreen, QPoint(1693, 324)},
        PlaceRow{"screen_top_below_a_panel", anchor({700, 150}, 176, 140), QRect(0, 32, 1920, 1008),
                 QPoint(482, 176)},
        // Without a screen only the left margin of 8 and nothing vertical.
        PlaceRow{"no_screen", anchor({100, 20}, 46, 10), std::nullopt, QPoint(8, 10 - 70 - 6)}),
    [](const ::testing::TestParamInfo<PlaceRow> &info) { return std::string(info.param.name); });

// ------------------------------------------------------------ the fence's side

class FencePopover : public test::LoneFenceStage
{
protected:
    // Tests also call this to choose a position before build(), when there is no fence yet; then
    // the primary screen answers. The expected positions are computed from it, so they hold on a
    // screen of any size or origin.
    QRect available() const
    {
        QScreen *screen = fence && fence->screen() ? fence->screen() : QGuiApplication::primaryScreen();
        return screen->availableGeometry();
    }

    // The header's actions are made visible first, so that the button is showing when it is
    // clicked. The result is null if the fence holds no popover, so callers check it before use.
    FenceOpacityPopover *click_opacity_button()
    {
        fence->set_header_actions_visible(true);
        QTest::mouseClick(fence->btn_opacity(), Qt::LeftButton);
        return fence->opacity_popover();
    }

    // Counts the paint events the fence gets from now on.
    int paints_after(const std::function<void()> &action)
    {
        // update() only schedules a paint, so events must run for a while after the action before
        // the count means anything. The filter comes off before the counter goes out of scope.
        int count = 0;
        PaintCounter counter(count);
        fence->installEventFilter(&counter);
        action();
        test::run_events_for(30);
        fence->removeEventFilter(&counter);
        return count;
    }

    struct PaintCounter : QObject
    {
        explicit PaintCounter(int &count)
            : m_count(count)
        {
        }
        // Returning false lets every event through, so the fence still paints as usual while it is
        // being counted.
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++m_count;
            return false;
        }
        // Refers to the caller's variable, which must outlive this object.
        int &m_count;
    };
};

TEST_F(FencePopover, TheButtonOpensAPopoverAtTheFencesPercentAndHoldsTheHeader)
{
    build();
    // A percent other than the default 77, so the popover can only show it by reading the fence.
    fence->set_opacity_pct(63);
    FenceOpacityPopover *popover = click_opacity_button();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->parentWidget(), fence.data());
    EXPECT_EQ(popover->initial_pct(), 63);
    EXPECT_TRUE(fence->header_popup_open());
    EXPECT_TRUE(fence->actions_container()->isVisible());
}

TEST_F(FencePopover, TheFenceRelaysWhatThePopoverReportsUnchanged)
{
    build();
    QSignalSpy changed(fence.data(), &DesktopFenceWidget::opacity_changed);
    QSignalSpy committed(fence.data(), &DesktopFenceWidget::opacity_committed);
    FenceOpacityPopover *popover = click_opacity_button();
    ASSERT_NE(popover, nullptr);
    // Attached after the popover opened but before the drag, so it records the same reports as the
    // fence's spy and the two lists can be compared whole.
    QSignalSpy own_changed(popover, &FenceOpacityPopover::opacity_changed);

    ASSERT_TRUE(test::drag_slider_to(popover->slider(), 50));

    EXPECT_EQ(ints(changed), ints(own_changed));
    EXPECT_EQ(ints(changed).constLast(), 50);
    EXPECT_EQ(ints(committed), QList<int>{50});
    // Without a canvas nothing applies the percent back to the fence.
    EXPECT_EQ(fence->get_opacity_pct(), 77);
}

TEST_F(FencePopover, ASecondOpenClosesTheFirstCommittingItsChangeAndKeepsTheHeaderHeld)
{
    build();
    QSignalSpy committed(fence.data(), &DesktopFenceWidget::opacity_committed);
    // A QPointer turns null when its object is deleted, which lets the test tell a closed popover
    // from a deleted one.
    const QPointer<FenceOpacityPopover> first = click_opacity_button();
    ASSERT_TRUE(first);
    QTest::keyClick(first->slider(), Qt::Key_Left);
    ASSERT_EQ(committed.count(), 0);

    // The first popover holds an uncommitted 76. Opening the second closes the first, and that
    // close commits it.
    QTest::mouseClick(fence->btn_opacity(), Qt::LeftButton);

    EXPECT_EQ(ints(committed), QList<int>{76});
    ASSERT_TRUE(first) << "deleted later, not at once";
    EXPECT_FALSE(first->isVisible());
    const QPointer<FenceOpacityPopover> second = fence->opacity_popover();
    ASSERT_TRUE(second);
    EXPECT_NE(second.data(), first.data());
    EXPECT_TRUE(second->isVisible());
    // The first popover's close must not release the header, because the second one now needs it
    // held.
    EXPECT_TRUE(fence->header_popup_open());
    test::flush_deferred_deletes();
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
}

TEST_F(FencePopover, AnEarlierPopoverAlreadyDestroyedIsPassedOver)
{
    build();
    // Deletes the popover directly, without a close by the fence. The fence must then report null
    // instead of a stale pointer, and the next click must open a new popover with no earlier one
    // to close.
    delete click_opacity_button();
    ASSERT_EQ(fence->opacity_popover(), nullptr);
    EXPECT_NE(click_opacity_button(), nullptr);
    EXPECT_TRUE(fence->header_popup_open());
}

struct CleanupRow
{
    const char *name;
    bool change;
    // What the fence itself should report: nothing, or 78 after one step right from 77.
    QList<int> committed;
};

void PrintTo(const CleanupRow &row, std::ostream *os)
{
    *os << row.name;
}

// FencePopover is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class FencePopoverCleanup : public FencePopover, public ::testing::WithParamInterface<CleanupRow>
{
};

TEST_P(FencePopoverCleanup, ClosesThePopoverReleasesTheHeaderAndStartsNoTimer)
{
    build();
    QSignalSpy committed(fence.data(), &DesktopFenceWidget::opacity_committed);
    const QPointer<FenceOpacityPopover> popover = click_opacity_button();
    ASSERT_TRUE(popover);
    if (GetParam().change)
        QTest::keyClick(popover->slider(), Qt::Key_Right);

    // The 78 reaches the fence's spy only if the popover closes while its reports are still
    // relayed. Cutting the connections first would lose the user's last change.
    fence->cleanup_signals();

    EXPECT_EQ(ints(committed), GetParam().committed);
    // The popover is hidden and the fence has let go of it, yet the object lives until the
    // deferred deletes run.
    ASSERT_TRUE(popover);
    EXPECT_FALSE(popover->isVisible());
    EXPECT_EQ(fence->opacity_popover(), nullptr);
    EXPECT_FALSE(fence->header_popup_open());
    // A normal close with the pointer outside starts this timer; a fence being cleaned up must
    // not.
    EXPECT_FALSE(fence->hover_hide_timer()->isActive());
    test::flush_deferred_deletes();
    EXPECT_FALSE(popover);
}

INSTANTIATE_TEST_SUITE_P(Rows, FencePopoverCleanup,
                         ::testing::Values(CleanupRow{"unchanged", false, {}}, CleanupRow{"changed", true, {78}}),
                         [](const ::testing::TestParamInfo<CleanupRow> &info) { return std::string(info.param.name); });

TEST_F(FencePopover, OpensAboveTheFenceRightAlignedWithTheButton)
{
    build(QPoint(300, 400));
    FenceOpacityPopover *popover = click_opacity_button();
    ASSERT_NE(popover, nullptr);
    const QPoint corner = fence->btn_opacity()->mapToGlobal(QPoint(fence->btn_opacity()->width(), 0));
    // With less room the popover would open below the button, and the checks that follow would
    // fail for a reason unrelated to the alignment.
    ASSERT_GE(fence->mapToGlobal(QPoint(0, 0)).y() - popover->height() - 6, available().top() + 58)
        << "the fence must leave room above it";
    // Uses x plus width, since QRect::right() would be one pixel less.
    EXPECT_EQ(popover->pos().x() + popover->width(), corner.x());
    EXPECT_EQ(popover->pos().y() + popover->sizeHint().height(), fence->mapToGlobal(QPoint(0, 0)).y() - 6);
}

TEST_F(FencePopover, NearTheScreenTopItOpens4PxBelowTheButton)
{
    // Placing the popover above needs its height plus 6 px plus the 58 px margin. A fence 20 px
    // below the top cannot offer that.
    build(QPoint(300, available().top() + 20));
    FenceOpacityPopover *popover = click_opacity_button();
    ASSERT_NE(popover, nullptr);
    const QPoint below = fence->btn_opacity()->mapToGlobal(QPoint(0, fence->btn_opacity()->height() + 4));
    EXPECT_EQ(popover->pos().y(), below.y());
}

TEST_F(FencePopover, NearTheLeftEdgeItStays8PxInside)
{
    build(QPoint(available().left(), 400));
    // The smallest width brings the button's right edge nearest to the screen's left edge, so that
    // the popover's 218 px no longer fit beside it.
    fence->resize(DesktopFenceWidget::MIN_W, fence->height());
    FenceOpacityPopover *popover = click_opacity_button();
    ASSERT_NE(popover, nullptr);
    ASSERT_LT(fence->btn_opacity()->mapToGlobal(QPoint(fence->btn_opacity()->width(), 0)).x() - 218,
              available().left() + 8)
        << "the button must be close enough to the edge to need the clamp";
    EXPECT_EQ(popover->pos().x(), available().left() + 8);
}

TEST_F(FencePopover, SetOpacityPctClampsAndRepaintsOnlyOnAChange)
{
    build();
    // 150 is stored as 95, a change from 77, so the fence repaints. The next two calls also come
    // down to 95: the comparison is made on the clamped percent, not on the argument.
    EXPECT_GT(paints_after([&] { fence->set_opacity_pct(150); }), 0);
    EXPECT_EQ(fence->get_opacity_pct(), 95);
    EXPECT_EQ(paints_after([&] { fence->set_opacity_pct(95); }), 0);
    EXPECT_EQ(paints_after([&] { fence->set_opacity_pct(1000); }), 0) << "clamps to the same 95";
    fence->set_opacity_pct(-3);
    EXPECT_EQ(fence->get_opacity_pct(), 20);
}

TEST_F(FencePopover, TheFenceStartsFromTheStoredSetting)
{
    // Stored before build(), as the fence takes its percent when it is created. The text follows
    // the same rules as the table above: blanks trimmed, and 81.5 rounded to the even 82.
    db->set_setting(QStringLiteral("fence_opacity"), QStringLiteral(" 81.5 "));
    build();
    EXPECT_EQ(fence->get_opacity_pct(), 82);
    EXPECT_EQ(click_opacity_button()->val_lbl()->text(), QStringLiteral("82%"));
}

// ------------------------------------------------------------ the header while it is open

TEST_F(FencePopover, LeavingWhileThePopoverShowsStartsNoHideTimer)
{
    build();
    ASSERT_NE(click_opacity_button(), nullptr);
    // Sent by hand, so the result does not depend on where the real pointer is.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(fence.data(), &leave);
    EXPECT_FALSE(fence->hover_hide_timer()->isActive());
    // Longer than the 120 ms hide delay, so a timer started by mistake would have hidden the
    // actions by now.
    test::run_events_for(200);
    EXPECT_TRUE(fence->actions_container()->isVisible());
}

TEST_F(FencePopover, ClosingWithThePointerOutsideHidesTheActions120MsLater)
{
    build();
    FenceOpacityPopover *popover = click_opacity_button();
    ASSERT_NE(popover, nullptr);
    // underMouse() reads this attribute, so setting it decides whether the pointer counts as over
    // the fence, wherever it really is.
    fence->setAttribute(Qt::WA_UnderMouse, false);

    popover->close();

    EXPECT_FALSE(fence->header_popup_open());
    ASSERT_TRUE(fence->hover_hide_timer()->isActive());
    EXPECT_EQ(fence->hover_hide_timer()->interval(), 120);
    // Closing only starts the timer. The actions stay up until it fires, which gives the pointer
    // time to come back.
    EXPECT_TRUE(fence->actions_container()->isVisible());
    EXPECT_TRUE(test::run_events_until([&] { return !fence->actions_container()->isVisible(); }));
}

TEST_F(FencePopover, ClosingWithThePointerOverTheFenceKeepsTheActions)
{
    build();
    FenceOpacityPopover *popover = click_opacity_button();
    ASSERT_NE(popover, nullptr);
    // With the pointer over the fence, closing ends the hold on the header but starts no timer.
    // The actions then go only after a later leave.
    fence->setAttribute(Qt::WA_UnderMouse, true);

    popover->close();

    EXPECT_FALSE(fence->header_popup_open());
    EXPECT_FALSE(fence->hover_hide_timer()->isActive());
    test::run_events_for(200);
    EXPECT_TRUE(fence->actions_container()->isVisible());
}

// ------------------------------------------------------------ with the canvas

class PopoverOnCanvas : public test::FenceCanvasStage
{
protected:
    DesktopFenceWidget *fence(const QString &name, const QPoint &at) { return canvas_fence(name, at); }

    QString stored() const
    {
        // The fallback "unset" tells a setting that was never written from a stored one. If the
        // read gives no value at all, the result is an empty string.
        return m_db->get_setting(QStringLiteral("fence_opacity"), QStringLiteral("unset")).value_or(QString());
    }
};

TEST_F(PopoverOnCanvas, EveryFenceFollowsTheDragAndTheReleaseIsStored)
{
    const QPointer<DesktopFenceWidget> left = fence(QStringLiteral("Left"), QPoint(100, 300));
    const QPointer<DesktopFenceWidget> right = fence(QStringLiteral("Right"), QPoint(700, 300));
    ASSERT_TRUE(left && right);
    left->set_header_actions_visible(true);
    QTest::mouseClick(left->btn_opacity(), Qt::LeftButton);
    FenceOpacityPopover *popover = left->opacity_popover();
    ASSERT_NE(popover, nullptr);

    // Pressed and moved: both fences show each value, nothing is stored.
    QSlider *slider = popover->slider();
    // The drag is done by hand because the test has to look at both fences between the press and
    // the release.
    QPoint at = test::slider_handle_centre(slider);
    QTest::mousePress(slider, Qt::LeftButton, {}, at);
    // Moves one pixel at a time and stops at 60. The check on x ends the loop if the slider never
    // gets there, and the assertion after it then fails instead of the test hanging.
    while (slider->value() > 60 && at.x() > 0) {
        at.rx() -= 1;
        // A move event names no button of its own; the left button being held goes into the button
        // state.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(slider->mapToGlobal(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
    }
    ASSERT_EQ(slider->value(), 60);
    // Only the left fence's popover is dragged. The right fence can follow because the canvas
    // passes each live value on to it.
    EXPECT_EQ(left->get_opacity_pct(), 60);
    EXPECT_EQ(right->get_opacity_pct(), 60);
    EXPECT_EQ(stored(), QStringLiteral("unset"));

    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    EXPECT_EQ(stored(), QStringLiteral("60"));

    // A popover opened later starts from the percent every fence now has.
    right->set_header_actions_visible(true);
    QTest::mouseClick(right->btn_opacity(), Qt::LeftButton);
    ASSERT_NE(right->opacity_popover(), nullptr);
    EXPECT_EQ(right->opacity_popover()->initial_pct(), 60);
}

TEST_F(PopoverOnCanvas, AReloadWithThePopoverOpenStoresItsPendingChange)
{
    const QPointer<DesktopFenceWidget> only = fence(QStringLiteral("Only"), QPoint(100, 300));
    ASSERT_TRUE(only);
    only->set_header_actions_visible(true);
    QTest::mouseClick(only->btn_opacity(), Qt::LeftButton);
    ASSERT_NE(only->opacity_popover(), nullptr);
    // Leaves 76 shown but not committed, since a key press has no release to commit it.
    QTest::keyClick(only->opacity_popover()->slider(), Qt::Key_Left);

    // The reload replaces the fence while its popover still holds the pending 76. Closing that
    // popover has to commit the value, and the replacement fence must start at 76 and not fall
    // back to 77.
    m_canvas->load_workspace_icons();

    EXPECT_EQ(stored(), QStringLiteral("76"));
    EXPECT_TRUE(test::run_events_until([&] { return !only; })) << "the old fence is deleted later";
    ASSERT_EQ(m_canvas->_fence_widgets().size(), 1);
    EXPECT_EQ(m_canvas->_fence_widgets().constFirst()->get_opacity_pct(), 76);
}

// ------------------------------------------------------------ pictures

class PopoverShots : public FencePopover, public ::testing::WithParamInterface<const char *>
{
protected:
    // The active theme outlives the fixture, so it is reset here, after the base has taken its own
    // things down. An override must call the base itself, or that cleanup is skipped.
    void TearDown() override
    {
        FencePopover::TearDown();
        ui::styles::set_active_theme(std::nullopt);
    }
};

// The popover over its fence on a picture-like backdrop; the popover's
// own pixels are checked against its card.
TEST_P(PopoverShots, PopoverOverAFence)
{
    // Set before build(), so that the fence and the popover are both created under the theme.
    ui::styles::set_active_theme(QString::fromLatin1(GetParam()));
    build(QPoint(200, 300), {file(QStringLiteral("Budget.ods")), file(QStringLiteral("Notes.txt"))});
    fence->set_header_actions_visible(true);
    FenceOpacityPopover *popover = click_opacity_button();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(test::drag_slider_to(popover->slider(), 64));
    popover->btn_reset()->setFocus();

    // The grab keeps the alpha channel, which is what makes the unpainted corner measurable.
    const QImage card = popover->grab().toImage();
    EXPECT_EQ(card.width(), 218);
    EXPECT_LT(card.pixelColor(0, 0).alpha(), 40) << "rounded corner left unpainted";
    // Halfway down, 6 px in from the left, the pixel is clear of the 10 px corner rounding and
    // shows the card's own fill. The limits ask for a nearly opaque, dark colour and not an exact
    // one, so both themes can pass.
    const QColor inside = card.pixelColor(6, card.height() / 2);
    EXPECT_GE(inside.alpha(), 200);
    EXPECT_LE(inside.red(), 40);
    EXPECT_LE(inside.blue(), 70);

    const QPoint origin = fence->mapToGlobal(QPoint(0, 0));
    // Covers fence and popover in global coordinates with 16 px of backdrop on each side.
    // Subtracting its top left corner later turns global positions into positions in the picture.
    const QRect both = QRect(origin, fence->size()).united(popover->geometry()).adjusted(-16, -16, 16, 16);
    // A new QImage holds undefined pixels until the backdrop fills it completely.
    QImage shot(both.size(), QImage::Format_ARGB32_Premultiplied);
    {
        // The block ends the painter before the picture is saved.
        QPainter painter(&shot);
        QLinearGradient backdrop(0, 0, shot.width(), shot.height());
        backdrop.setColorAt(0.0, QColor(0x1E, 0x3A, 0x5F));
        backdrop.setColorAt(1.0, QColor(0xE8, 0xC3, 0x9E));
        painter.fillRect(shot.rect(), backdrop);
        painter.drawImage(origin - both.topLeft(), fence->grab().toImage());
        painter.drawImage(popover->pos() - both.topLeft(), card);
    }
    test::save_shot(shot, QStringLiteral("fence_popover_%1").arg(QString::fromLatin1(GetParam())));
    popover->close();
}

// Each string is both the theme's key and the last part of the test's name, so it may use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Themes, PopoverShots, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
