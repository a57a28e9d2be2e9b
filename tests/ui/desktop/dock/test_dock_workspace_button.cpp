// The workspace button of the dock: its two forms, its look under each
// theme, click against drag, the drag it starts, its drop ring and its
// menu. Buttons are placed in a real dock's capsule where the dock matters.
//
// With KESTRUNE_SHOT_DIR set, the look test also saves what it rendered.

#include "dock_stage.h"
#include "core/text/i18n.h"
#include "support/event_wait.h"
#include "support/shots.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/shared/dock_mime.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/desktop/dock/dock_workspace_button_style.h"
#include "ui/icons/icons.h"
#include "ui/glass/liquid_glass.h"
#include "ui/widgets/smooth_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTextDocument>

#include <memory>
#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::DockWorkspaceButton;
using ui::WorkspaceButtonLook;
namespace styles = ui::styles;

// The default colour is green and differs from the blue fallback #60A5FA, so a test that expects
// the default cannot pass by way of the fallback. An empty `id` gives a workspace without an id,
// which the gesture and menu tests need.
core::Workspace workspace(std::optional<qint64> id, const QString &name, const QString &color = QStringLiteral("#10B981"))
{
    core::Workspace ws;
    ws.id = id;
    ws.name = name;
    ws.icon = QStringLiteral("briefcase");
    ws.color = color;
    return ws;
}

// What a tool tip shows: markup is read as markup, plain text as it is.
QString shown_tool_tip(const QString &tip)
{
    // A raw "<b>Boss</b> & co" would be taken for markup here and come back as "Boss & co", so a
    // tip that forgot to escape the name fails the comparison. "R&D" is not taken for markup and
    // is returned unchanged.
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument doc;
    doc.setHtml(tip);
    return doc.toPlainText();
}

// Whether the button's icon is the icon set's `name` in `color` at `size`.
bool has_icon(const DockWorkspaceButton &button, const QString &color, int size)
{
    // Cache keys are equal when two icons share the same data, so this compares no pixels. It
    // relies on render_svg_icon handing back the same shared icon for the same name, colour and
    // size; an icon rendered anew for each call would never match.
    return button.icon().cacheKey() == ui::render_svg_icon(button.workspace().icon, color, size).cacheKey();
}

// Adds to the dock stage the three things the button tests share: a button parented to the
// capsule, synthetic mouse events, and a reset of the static drag runner.
class WorkspaceButton : public test::DockStage
{
protected:
    void TearDown() override
    {
        // The runner is static and outlives the test, while the lambdas given to it capture the
        // test's locals by reference. It is cleared before the stage is torn down, so that no
        // later drag can call into a finished test.
        DockWorkspaceButton::set_drag_runner({});
        test::DockStage::TearDown();
    }

    // A button placed in the dock's capsule, as the bar places them.
    DockWorkspaceButton *in_dock(const core::Workspace &ws, bool active = false, bool icon_only = false)
    {
        // The capsule is the Qt parent and owns the button, so tests must not delete it. Being
        // inside the capsule is also what makes the button count as placed in a dock.
        auto *button = new DockWorkspaceButton(ws, active, icon_only, dock().capsule());
        // 120 by 32 fits the limits of the standard form, 64 to 140 wide and 32 high, so the size
        // is taken as given.
        button->setGeometry(10, 8, 120, 32);
        return button;
    }

    // Delivers the event at once, without the event queue. `pos` is in the target's own
    // coordinates. `button` is the one that changed and `held` the state after the event: a press
    // lists the button in both, a release has it in `button` alone, and a move passes Qt::NoButton
    // with the held button.
    static void send_mouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                           Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
};

// ---- the two forms ---------------------------------------------------------

