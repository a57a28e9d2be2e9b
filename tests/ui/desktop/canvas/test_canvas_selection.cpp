// Selecting icons on a real canvas with the mouse: the rubber band's start,
// its rectangle and its two rules, presses that children pass on, and the
// auto-hiding dock that the canvas's presses and moves put away and bring
// back.

#include "support/prompts/silent_prompts.h"
#include "ui/desktop/canvas/canvas_stage.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/shared/dock_collapsed_tab.h"
#include "ui/desktop/dock/shared/dock_geometry.h"
#include "ui/prompts.h"
#include "ui/styles/palette.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRubberBand>

#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

// Switches auto-hide the way the dock's menu does; the box that tells the
// user about the change is answered at once.
void set_auto_hide(ui::KestruneDock &bar, bool on)
{
    test::SilentPrompts answers;
    const ui::ScopedPrompts scope(answers);
    if (bar.is_auto_hide_enabled() != on)
        bar._toggle_autohide();
}


using test::CanvasStage;

class Selection : public CanvasStage
{
protected:
    // Icons "A" to "D" in a row with gaps: (300, 300), (500, 300),
    // (700, 300), (900, 300).
    void four_icons()
    {
        int x = 300;
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")})
            add_file(name, {std::exchange(x, x + 200), 300});
        canvas();
    }

    void press(const QPoint &at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(&canvas(), button, modifiers, at);
    }
    void release(const QPoint &at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(&canvas(), button, {}, at);
    }
    // A move with the buttons and modifiers given, as the window system
    // reports it (the canvas tracks the mouse, so also with no button).
    void move(const QPoint &to, Qt::MouseButtons buttons = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(to), QPointF(canvas().mapToGlobal(to)), Qt::NoButton, buttons,
                          modifiers);
        QApplication::sendEvent(&canvas(), &event);
    }

    QStringList selected()
    {
        QStringList names;
        for (const Icon *icon : canvas().get_selected_icons())
            names << icon->item().name;
        return names;
    }

    void select(const QStringList &names)
    {
        for (const QString &name : names)
            icon_of(name)->set_selected(true);
    }

    QRubberBand *band() { return canvas()._rubber_band(); }
};

// ---------------------------------------------------------------------------

struct ThresholdRow
{
    const char *name;
    QPoint delta;
    bool band;
};

void PrintTo(const ThresholdRow &row, std::ostream *os)
{
    *os << row.name;
}

class BandThreshold : public Selection, public ::testing::WithParamInterface<ThresholdRow>
{
};

