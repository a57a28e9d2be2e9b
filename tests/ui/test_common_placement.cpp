#include "ui/common.h"

#include "platform/native/win32/win32_window.h"
#include "platform/native/win32/win32_window_standin.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <memory>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using kestrune::ui::_safe_window_geometry;

namespace {

struct PlacementRow
{
    const char *name;
    QSize current;
    QRect available;
    // Distance in pixels from the top of the available area, not from the top of the screen.
    int margin;
    QRect expected;
};

TEST(WindowPlacement, GeometryFollowsTheMarginsAndLimits)
{
    const QRect area(0, 25, 1440, 850);
    // In the first row x is (1440 - 800) / 2 = 320. Centring gives y = 25 + (850 - 600) / 2 = 150,
    // which lies above 25 + 140 = 165, so 165 is used. With a margin of 60 the limit is 85 and the
    // centred 150 stands. Halves are rounded down: the window of 101 pixels gets x = 669 from 1339
    // / 2.
    const std::vector<PlacementRow> rows = {
        {"fits below the margin", {800, 600}, area, 140, {320, 165, 800, 600}},
        {"small margin, centred", {800, 600}, area, 60, {320, 150, 800, 600}},
        {"too tall for the margin", {900, 700}, area, 140, {270, 100, 900, 700}},
        {"larger than the screen", {1600, 1000}, area, 140, {10, 91, 1420, 740}},
        {"never sized", {50, 50}, area, 140, {420, 225, 600, 450}},
        {"exactly 100 counts as unset", {100, 100}, area, 140, {420, 225, 600, 450}},
        {"101 keeps its size", {101, 101}, area, 140, {669, 399, 101, 101}},
        {"area with an offset left edge", {800, 600}, QRect(200, 0, 1440, 900), 140, {520, 150, 800, 600}},
        {"tiny screen keeps the lower limits", {900, 900}, QRect(0, 0, 300, 300), 140, {10, 66, 360, 320}},
        {"no screen: assumed full HD", {800, 600}, QRect(0, 0, 1920, 1080), 140, {560, 240, 800, 600}},
    };
    for (const PlacementRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(_safe_window_geometry(row.current, row.available, row.margin), row.expected);
    }
}

TEST(WindowPlacement, TopStaysBelowTheMarginOfAnAreaThatStartsLower)
{
    const QRect area(0, 40, 1440, 900);
    // The heights cover both cases: 600 centres at 40 + 150 = 190, already below the limit of 180,
    // while 700 would centre at 140 and has to be moved down.
    for (int height : {200, 400, 600, 700}) {
        const QRect placed = _safe_window_geometry({800, height}, area, 140);
        EXPECT_GE(placed.y(), 40 + 140) << height;
    }
}

// Read anew on each call, because the area depends on the machine that runs the tests.
QRect primary_area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

TEST(WindowPlacement, OversizedFixedDialogHasItsLimitsLowered)
{
    QWidget dialog;
    // A fixed size sets the minimum and the maximum alike, and Qt keeps a widget within them. The
    // window can only shrink to the screen if both limits are lowered as well.
    dialog.setFixedSize(4000, 3000);
    kestrune::ui::center_window_safely(&dialog);
    const QRect expected = _safe_window_geometry({4000, 3000}, primary_area());
    EXPECT_EQ(dialog.geometry(), expected);
    EXPECT_EQ(dialog.minimumSize(), expected.size());
    EXPECT_EQ(dialog.maximumSize(), expected.size());
}

TEST(WindowPlacement, FittingFixedDialogKeepsItsLimits)
{
    QWidget dialog;
    dialog.setFixedSize(300, 200);
    // The small margin is passed to both the call and the expected geometry; the two must stay
    // equal for the comparison to hold.
    kestrune::ui::center_window_safely(&dialog, nullptr, 10);
    EXPECT_EQ(dialog.minimumSize(), QSize(300, 200));
    EXPECT_EQ(dialog.maximumSize(), QSize(300, 200));
    EXPECT_EQ(dialog.geometry(), _safe_window_geometry({300, 200}, primary_area(), 10));
}

TEST(WindowPlacement, ParentElsewhereStillOpensOnThePrimaryScreen)
{
    QWidget parent;
    // Places the parent far from the origin, so a dialog centred on it would leave the primary
    // area on ordinary screens.
    parent.setGeometry(5000, 4000, 400, 300);
    QWidget dialog;
    dialog.resize(400, 300);
    kestrune::ui::center_window_safely(&dialog, &parent);
    EXPECT_TRUE(primary_area().contains(dialog.geometry()));
}

TEST(DarkTitleBar, AsksForBothAttributesOnTheWindowHandle)
{
    using kestrune::platform::native::StandInWin32WindowApi;
    const auto standin = std::make_shared<StandInWin32WindowApi>();
    kestrune::platform::native::set_win32_window_api(standin);

    QWidget window;
    kestrune::ui::set_dark_title_bar(&window);
    // winId() creates the native window if there is none, so it is read after the call under test
    // and only supplies the handle to compare with.
    const auto hwnd = static_cast<quintptr>(window.winId());
    // The list is compared as a whole, so the order of the two attributes and the absence of
    // further calls are checked too.
    const QList<StandInWin32WindowApi::AttributeCall> expected = {{hwnd, 20, 1}, {hwnd, 19, 1}};
    EXPECT_EQ(standin->attribute_calls(), expected);

    kestrune::platform::native::set_win32_window_api(nullptr);
}

TEST(DarkTitleBar, WithoutTheServiceItStillCreatesTheNativeWindow)
{
    QWidget window;
    kestrune::ui::set_dark_title_bar(&window);
    // A null window must be accepted without effect.
    kestrune::ui::set_dark_title_bar(nullptr);
    EXPECT_TRUE(window.testAttribute(Qt::WA_WState_Created));
}

// A dialog over a window with children (the canvas: its band, icons and
// fences): the dialog's own native window is made, and none of the
// parent's children, then or later, becomes a native window of its own.
TEST(DarkTitleBar, MakesNoChildOfTheDialogsParentNative)
{
    QWidget canvas;
    auto *band = new QWidget(&canvas);
    auto *icon = new QWidget(&canvas);
    canvas.show();
    QDialog dialog(&canvas);

    kestrune::ui::set_dark_title_bar(&dialog);

    EXPECT_TRUE(dialog.testAttribute(Qt::WA_WState_Created));
    // internalWinId() only reports the handle. winId() would create one, and in the loop below it
    // would make the children native itself.
    EXPECT_NE(dialog.internalWinId(), WId(0));
    // Created after the call, so it also catches a state left on the canvas that would make new
    // children native.
    auto *later = new QWidget(&canvas);
    for (const QWidget *child : {band, icon, later}) {
        EXPECT_FALSE(child->testAttribute(Qt::WA_NativeWindow));
        EXPECT_EQ(child->internalWinId(), WId(0));
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