struct FormRow
{
    // Becomes the last part of the test's name, so it must be unique within the suite and made of
    // letters, digits and underscores.
    const char *name;
    const char *workspace_name;
    bool icon_only;
    const char *text;
    const char *shown_tip;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing row would be printed as
// raw bytes, pointers included, which tell nothing and can change between runs.
void PrintTo(const FormRow &row, std::ostream *os)
{
    *os << row.name;
}

// The fixture already derives from a GoogleTest test class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second test base.
class ButtonForm : public WorkspaceButton, public ::testing::WithParamInterface<FormRow>
{
};

TEST_P(ButtonForm, TextTipSizeAndIconFollowTheForm)
{
    const FormRow &row = GetParam();
    DockWorkspaceButton button(workspace(5, QString::fromUtf8(row.workspace_name)), false, row.icon_only);
    // Qt reads a single & in button text as a mnemonic mark and does not draw it, so "R&D" has to
    // be stored as "R&&D". The tip is no mnemonic text and keeps the single &.
    EXPECT_EQ(button.text(), QString::fromUtf8(row.text));
    EXPECT_EQ(shown_tool_tip(button.toolTip()), QString::fromUtf8(row.shown_tip));
    EXPECT_EQ(button.contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    if (row.icon_only) {
        // Equal minimum and maximum fix the compact form at 38 by 32, so no layout can stretch it.
        // The standard form below may vary between 64 and 140 in width, with its height fixed.
        EXPECT_EQ(button.minimumSize(), QSize(38, 32));
        EXPECT_EQ(button.maximumSize(), QSize(38, 32));
        EXPECT_EQ(button.iconSize(), QSize(20, 20));
    } else {
        EXPECT_EQ(button.minimumWidth(), 64);
        EXPECT_EQ(button.maximumWidth(), 140);
        EXPECT_EQ(button.minimumHeight(), 32);
        EXPECT_EQ(button.maximumHeight(), 32);
        EXPECT_EQ(button.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        EXPECT_EQ(button.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        EXPECT_EQ(button.iconSize(), QSize(18, 18));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ButtonForm,
    ::testing::Values(FormRow{"standard", "Work", false, " Work", ""},
                      FormRow{"standard_ampersand_shows_no_mnemonic", "R&D", false, " R&&D", ""},
                      FormRow{"compact_tip_is_the_name_unchanged", "R&D", true, "", "R&D"},
                      FormRow{"compact_markup_in_a_name_is_shown_as_text", "<b>Boss</b> & co", true, "",
                              "<b>Boss</b> & co"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the workspace colour --------------------------------------------------

struct ColorRow
{
    const char *name;
    const char *stored;
    // The colour the button is expected to work with: `stored` itself if it is usable, otherwise
    // the blue #60A5FA.
    const char *used;
};

void PrintTo(const ColorRow &row, std::ostream *os)
{
    *os << row.name;
}

class ButtonColor : public WorkspaceButton, public ::testing::WithParamInterface<ColorRow>
{
};

TEST_P(ButtonColor, TintsIconAccentAndRingOrFallsBackToBlue)
{
    styles::set_active_theme(QStringLiteral("liquid_glass"));
    DockWorkspaceButton *button = in_dock(workspace(3, QStringLiteral("Work"), QString::fromLatin1(GetParam().stored)), true);
    const QString used = QString::fromLatin1(GetParam().used);
    EXPECT_EQ(button->workspace_color(), used);
    EXPECT_EQ(button->glass_accent(), std::optional<QString>(used));
    // An active button on a dark backdrop has a white icon whatever its colour, so this one can
    // prove the colour through its accent but not through its icon. The resting button below
    // covers the icon and the ring.
    EXPECT_TRUE(has_icon(*button, QStringLiteral("#FFFFFF"), 18)); // active on a dark backdrop

    DockWorkspaceButton *resting = in_dock(workspace(4, QStringLiteral("Home"), QString::fromLatin1(GetParam().stored)));
    EXPECT_TRUE(has_icon(*resting, used, 18));
    resting->set_drop_hovered(true);
    const QImage image = resting->grab().toImage();
    // The image is measured in device pixels, so the logical x of 1, on the ring's left edge, is
    // scaled by the pixel ratio. The height is already in device pixels and needs no scaling.
    const QColor edge = image.pixelColor(int(1 * image.devicePixelRatio()), image.height() / 2);
    const QColor want = QColor::fromString(used);
    // The summed channel difference leaves room for blending at the edge but still tells the
    // colours apart: #10B981 and #60A5FA differ by 80 + 20 + 121 = 221, far above 60.
    EXPECT_LT(std::abs(edge.red() - want.red()) + std::abs(edge.green() - want.green())
                  + std::abs(edge.blue() - want.blue()),
              60)
        << edge.name().toStdString();
}

// A stored value needs both the leading # and a real colour after it. The last row starts with #,
// so a check of the first character alone would let the whole string through.
INSTANTIATE_TEST_SUITE_P(Rows, ButtonColor,
                         ::testing::Values(ColorRow{"stored_colour", "#10B981", "#10B981"},
                                           ColorRow{"empty", "", "#60A5FA"},
                                           ColorRow{"without_hash", "10B981", "#60A5FA"},
                                           ColorRow{"hash_but_no_colour", "#fff; background: red", "#60A5FA"}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the look table --------------------------------------------------------

struct LookRow
{
    // One row of the table that maps form of theme, state and backdrop to a look. `glass_text` and
    // `accent` are read for glass rows alone; plain rows leave them empty and false.
    const char *name;
    bool glass;
    bool active;
    bool light;
    const char *icon_color;
    const char *mode_or_text; // glass: the mode; plain: the text colour in the sheet
    const char *glass_text;
    bool accent;
};

void PrintTo(const LookRow &row, std::ostream *os)
{
    *os << row.name;
}

// workspace_button_look gets everything it needs as arguments, so this suite needs neither a dock
// nor an active theme.
class ButtonLookTable : public ::testing::TestWithParam<LookRow>
{
};

TEST_P(ButtonLookTable, GivesIconTextAndLook)
{
    const LookRow &row = GetParam();
    const QString color = QStringLiteral("#10B981");
    const WorkspaceButtonLook look = ui::workspace_button_look(row.glass, row.active, row.light, color);
    EXPECT_EQ(look.icon_color, QString::fromLatin1(row.icon_color));
    EXPECT_EQ(look.glass, row.glass);
    if (row.glass) {
        EXPECT_EQ(look.glass_mode, QString::fromLatin1(row.mode_or_text));
        EXPECT_EQ(look.glass_text_color, QString::fromLatin1(row.glass_text));
        // The accent goes with the active state: an active glass look carries the workspace
        // colour, a resting one carries no accent at all rather than an empty string.
        EXPECT_EQ(look.glass_accent, row.accent ? std::optional<QString>(color) : std::nullopt);
        EXPECT_EQ(look.text_qss,
                  QStringLiteral("font-size: 12px; font-weight: 600; padding: 4px 10px; text-align: center;"));
        // Glass rows end here, as the radius, the looks and the hover text colour below are
        // checked for plain themes.
        return;
    }
    EXPECT_EQ(look.radius, 7.0);
    // The plain sheet is the glass sheet with a text colour put in front. Glass looks hand over
    // their text colour in a field of its own instead.
    EXPECT_EQ(look.text_qss, QStringLiteral("color: %1; font-size: 12px; font-weight: 600; padding: 4px 10px; "
                                            "text-align: center;")
                                 .arg(QString::fromLatin1(row.mode_or_text)));
    // Two colours per state. Hovering keeps the hue and raises the opacity, here from 0.25 to 0.35
    // and from 0.55 to 0.75.
    const ui::LookTable active{
        {QStringLiteral("normal"), {QStringLiteral("rgba(37, 99, 235, 0.25)"), QStringLiteral("rgba(96, 165, 250, 0.55)")}},
        {QStringLiteral("hover"), {QStringLiteral("rgba(37, 99, 235, 0.35)"), QStringLiteral("rgba(96, 165, 250, 0.75)")}}};
    const ui::LookTable rest{
        {QStringLiteral("normal"), {QStringLiteral("rgba(255, 255, 255, 0.05)"), QStringLiteral("rgba(255, 255, 255, 0.08)")}},
        {QStringLiteral("hover"), {QStringLiteral("rgba(255, 255, 255, 0.12)"), QStringLiteral("rgba(255, 255, 255, 0.18)")}}};
    EXPECT_EQ(look.looks, row.active ? active : rest);
    // Active text is already white, so it needs no hover colour and the field stays empty. Resting
    // text goes from #D1D5DB to white.
    EXPECT_EQ(look.hover_text_color, row.active ? QString() : QStringLiteral("#FFFFFF"));
}

// The backdrop changes the icon in one case: active glass is white on dark but keeps the workspace
// colour on light. Glass text is #111827 on light and #F3F4F6 on dark. The two plain active rows
// differ in `light` alone and expect the same result.
INSTANTIATE_TEST_SUITE_P(
    Rows, ButtonLookTable,
    ::testing::Values(LookRow{"glass_active_light", true, true, true, "#10B981", "active", "#111827", true},
                      LookRow{"glass_active_dark_or_no_dock", true, true, false, "#FFFFFF", "active", "#F3F4F6", true},
                      LookRow{"glass_rest_light", true, false, true, "#10B981", "rest", "#111827", false},
                      LookRow{"glass_rest_dark_or_no_dock", true, false, false, "#10B981", "rest", "#F3F4F6", false},
                      LookRow{"plain_active", false, true, false, "#FFFFFF", "#FFFFFF", "", false},
                      LookRow{"plain_active_backdrop_not_used", false, true, true, "#FFFFFF", "#FFFFFF", "", false},
                      LookRow{"plain_rest", false, false, false, "#10B981", "#D1D5DB", "", false}),
    [](const auto &info) { return std::string(info.param.name); });

struct ThemeRow
{
    const char *name;
    const char *theme;
    bool active;
    bool in_dock;
};

void PrintTo(const ThemeRow &row, std::ostream *os)
{
    *os << row.name;
}

class ButtonStyled : public WorkspaceButton, public ::testing::WithParamInterface<ThemeRow>
{
};

// The button applies the table for the active theme; a glass button in a
// dock whose backdrop was never judged, or outside any dock, is styled for
// a dark backdrop.
TEST_P(ButtonStyled, AppliesTheTableRowOfTheActiveTheme)
{
    const ThemeRow &row = GetParam();
    dock(); // the dock applies its stored theme when it is built
    styles::set_active_theme(QString::fromLatin1(row.theme));
    const core::Workspace ws = workspace(7, QStringLiteral("Work"));
    // Owns the button when it has no dock. In the other case it stays empty, since the capsule
    // owns the button, and `button` is a plain pointer to whichever was made.
    std::unique_ptr<DockWorkspaceButton> alone;
    DockWorkspaceButton *button = row.in_dock ? in_dock(ws, row.active)
                                              : (alone = std::make_unique<DockWorkspaceButton>(ws, row.active)).get();
    // Just the theme whose key equals THEME_KEY is expected to use glass; the other rows must give
    // a plain button, whatever their theme is called.
    const bool glass = QLatin1String(row.theme) == ui::THEME_KEY;
    const WorkspaceButtonLook want = ui::workspace_button_look(glass, row.active, false, QStringLiteral("#10B981"));
    EXPECT_TRUE(has_icon(*button, want.icon_color, 18));
    if (glass) {
        EXPECT_EQ(button->glass(), std::optional<QString>(want.glass_mode));
        EXPECT_EQ(button->glass_accent(), want.glass_accent);
        EXPECT_TRUE(button->styleSheet().contains(QStringLiteral("#F3F4F6"))) << button->styleSheet().toStdString();
    } else {
        // A plain theme must leave the glass mode unset, not merely empty, and take its looks and
        // radius from the table.
        EXPECT_FALSE(button->glass().has_value());
        EXPECT_EQ(button->looks(), want.looks);
        EXPECT_EQ(button->radius(), 7.0);
    }

    // Switched by the dock's hand, then restyled.
    button->set_active(!row.active);
    button->update_style();
    // The expected look is computed again for the opposite state, so each row checks both states
    // and shows that update_style follows the changed flag.
    const WorkspaceButtonLook flipped = ui::workspace_button_look(glass, !row.active, false, QStringLiteral("#10B981"));
    EXPECT_TRUE(has_icon(*button, flipped.icon_color, 18));
    button->set_icon_only(true);
    button->update_style();
    // The button was built in the standard form, so its iconSize is 18. Going compact renders the
    // icon at 20 but leaves iconSize alone, so the two sizes differ from here on.
    EXPECT_TRUE(has_icon(*button, flipped.icon_color, 20));
    EXPECT_EQ(button->iconSize(), QSize(18, 18)) << "the constructor's icon size stays";

    const QString shots = qEnvironmentVariable("KESTRUNE_SHOT_DIR");
    if (!shots.isEmpty() && row.in_dock) {
        QDir().mkpath(shots);
        // The steps above left the button compact and in the opposite state. Both are put back
        // first, so the picture shows what its file name says.
        button->set_icon_only(false);
        button->set_active(row.active);
        button->update_style();
        button->grab().save(QDir(shots).filePath(QStringLiteral("workspace_button_%1.png").arg(row.name)));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ButtonStyled,
                         ::testing::Values(ThemeRow{"glass_active_in_dock", "liquid_glass", true, true},
                                           ThemeRow{"glass_rest_in_dock", "liquid_glass", false, true},
                                           ThemeRow{"glass_active_alone", "liquid_glass", true, false},
                                           ThemeRow{"mica_active", "mica_dark", true, true},
                                           ThemeRow{"mica_rest", "mica_dark", false, true},
                                           ThemeRow{"ultra_active_alone", "ultra_glass", true, false},
                                           ThemeRow{"oled_rest", "oled_black", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the drop ring ---------------------------------------------------------

TEST_F(WorkspaceButton, TheRingShowsOnlyWhileDropHovered)
{
    // Called before the theme is set, so that a dock built here cannot replace mica_dark with its
    // stored theme.
    dock();
    styles::set_active_theme(QStringLiteral("mica_dark"));
    DockWorkspaceButton *button = in_dock(workspace(3, QStringLiteral("Work"), QStringLiteral("#EF4444")));
    // Three pictures of the same button: the ring must change the first, and clearing the flag
    // must bring it back pixel for pixel.
    const QImage never = button->grab().toImage();
    button->set_drop_hovered(true);
    const QImage ringed = button->grab().toImage();
    button->set_drop_hovered(false);
    const QImage after = button->grab().toImage();
    EXPECT_NE(never, ringed);
    EXPECT_EQ(never, after);
    // The ring's fill (alpha 60 of the colour) lies inside it too, beside
    // the text.
    const QPoint inside(ringed.width() - int(6 * ringed.devicePixelRatio()), ringed.height() / 2);
    // Must stay the same colour as the #EF4444 given to the workspace above, as the distances are
    // measured to it.
    const QColor ring(0xEF, 0x44, 0x44);
    const auto distance = [&ring](const QColor &c) {
        return std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) + std::abs(c.blue() - ring.blue());
    };
    // The fill must bring the pixel more than 40 nearer to the ring's colour. Alpha 60 of 255
    // closes about 24 % of the gap on an opaque pixel: a distance of 400 falls to about 306, and
    // 306 + 40 is below 400. A pixel that starts less than about 170 away could not pass.
    EXPECT_LT(distance(ringed.pixelColor(inside)) + 40, distance(never.pixelColor(inside)));
}

// ---- click against drag ----------------------------------------------------

enum class Place { dock, alone };

// One press, move and release. `moved` is the offset from the press to both the move and the
// release, and `clicks` and `drags` are the counts expected at the end.
struct GestureRow
{
    const char *name;
    Qt::MouseButton button;
    QPoint moved;
    bool has_id;
    Place place;
    int clicks;
    int drags;
};

void PrintTo(const GestureRow &row, std::ostream *os)
{
    *os << row.name;
}

class ButtonGesture : public WorkspaceButton, public ::testing::WithParamInterface<GestureRow>
{
};

TEST_P(ButtonGesture, ClicksOrDragsButNeverBoth)
{
    const GestureRow &row = GetParam();
    const core::Workspace ws = workspace(row.has_id ? std::optional<qint64>(42) : std::nullopt, QStringLiteral("Work"));
    std::unique_ptr<DockWorkspaceButton> alone;
    DockWorkspaceButton *button = row.place == Place::dock ? in_dock(ws)
                                                           : (alone = std::make_unique<DockWorkspaceButton>(ws)).get();
    // Gives the button without a dock the same size as the docked one. The longest move ends at
    // (50, 10), still inside 120 by 32, so a release there can count as a click.
    button->resize(120, 32);
    int drags = 0;
    // Stands in for the blocking drag call, so the test counts drags without a real drag loop that
    // would wait for the user.
    DockWorkspaceButton::set_drag_runner([&](QDrag &, Qt::DropActions) {
        ++drags;
        return Qt::IgnoreAction;
    });
    QSignalSpy clicks(button, &QPushButton::clicked);
    const QPoint start(20, 10);
    const QPoint end = start + row.moved;
    send_mouse(button, QEvent::MouseButtonPress, start, row.button, row.button);
    // The press records its position for a left button and a workspace with an id, even outside a
    // dock. That row expects an origin here and yet no drag, so the dock matters at the move and
    // not at the press.
    if (row.button == Qt::LeftButton && row.has_id)
        EXPECT_EQ(button->_ws_drag_origin(), std::optional<QPoint>(start));
    else
        EXPECT_FALSE(button->_ws_drag_origin().has_value());
    send_mouse(button, QEvent::MouseMove, end, Qt::NoButton, row.button);
    send_mouse(button, QEvent::MouseButtonRelease, end, row.button, Qt::NoButton);
    EXPECT_EQ(drags, row.drags);
    EXPECT_EQ(clicks.count(), row.clicks);
    EXPECT_FALSE(button->_ws_drag_origin().has_value());
    // After a drag the button must no longer be held down, or the release would add a click to the
    // drag. The origin is cleared too, so a later move cannot start a drag from an old press.
    EXPECT_FALSE(button->isDown());
}

// The distance is |dx| + |dy| and a drag starts at 10: {5, 4} gives 9 and stays a click, {6, 4}
// gives 10 and drags, and {-10, 0} shows that the sign does not matter. Where a drag is ruled out,
// a left press moved by 30 still ends as a click.
INSTANTIATE_TEST_SUITE_P(
    Rows, ButtonGesture,
    ::testing::Values(GestureRow{"manhattan_9_is_a_click", Qt::LeftButton, {5, 4}, true, Place::dock, 1, 0},
                      GestureRow{"manhattan_10_is_a_drag", Qt::LeftButton, {6, 4}, true, Place::dock, 0, 1},
                      GestureRow{"leftwards_10_is_a_drag", Qt::LeftButton, {-10, 0}, true, Place::dock, 0, 1},
                      GestureRow{"right_button_never_drags", Qt::RightButton, {30, 0}, true, Place::dock, 0, 0},
                      GestureRow{"no_id_never_drags", Qt::LeftButton, {30, 0}, false, Place::dock, 1, 0},
                      GestureRow{"outside_a_dock_never_drags", Qt::LeftButton, {30, 0}, true, Place::alone, 1, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WorkspaceButton, TheDragCarriesOnlyTheIdDigitsAndOffersOnlyMove)
{
    DockWorkspaceButton *button = in_dock(workspace(42, QStringLiteral("Work")));
    QStringList formats;
    QByteArray payload;
    Qt::DropActions offered;
    QPixmap image;
    QPoint hot_spot;
    // Everything is copied out while the runner has the QDrag at hand, since the checks run after
    // the call has returned.
    DockWorkspaceButton::set_drag_runner([&](QDrag &drag, Qt::DropActions actions) {
        formats = drag.mimeData()->formats();
        payload = drag.mimeData()->data(QString::fromLatin1(ui::DOCK_WS_MIME));
        offered = actions;
        image = drag.pixmap();
        hot_spot = drag.hotSpot();
        return Qt::MoveAction;
    });
    send_mouse(button, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    // 20 pixels from the press, well past the distance of 10 that starts a drag, so the runner has
    // been called when this returns.
    send_mouse(button, QEvent::MouseMove, {30, 10}, Qt::NoButton, Qt::LeftButton);

    // The whole list is compared, so an added format such as plain text, which other drop targets
    // might accept, would fail the test.
    EXPECT_EQ(formats, QStringList{QStringLiteral("application/x-kestrune-dock-workspace")});
    EXPECT_EQ(payload, QByteArray("42"));
    EXPECT_EQ(offered, Qt::DropActions(Qt::MoveAction));
    const QPixmap shot = button->grab();
    EXPECT_EQ(image.size(), shot.size());
    EXPECT_EQ(hot_spot, QPoint(image.width() / 2, image.height() / 2));
    // Faded to 82 %: nothing of it is more opaque than that.
    const QImage faded = image.toImage();
    int most = 0;
    for (int y = 0; y < faded.height(); ++y)
        for (int x = 0; x < faded.width(); ++x)
            most = std::max(most, qAlpha(faded.pixel(x, y)));
    // 82 % of 255 is 209.1, and 210 leaves room for rounding. The check for more than 0 rules out
    // a fully transparent picture, which would pass the upper limit.
    EXPECT_LE(most, 210);
    EXPECT_GT(most, 0);
}

// A drop inside the drag may rebuild the bar and let go of the dragged
// button; it must outlive the drag call and go only afterwards.
TEST_F(WorkspaceButton, AButtonLetGoOfDuringItsOwnDragOutlivesTheDrag)
{
    DockWorkspaceButton *button = in_dock(workspace(42, QStringLiteral("Work")));
    // Turns null when the button is destroyed, so its life can be checked without touching a
    // pointer that may be dead.
    const QPointer<DockWorkspaceButton> guard(button);
    bool alive_in_drag_after_retire = false;
    DockWorkspaceButton::set_drag_runner([&](QDrag &, Qt::DropActions) {
        dock()._retire_bar_widget(button);
        // Delivers pending delete requests at once, as an event loop inside the drag could. A
        // button retired with a plain deleteLater would be gone after this line, while the drag it
        // started is still running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        alive_in_drag_after_retire = !guard.isNull();
        return Qt::MoveAction;
    });
    send_mouse(button, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    send_mouse(button, QEvent::MouseMove, {30, 10}, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(alive_in_drag_after_retire);
    // The count of nested loops must be back at 0 when the drag has returned, and the retired
    // button must then really go; the wait below fails if it is kept for good.
    EXPECT_EQ(dock()._nested_loops(), 0);
    ASSERT_TRUE(test::run_events_until([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return guard.isNull();
    }));
}

// ---- the menu --------------------------------------------------------------

struct MenuRow
{
    const char *name;
    Place place;
    bool has_id;
    const char *workspace_name;
    // The expected entries from top to bottom, with a separator written as "---" so that its place
    // is checked as well.
    QStringList texts;
};

void PrintTo(const MenuRow &row, std::ostream *os)
{
    *os << row.name;
}

class ButtonMenu : public WorkspaceButton, public ::testing::WithParamInterface<MenuRow>
{
};

QStringList entry_texts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

// The share entry needs both a dock and an id, and a button lacking either still lists edit and
// delete. Names go in literally: & is doubled against mnemonics, and "{name} {x}" must not be
// filled in as a placeholder.
TEST_P(ButtonMenu, ListsEditShareAndDelete)
{
    const MenuRow &row = GetParam();
    const core::Workspace ws = workspace(row.has_id ? std::optional<qint64>(9) : std::nullopt,
                                         QString::fromUtf8(row.workspace_name));
    std::unique_ptr<DockWorkspaceButton> alone;
    DockWorkspaceButton *button = row.place == Place::dock ? in_dock(ws)
                                                           : (alone = std::make_unique<DockWorkspaceButton>(ws)).get();
    // The menu is also a child of the button. It is declared after `alone` and so destroyed first,
    // which takes it off its parent's list; in the other order the button would delete it and the
    // unique_ptr would do so again.
    std::unique_ptr<QMenu> menu(button->_build_context_menu());
    EXPECT_EQ(menu->parent(), button);
    EXPECT_EQ(entry_texts(*menu), row.texts);
    EXPECT_TRUE(menu->styleSheet().contains(QStringLiteral("padding: 6px 18px;")));
}

// Each name is isolated (U+2068 ... U+2069) inside its quote marks, so the
// marks stay on its sides in a text of the other direction.
INSTANTIATE_TEST_SUITE_P(
    Rows, ButtonMenu,
    ::testing::Values(
        MenuRow{"in_a_dock_with_an_id", Place::dock, true, "Work",
                {QString::fromUtf8("Edit '\u2068Work\u2069'\u2026"), QString::fromUtf8("Share / Export '\u2068Work\u2069' (.kestrune)..."),
                 QStringLiteral("---"), QString::fromUtf8("Delete '\u2068Work\u2069'")}},
        MenuRow{"outside_a_dock_no_share", Place::alone, true, "Work",
                {QString::fromUtf8("Edit '\u2068Work\u2069'\u2026"), QStringLiteral("---"), QString::fromUtf8("Delete '\u2068Work\u2069'")}},
        MenuRow{"without_an_id_no_share", Place::dock, false, "Work",
                {QString::fromUtf8("Edit '\u2068Work\u2069'\u2026"), QStringLiteral("---"), QString::fromUtf8("Delete '\u2068Work\u2069'")}},
        MenuRow{"ampersands_make_no_mnemonic", Place::dock, true, "R&D",
                {QString::fromUtf8("Edit '\u2068R&&D\u2069'\u2026"), QString::fromUtf8("Share / Export '\u2068R&&D\u2069' (.kestrune)..."),
                 QStringLiteral("---"), QString::fromUtf8("Delete '\u2068R&&D\u2069'")}},
        MenuRow{"braces_in_a_name_stay", Place::alone, true, "{name} {x}",
                {QString::fromUtf8("Edit '\u2068{name} {x}\u2069'\u2026"), QStringLiteral("---"),
                 QString::fromUtf8("Delete '\u2068{name} {x}\u2069'")}}),
    [](const auto &info) { return std::string(info.param.name); });

// In Arabic a Latin name sits between Arabic words and ".kestrune": its
// quote marks would be drawn on the wrong sides of it unless it is isolated.
TEST_F(WorkspaceButton, ArabicEntriesIsolateTheQuotedName)
{
    ASSERT_TRUE(core::get_i18n()->set_language(QStringLiteral("ar"), false));
    // The translator is shared, so Arabic would leak into later tests. The guard puts English back
    // even when an ASSERT below leaves the test early.
    const auto back = qScopeGuard([] { core::get_i18n()->set_language(QStringLiteral("en"), false); });
    std::unique_ptr<QMenu> menu(in_dock(workspace(9, QStringLiteral("Work")))->_build_context_menu());
    const QStringList texts = entry_texts(*menu);
    // Has to be an ASSERT, since the lines below index up to entry 3 and would run off a shorter
    // list.
    ASSERT_EQ(texts.size(), 4);
    // Entry 2 is the separator and holds no name.
    for (const int entry : {0, 1, 3})
        EXPECT_TRUE(texts[entry].contains(QString::fromUtf8("'\u2068Work\u2069'"))) << texts[entry].toStdString();
    EXPECT_TRUE(texts[1].contains(QStringLiteral("kestrune"))) << "the share entry";
}

TEST_F(WorkspaceButton, EditAndDeleteOnlyAskTheDock)
{
    DockWorkspaceButton *button = in_dock(workspace(9, QStringLiteral("Work")));
    QSignalSpy renames(button, &DockWorkspaceButton::rename_requested);
    QSignalSpy deletes(button, &DockWorkspaceButton::delete_requested);
    std::unique_ptr<QMenu> menu(button->_build_context_menu());
    const QList<QAction *> actions = menu->actions();
    // Edit is the first entry and delete the last. Triggering the actions directly opens no menu,
    // and each signal must carry the workspace id, 9, as its first argument.
    actions.first()->trigger();
    ASSERT_EQ(renames.count(), 1);
    EXPECT_EQ(renames.first().first().toLongLong(), 9);
    EXPECT_EQ(deletes.count(), 0);
    actions.last()->trigger();
    ASSERT_EQ(deletes.count(), 1);
    EXPECT_EQ(deletes.first().first().toLongLong(), 9);
    // Checked after both signals were sent: the number of stored workspaces is still 2, so asking
    // for a delete has removed nothing.
    EXPECT_EQ(m_engine->list_workspaces().size(), 2) << "the button changes nothing itself";

    const QString shots = qEnvironmentVariable("KESTRUNE_SHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        // The menu was never shown, so its style and size are not worked out yet; both are done by
        // hand before the picture is taken.
        menu->ensurePolished();
        menu->adjustSize();
        menu->grab().save(QDir(shots).filePath(QStringLiteral("workspace_button_menu.png")));
    }
}


// ---- a sheet of looks for a person to check (saved with KESTRUNE_SHOT_DIR) -

// Every form and state over a light and a dark backdrop, as one picture per
// theme; the light glass rows take the light row of the table by hand,
// since only the dock's glass judges its backdrop.
TEST_F(WorkspaceButton, SheetOfLooks)
{
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        styles::set_active_theme(QString::fromLatin1(theme));
        const bool glass = QLatin1String(theme) == ui::THEME_KEY;
        // Four columns of 150 and two bands of 52, with 10 to spare each way: 610 by 114. The
        // bands start at y 5 and 57 and end at 109, which leaves the clear margins of 5.
        QImage sheet(4 * 150 + 10, 2 * 52 + 10, QImage::Format_ARGB32_Premultiplied);
        // The margins above and below the bands stay clear, not what memory held.
        sheet.fill(Qt::transparent);
        QPainter painter(&sheet);
        for (int light = 0; light < 2; ++light) {
            const QRect band(0, 5 + light * 52, sheet.width(), 52);
            painter.fillRect(band, light ? QColor(0xE5, 0xE7, 0xEB) : QColor(0x1F, 0x29, 0x37));
            int x = 10;
            for (const bool icon_only : {false, true}) {
                for (const bool active : {true, false}) {
                    // Built without a dock, so a glass button comes out styled for a dark
                    // backdrop; the dark band can use it as it is. Plain looks ignore the backdrop
                    // and need no change on either band.
                    DockWorkspaceButton button(workspace(3, QStringLiteral("R&D Lab")), active, icon_only);
                    if (!icon_only)
                        button.resize(120, 32);
                    if (glass && light) {
                        const ui::WorkspaceButtonLook look =
                            ui::workspace_button_look(true, active, true, button.workspace_color());
                        // The icon is set again along with the glass, since its colour also
                        // depends on the backdrop: an active one is white on dark but keeps the
                        // workspace colour on light.
                        button.setIcon(ui::render_svg_icon(button.workspace().icon, look.icon_color,
                                                           button.workspace_icon_size()));
                        button.set_glass(look.glass_mode, look.glass_text_color, look.glass_accent, look.text_qss);
                    }
                    // The buttons are 32 high in a band of 52, so an offset of 10 centres them.
                    // The columns start at x 10, 160, 310 and 460.
                    painter.drawPixmap(x, band.y() + 10, button.grab());
                    x += 150;
                }
            }
        }
        // The painter must let go of the sheet before the picture is passed on to be saved.
        painter.end();
        test::save_shot(sheet, QStringLiteral("workspace_buttons_%1").arg(QString::fromLatin1(theme)));
    }
}

} // namespace
} // namespace kestrune