TEST_P(BandThreshold, StartsAtAManhattanLengthOfFour)
{
    canvas();
    const QPoint origin(1000, 700);
    press(origin);
    move(origin + GetParam().delta);
    EXPECT_EQ(band()->isVisible(), GetParam().band);
    if (GetParam().band) {
        // Both the press point and the pointer lie on the band.
        const QPoint delta = GetParam().delta;
        EXPECT_EQ(band()->geometry().size(), QSize(std::abs(delta.x()) + 1, std::abs(delta.y()) + 1));
        EXPECT_TRUE(band()->geometry().contains(origin));
        EXPECT_TRUE(band()->geometry().contains(origin + delta));
    }
    release(origin + GetParam().delta);
    EXPECT_FALSE(band()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Rows, BandThreshold,
                         ::testing::Values(ThresholdRow{"two_and_two", {2, 2}, true},
                                           ThresholdRow{"three_across", {3, 0}, false},
                                           ThresholdRow{"four_down", {0, 4}, true},
                                           ThresholdRow{"two_and_two_up_left", {-2, -2}, true},
                                           ThresholdRow{"one_and_two_mixed", {1, -2}, false},
                                           ThresholdRow{"far", {150, 90}, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Selection, ABandSelectsTheSameIconsWhicheverWayItIsDrawn)
{
    four_icons();
    // From the middle of A's row above to below B's, and every mirror.
    const QPoint a(350, 250);
    const QPoint b(560, 450);
    const QList<std::pair<QPoint, QPoint>> ways{
        {a, b}, {b, a}, {QPoint(a.x(), b.y()), QPoint(b.x(), a.y())}, {QPoint(b.x(), a.y()), QPoint(a.x(), b.y())}};
    for (const auto &[from, to] : ways) {
        canvas().icon_services().deselect_all_icons();
        press(from);
        move(to);
        EXPECT_EQ(band()->geometry(), QRect(a, b)) << from.x() << "," << from.y();
        release(to);
        EXPECT_EQ(selected(), (QStringList{"A", "B"})) << from.x() << "," << from.y();
    }
}

struct EdgeRow
{
    const char *name;
    QPoint from;
    QPoint to;
    bool selects;
};

void PrintTo(const EdgeRow &row, std::ostream *os)
{
    *os << row.name;
}

class BandEdge : public Selection, public ::testing::WithParamInterface<EdgeRow>
{
};

// The icon "A" covers x 300..401, y 300..407.
TEST_P(BandEdge, OnePixelInCommonIsEnough)
{
    four_icons();
    press(GetParam().from);
    move(GetParam().to);
    EXPECT_EQ(icon_of(QStringLiteral("A"))->_is_selected(), GetParam().selects);
}

INSTANTIATE_TEST_SUITE_P(Rows, BandEdge,
                         ::testing::Values(EdgeRow{"to_the_top_left_corner", {200, 200}, {300, 300}, true},
                                           EdgeRow{"one_pixel_short_across", {200, 200}, {299, 300}, false},
                                           EdgeRow{"one_pixel_short_down", {200, 200}, {300, 299}, false},
                                           // Drawn backwards: the pointer's own pixel still counts.
                                           EdgeRow{"back_to_the_bottom_right_corner", {450, 450}, {401, 407}, true},
                                           EdgeRow{"back_to_one_pixel_past_it", {450, 450}, {402, 407}, false},
                                           EdgeRow{"back_to_one_pixel_below_it", {450, 450}, {401, 408}, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

struct RuleRow
{
    const char *name;
    Qt::KeyboardModifiers at_press;
    Qt::KeyboardModifiers over_b;    // the move that covers B
    Qt::KeyboardModifiers leaving_b; // the move that leaves B again
    QStringList expected;
};

void PrintTo(const RuleRow &row, std::ostream *os)
{
    *os << row.name;
}

class BandRule : public Selection, public ::testing::WithParamInterface<RuleRow>
{
};

// "D" is selected before the press; the band goes over B and back.
TEST_P(BandRule, ControlOrShiftKeepsWhatTheBandLeaves)
{
    const RuleRow &row = GetParam();
    four_icons();
    select({QStringLiteral("D")});
    const QPoint origin(450, 250);
    press(origin, Qt::LeftButton, row.at_press);
    move({560, 450}, Qt::LeftButton, row.over_b);
    ASSERT_TRUE(icon_of(QStringLiteral("B"))->_is_selected());
    move({460, 450}, Qt::LeftButton, row.leaving_b);
    release({460, 450});
    EXPECT_EQ(selected(), row.expected);
}

const Qt::KeyboardModifiers kNone{};

INSTANTIATE_TEST_SUITE_P(
    Rows, BandRule,
    ::testing::Values(RuleRow{"plain", kNone, kNone, kNone, {}},
                      RuleRow{"control_throughout", Qt::ControlModifier, Qt::ControlModifier, Qt::ControlModifier, {"B", "D"}},
                      RuleRow{"shift_throughout", Qt::ShiftModifier, Qt::ShiftModifier, Qt::ShiftModifier, {"B", "D"}},
                      // The rule is read on every move.
                      RuleRow{"control_pressed_after_the_start", kNone, kNone, Qt::ControlModifier, {"B"}},
                      RuleRow{"control_let_go_during_the_band", Qt::ControlModifier, Qt::ControlModifier, kNone, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

struct PressRow
{
    const char *name;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    bool keeps_selection;
    bool starts_band;
};

void PrintTo(const PressRow &row, std::ostream *os)
{
    *os << row.name;
}

class EmptyCanvasPress : public Selection, public ::testing::WithParamInterface<PressRow>
{
};

TEST_P(EmptyCanvasPress, OnlyAPlainLeftPressClearsAndOnlyTheLeftButtonBands)
{
    const PressRow &row = GetParam();
    four_icons();
    select({QStringLiteral("A"), QStringLiteral("C")});
    press({1200, 800}, row.button, row.modifiers);
    EXPECT_EQ(selected(), (row.keeps_selection ? QStringList{"A", "C"} : QStringList{}));
    EXPECT_FALSE(band()->isVisible()) << "a press alone shows no band";
    move({1300, 900}, row.button, row.modifiers);
    EXPECT_EQ(band()->isVisible(), row.starts_band);
    release({1300, 900}, row.button);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EmptyCanvasPress,
    ::testing::Values(PressRow{"left", Qt::LeftButton, {}, false, true},
                      PressRow{"left_with_shift", Qt::LeftButton, Qt::ShiftModifier, true, true},
                      PressRow{"left_with_control", Qt::LeftButton, Qt::ControlModifier, true, true},
                      PressRow{"right", Qt::RightButton, {}, true, false},
                      PressRow{"middle", Qt::MiddleButton, {}, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Selection, AMoveWithoutTheLeftButtonLeavesAPressAsItIs)
{
    canvas();
    press({1000, 700});
    move({1100, 800}, Qt::NoButton);
    EXPECT_FALSE(band()->isVisible());
    // The press still stands: the next move with the button held bands.
    move({1100, 800});
    EXPECT_TRUE(band()->isVisible());
}

TEST_F(Selection, AReleaseOfAnyButtonEndsTheBandAndKeepsItsSelection)
{
    four_icons();
    press({250, 250});
    move({450, 450});
    ASSERT_TRUE(band()->isVisible());
    QTest::mouseRelease(&canvas(), Qt::RightButton, {}, {450, 450});
    EXPECT_FALSE(band()->isVisible());
    EXPECT_EQ(band()->geometry(), QRect(0, 0, 0, 0));
    EXPECT_EQ(selected(), QStringList{"A"});
    // Idle now: the left button still held moves nothing.
    move({960, 450});
    EXPECT_FALSE(band()->isVisible());
    EXPECT_EQ(selected(), QStringList{"A"});
    release({960, 450});
}

TEST_F(Selection, ABandEndedWhileTheCanvasIsHiddenDoesNotComeBackWithIt)
{
    canvas();
    press({1000, 700});
    move({1100, 800});
    ASSERT_TRUE(band()->isVisible());
    canvas().hide(); // the native desktop is shown meanwhile
    canvas()._cancel_rubber_band();
    canvas().show();
    EXPECT_FALSE(band()->isVisible());
    EXPECT_EQ(band()->geometry(), QRect(0, 0, 0, 0));
}

TEST_F(Selection, APressAnIconPassesOnEndsTheBandButKeepsTheSelection)
{
    four_icons();
    select({QStringLiteral("A")});
    press({250, 600}, Qt::LeftButton, Qt::ControlModifier);
    move({260, 620}, Qt::LeftButton, Qt::ControlModifier);
    ASSERT_TRUE(band()->isVisible());

    // An icon leaves a right press to its parent.
    Icon *c = icon_of(QStringLiteral("C"));
    QTest::mousePress(c, Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_FALSE(band()->isVisible());
    EXPECT_EQ(selected(), QStringList{"A"});
    QTest::mouseRelease(c, Qt::RightButton, {}, QPoint(50, 50));
}

TEST_F(Selection, SelectAllTakesHiddenIconsAndDeselectAllSparesTheOneNamed)
{
    four_icons();
    icon_of(QStringLiteral("D"))->hide();
    canvas().icon_services().select_all_icons();
    EXPECT_EQ(selected(), (QStringList{"A", "B", "C", "D"}));

    canvas().icon_services().deselect_all_icons(icon_of(QStringLiteral("B")));
    EXPECT_EQ(selected(), QStringList{"B"});

    canvas().icon_services().select_all_icons();
    canvas().load_workspace_icons();
    EXPECT_TRUE(selected().isEmpty()) << "new icons after a reload";
}

// ---------------------------------------------------------------------------
// The auto-hiding dock.

class DockByCanvas : public Selection
{
protected:
    ui::KestruneDock &dock()
    {
        if (!m_canvas) {
            m_db->set_setting(QStringLiteral("dock_autohide"), QStringLiteral("true"));
            canvas();
            // The canvas taking the activation may fold the dock (another
            // window of the program became active); the tests start from the
            // bar, with no activation still on its way.
            QCoreApplication::processEvents();
            canvas().dock()->expand_dock();
        }
        return *canvas().dock();
    }
};

struct CollapseRow
{
    const char *name;
    bool auto_hide;
    bool inside_dock;
    Qt::MouseButton button;
    bool on_icon;
    bool collapses;
};

void PrintTo(const CollapseRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockCollapse : public DockByCanvas, public ::testing::WithParamInterface<CollapseRow>
{
};

TEST_P(DockCollapse, APressOnTheCanvasOutsideTheDockPutsItAway)
{
    const CollapseRow &row = GetParam();
    add_file(QStringLiteral("A"), {300, 300});
    ui::KestruneDock &bar = dock();
    if (!row.auto_hide)
        set_auto_hide(bar, false);
    ASSERT_EQ(bar.is_auto_hide_enabled(), row.auto_hide);
    ASSERT_FALSE(bar.is_collapsed());
    select({QStringLiteral("A")});

    if (row.on_icon) {
        QTest::mousePress(icon_of(QStringLiteral("A")), row.button, {}, QPoint(50, 50));
        QTest::mouseRelease(icon_of(QStringLiteral("A")), row.button, {}, QPoint(50, 50));
    } else {
        // The canvas starts at the screen's corner, so the dock's window
        // rectangle is in canvas coordinates too.
        const QPoint at = row.inside_dock ? bar.geometry().center() : QPoint(1200, 800);
        press(at, row.button);
        release(at, row.button);
    }

    // Collapsed, the dock stays on screen as its tab: the window itself
    // shrinks to the tab's height at the top of the usable area.
    EXPECT_EQ(bar.is_collapsed(), row.collapses);
    EXPECT_TRUE(bar.isVisible());
    ASSERT_NE(bar.collapsed_tab(), nullptr);
    EXPECT_EQ(bar.collapsed_tab()->isVisible(), row.collapses);
    if (row.collapses) {
        EXPECT_EQ(bar.height(), ui::dock_geometry::COLLAPSED_HEIGHT);
        EXPECT_EQ(bar.collapsed_tab()->height(), ui::dock_geometry::COLLAPSED_HEIGHT);
        EXPECT_EQ(bar.collapsed_tab()->y(), 0);
        EXPECT_EQ(bar.y(), 0) << "the stage's usable area starts at the top";
    }
    if (row.button == Qt::RightButton || row.on_icon) {
        EXPECT_EQ(selected(), QStringList{"A"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DockCollapse,
    ::testing::Values(CollapseRow{"left_press_outside", true, false, Qt::LeftButton, false, true},
                      CollapseRow{"right_press_outside_keeps_the_selection", true, false, Qt::RightButton, false, true},
                      CollapseRow{"press_inside_the_docks_rectangle", true, true, Qt::LeftButton, false, false},
                      CollapseRow{"auto_hide_off", false, false, Qt::LeftButton, false, false},
                      // The icon keeps the press, but the dock sees it go
                      // by: a press anywhere outside the dock puts it away.
                      CollapseRow{"a_press_on_an_icon", true, false, Qt::RightButton, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DockByCanvas, ThePointerAtTheTopSixteenPixelsBringsTheDockBack)
{
    ui::KestruneDock &bar = dock();
    bar.collapse_dock();
    ASSERT_TRUE(bar.is_collapsed());

    move({900, 17}, Qt::NoButton);
    EXPECT_TRUE(bar.is_collapsed());
    move({900, 16}, Qt::NoButton);
    EXPECT_FALSE(bar.is_collapsed());
    EXPECT_TRUE(bar.isVisible());
    EXPECT_FALSE(bar.collapsed_tab()->isVisible());

    // Also during a band, and without auto-hide never.
    bar.collapse_dock();
    press({900, 400});
    move({900, 0});
    EXPECT_FALSE(bar.is_collapsed());
    release({900, 0});
    bar.collapse_dock();
    set_auto_hide(bar, false);
    EXPECT_FALSE(bar.is_collapsed()) << "turning auto-hide off brings the bar back";
    bar.collapse_dock();
    EXPECT_FALSE(bar.is_collapsed());
    EXPECT_EQ(m_db->get_setting(QStringLiteral("dock_autohide")), QStringLiteral("false"));
}

struct AutoHideSettingRow
{
    const char *name;
    std::optional<QString> stored;
    bool enabled;
};

void PrintTo(const AutoHideSettingRow &row, std::ostream *os)
{
    *os << row.name;
}

class AutoHideSetting : public Selection, public ::testing::WithParamInterface<AutoHideSettingRow>
{
};

TEST_P(AutoHideSetting, OnlyTheExactTextTrueTurnsItOn)
{
    if (GetParam().stored)
        m_db->set_setting(QStringLiteral("dock_autohide"), *GetParam().stored);
    ui::KestruneDock &bar = *canvas().dock();
    EXPECT_EQ(bar.is_auto_hide_enabled(), GetParam().enabled);
    bar.collapse_dock();
    EXPECT_EQ(bar.is_collapsed(), GetParam().enabled) << "only an auto-hiding dock collapses";
}

INSTANTIATE_TEST_SUITE_P(Rows, AutoHideSetting,
                         ::testing::Values(AutoHideSettingRow{"unset", std::nullopt, false},
                                           AutoHideSettingRow{"true", QStringLiteral("true"), true},
                                           AutoHideSettingRow{"capitalised", QStringLiteral("True"), false},
                                           AutoHideSettingRow{"one", QStringLiteral("1"), false},
                                           AutoHideSettingRow{"false", QStringLiteral("false"), false}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The band's look: a 1 px #3B82F6 rim over a 22 % blue fill.

struct LookRow
{
    const char *name;
    const char *theme;
};

void PrintTo(const LookRow &row, std::ostream *os)
{
    *os << row.name;
}

class BandLook : public Selection, public ::testing::WithParamInterface<LookRow>
{
protected:
    void TearDown() override
    {
        ui::styles::set_active_theme(std::nullopt);
        Selection::TearDown();
    }
};

// With KESTRUNE_SHOT_DIR set, the canvas with its band is saved there for a
// person to look at.
TEST_P(BandLook, IsABlueRimOverATranslucentBlueFill)
{
    ui::styles::set_active_theme(QString::fromLatin1(GetParam().theme));
    // A pixel of a grab of the area from (200, 200), in canvas coordinates.
    const auto at = [](const QImage &image, int x, int y) {
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(int((x - 200) * ratio), int((y - 200) * ratio));
    };
    four_icons();
    const qint64 folder = *m_engine->create_virtual_folder(m_workspace, QStringLiteral("Projects")).id;
    add_fence(QRect(650, 420, 360, 270), folder, QStringLiteral("Projects"));
    canvas()._restack_canvas_layers();
    canvas().show_toast(QStringLiteral("Moved to Virtual Folder"), QStringLiteral("Moved 1 item(s) into '<b>x</b>'."));
    const QImage before = canvas().grab(QRect(200, 200, 700, 400)).toImage();
    press({250, 250});
    move({760, 520});
    ASSERT_TRUE(band()->isVisible());
    const QImage after = canvas().grab(QRect(200, 200, 700, 400)).toImage();
    const QImage whole = canvas().grab().toImage();
    release({760, 520});
    // The band lies over the fence: its right rim crosses the fence.
    ASSERT_TRUE(QRect(650, 420, 360, 270).contains(760, 500));
    EXPECT_EQ(at(after, 760, 500).name(), QStringLiteral("#3b82f6"));

    // The rim on the band's left edge, away from any icon.
    EXPECT_EQ(at(after, 250, 480).name(), QStringLiteral("#3b82f6"));
    EXPECT_EQ(at(after, 760, 480).name(), QStringLiteral("#3b82f6")) << "the pointer's column is the right rim";
    // Inside, on bare wallpaper: 22 % of the blue over what was there.
    const QColor under = at(before, 460, 480);
    const QColor inside = at(after, 460, 480);
    const auto blend = [](int below, int blue) { return below + (blue - below) * 0.22; };
    EXPECT_NEAR(inside.red(), blend(under.red(), 59), 3);
    EXPECT_NEAR(inside.green(), blend(under.green(), 130), 3);
    EXPECT_NEAR(inside.blue(), blend(under.blue(), 246), 3);

    const QString shots = qEnvironmentVariable("KESTRUNE_SHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        whole.save(QDir(shots).filePath(QStringLiteral("canvas_band_%1.png").arg(GetParam().name)));
        ui::KestruneDock &bar = *canvas().dock();
        set_auto_hide(bar, true);
        bar.collapse_dock();
        ASSERT_NE(bar.collapsed_tab(), nullptr);
        bar.collapsed_tab()->grab().save(
            QDir(shots).filePath(QStringLiteral("dock_tab_%1.png").arg(GetParam().name)));
        set_auto_hide(bar, false);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, BandLook,
                         ::testing::Values(LookRow{"glass", "liquid_glass"}, LookRow{"mica_dark", "mica_dark"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrune
