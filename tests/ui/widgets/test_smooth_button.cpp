/*
 * Pins down how a push button chooses, styles and paints its face in two modes: a table of looks
 * keyed by state name, and a glass pill. Look selection is checked on its own through
 * _current_look(), and painting by rendering into a transparent image and probing pixels. State is
 * set directly on the button, so no events are needed. The active theme lives outside the buttons:
 * it changes the look sheet and the painted look colours, but not the glass sheet. Table-driven
 * tests cover the state combinations, while single tests cover defaults, mode switches and
 * theming.
 */
#include "ui/widgets/smooth_button.h"

#include "ui/widgets/css_color.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QImage>

#include <ostream>

namespace KESTRUNE_TEST_FILE {

using kestrune::ui::ButtonLook;
using kestrune::ui::LookTable;
using kestrune::ui::SmoothButton;
namespace styles = kestrune::ui::styles;

namespace {

// These must stay above the look tables built from them, since objects at namespace scope are
// initialised from top to bottom within a file.
const QString kRed = QStringLiteral("#EF4444");
const QString kBlue = QStringLiteral("#3B82F6");
const QString kGreen = QStringLiteral("#22C55E");
const QString kAmber = QStringLiteral("#F59E0B");

// The second member, the border, is left unset, so two looks made here differ by their fill alone.
ButtonLook fill(const QString &colour)
{
    return ButtonLook{colour, std::nullopt};
}

// The button's own painting only, over transparent pixels.
QImage painted(SmoothButton &button)
{
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The defaults describe an enabled button at rest, so a row names only what differs. Designated
// initialisers must follow the order of declaration, so moving a field breaks the rows that use
// it.
struct State
{
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    bool down = false;
    bool hover = false;
};

void enter(SmoothButton &button, const State &state)
{
    // The order matters. Qt ignores setChecked() on a button that is not checkable, and disabling
    // a button that is held down releases it, so the down state has to be set after the enabled
    // one.
    button.setCheckable(state.checkable);
    button.setChecked(state.checked);
    button.setEnabled(state.enabled);
    button.setDown(state.down);
    button.setAttribute(Qt::WA_UnderMouse, state.hover);
}

struct SelectionRow
{
    // Ends up in the test's name, so it has to be unique among the rows and hold only letters,
    // digits and underscores.
    const char *name;
    LookTable looks;
    State state;
    ButtonLook expected;
};

// GoogleTest finds this by the row's namespace and prints the name in a failure instead of the raw
// bytes.
void PrintTo(const SelectionRow &row, std::ostream *os)
{
    *os << row.name;
}

class SmoothButtonSelection : public ::testing::TestWithParam<SelectionRow>
{
};

// The rows fix the precedence. A checked button takes the checked entry if there is one, even when
// pressed or disabled. Otherwise a disabled button takes normal, a pressed one tries pressed, then
// hover, then normal, and a hovered one tries hover, then normal.
TEST_P(SmoothButtonSelection, PicksTheLookOfTheLiveState)
{
    SmoothButton button;
    button.set_look(GetParam().looks);
    enter(button, GetParam().state);
    EXPECT_EQ(button._current_look(), GetParam().expected);
}

// Each state has its own colour, so a wrong choice cannot pass as the right one.
const LookTable kFull{{QStringLiteral("normal"), fill(kRed)},
                      {QStringLiteral("hover"), fill(kBlue)},
                      {QStringLiteral("pressed"), fill(kGreen)},
                      {QStringLiteral("checked"), fill(kAmber)}};
const LookTable kNormalHover{{QStringLiteral("normal"), fill(kRed)}, {QStringLiteral("hover"), fill(kBlue)}};
// The pressed entry exists but is empty. Being in the table is what counts, so it is chosen and
// the button does not fall back to blue hover.
const LookTable kEmptyPressed{{QStringLiteral("normal"), fill(kRed)},
                              {QStringLiteral("hover"), fill(kBlue)},
                              {QStringLiteral("pressed"), ButtonLook{}}};
const LookTable kNormalOnly{{QStringLiteral("normal"), fill(kRed)}};

INSTANTIATE_TEST_SUITE_P(
    Rows, SmoothButtonSelection,
    ::testing::Values(
        SelectionRow{"rest", kFull, {}, fill(kRed)},
        SelectionRow{"hover", kFull, {.hover = true}, fill(kBlue)},
        SelectionRow{"pressed", kFull, {.down = true, .hover = true}, fill(kGreen)},
        SelectionRow{"checked_wins_over_pressed", kFull, {.checkable = true, .checked = true, .down = true}, fill(kAmber)},
        SelectionRow{"checked_while_disabled", kFull, {.enabled = false, .checkable = true, .checked = true},
                     fill(kAmber)},
        SelectionRow{"disabled_under_pointer", kFull, {.enabled = false, .hover = true}, fill(kRed)},
        SelectionRow{"disabled_and_down", kFull, {.enabled = false, .down = true}, fill(kRed)},
        SelectionRow{"checked_without_entry", kNormalHover, {.checkable = true, .checked = true, .hover = true},
                     fill(kBlue)},
        SelectionRow{"pressed_falls_back_to_hover", kNormalHover, {.down = true}, fill(kBlue)},
        SelectionRow{"empty_pressed_entry_is_chosen", kEmptyPressed, {.down = true, .hover = true}, ButtonLook{}},
        SelectionRow{"pressed_falls_back_to_normal", kNormalOnly, {.down = true}, fill(kRed)},
        SelectionRow{"hover_falls_back_to_normal", kNormalOnly, {.hover = true}, fill(kRed)}),
    [](const auto &info) { return std::string(info.param.name); });

// Even before set_look() the table holds an empty normal entry, so there is a look to fall back
// to, and no sheet is set that would hide the native face.
TEST(SmoothButton, ANewButtonIsAPlainPushButton)
{
    SmoothButton button(QStringLiteral("Add"));
    EXPECT_EQ(button.text(), QStringLiteral("Add"));
    EXPECT_TRUE(button.styleSheet().isEmpty());
    EXPECT_EQ(button._current_look(), ButtonLook{});
    EXPECT_EQ(button.looks(), (LookTable{{QStringLiteral("normal"), ButtonLook{}}}));
    EXPECT_DOUBLE_EQ(button.radius(), 7.0);
    EXPECT_FALSE(button.glass());
    EXPECT_FALSE(button.glass_accent());
}

struct SheetRow
{
    const char *name;
    QString text_qss;
    QString hover_text_color;
    QString expected;
};

void PrintTo(const SheetRow &row, std::ostream *os)
{
    *os << row.name;
}

class SmoothButtonLookSheet : public ::testing::TestWithParam<SheetRow>
{
};

// The sheet removes the native background and border so that only the button's own painting shows
// as its face. The caller's text style follows inside the same rule, and a hover rule is added
// only when a hover text colour is given.
TEST_P(SmoothButtonLookSheet, SwitchesTheFaceOffAndCarriesTheTextStyle)
{
    SmoothButton button;
    button.set_look(kNormalOnly, 6.0, GetParam().text_qss, GetParam().hover_text_color);
    EXPECT_EQ(button.styleSheet(), GetParam().expected);
    EXPECT_DOUBLE_EQ(button.radius(), 6.0);
    EXPECT_TRUE(button.testAttribute(Qt::WA_Hover));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SmoothButtonLookSheet,
    ::testing::Values(
        SheetRow{"no_hover_rule", QStringLiteral("padding: 0;"), QString(),
                 QStringLiteral("QPushButton { background: transparent; border: none; padding: 0; }")},
        SheetRow{"hover_rule_after", QStringLiteral("color: #FFFFFF; font-size: 12px;"), QStringLiteral("#111827"),
                 QStringLiteral("QPushButton { background: transparent; border: none; color: #FFFFFF; font-size: 12px; }"
                                " QPushButton:hover { color: #111827; }")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SmoothButton, TheLookSheetGoesThroughTheTheme)
{
    ASSERT_TRUE(styles::set_active_theme(QStringLiteral("oled_black")));
    SmoothButton button;
    button.set_look(kNormalOnly, 7.0, QStringLiteral("color: #1E1E28;"));
    const QString raw = QStringLiteral("QPushButton { background: transparent; border: none; color: #1E1E28; }");
    EXPECT_EQ(button.styleSheet(), styles::theme_qss(raw));
    // Shows that this theme really alters the colour; otherwise the comparison above would hold
    // without any theming.
    EXPECT_NE(button.styleSheet(), raw);
}

// Uses the theme and colour that the look sheet test shows to be altered, so finding the raw
// colour here means the glass path skipped the theme.
TEST(SmoothButton, TheGlassSheetIsNotThemed)
{
    ASSERT_TRUE(styles::set_active_theme(QStringLiteral("oled_black")));
    SmoothButton button;
    button.set_glass(QStringLiteral("rest"), QStringLiteral("#1E1E28"), kBlue, QStringLiteral("padding: 2px;"));
    EXPECT_EQ(button.styleSheet(),
              QStringLiteral("QPushButton { background: transparent; border: none; color: #1E1E28; padding: 2px; }"));
    EXPECT_EQ(button.glass(), QStringLiteral("rest"));
    EXPECT_EQ(button.glass_accent(), kBlue);
    EXPECT_TRUE(button.testAttribute(Qt::WA_Hover));
}

// set_glass() leaves the table and radius alone, while set_look() replaces both and ends glass
// mode.
TEST(SmoothButton, SwitchingModesKeepsAndReplacesTheTable)
{
    SmoothButton button;
    button.set_look(kFull, 6.0);
    button.set_glass(QStringLiteral("active"), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(button.looks(), kFull);
    EXPECT_DOUBLE_EQ(button.radius(), 6.0);

    button.set_look(kNormalOnly, 7.0);
    EXPECT_FALSE(button.glass());
    EXPECT_EQ(button.looks(), kNormalOnly);
    EXPECT_DOUBLE_EQ(button.radius(), 7.0);
    EXPECT_TRUE(button.testAttribute(Qt::WA_Hover));
}

TEST(SmoothButton, ALaterChangeToTheCallersTableHasNoEffect)
{
    LookTable looks = kNormalOnly;
    SmoothButton button;
    button.set_look(looks);
    looks[QStringLiteral("normal")] = fill(kBlue);
    EXPECT_EQ(button._current_look(), fill(kRed));
}

// The dock's close button: only its icon at rest, a red rounded rectangle
// under the pointer.
TEST(SmoothButton, PaintsTheStateLookInsideItsRoundedRectangle)
{
    SmoothButton button;
    button.resize(40, 24);
    button.set_look({{QStringLiteral("normal"), ButtonLook{}}, {QStringLiteral("hover"), fill(kRed)}}, 6.0,
                    QStringLiteral("padding: 0;"));

    const QImage rest = painted(button);
    EXPECT_EQ(rest.pixelColor(20, 12).alpha(), 0);

    button.setAttribute(Qt::WA_UnderMouse, true);
    const QImage hover = painted(button);
    EXPECT_EQ(hover.pixelColor(20, 12).rgb(), QColor(kRed).rgb());
    EXPECT_EQ(hover.pixelColor(20, 12).alpha(), 255);
    // With radius 6 the corner's arc is centred on (6, 6). The middle of pixel (0, 0) is about 7.8
    // away from it, beyond the arc.
    EXPECT_EQ(hover.pixelColor(0, 0).alpha(), 0);  // outside the rounded corner

    // The pointer attribute is still set, so this shows that disabling alone brings back the empty
    // normal look.
    button.setEnabled(false);
    EXPECT_EQ(painted(button).pixelColor(20, 12).alpha(), 0);
}

struct BorderRow
{
    const char *name;
    QString border;
    bool drawn;
};

void PrintTo(const BorderRow &row, std::ostream *os)
{
    *os << row.name;
}

class SmoothButtonBorder : public ::testing::TestWithParam<BorderRow>
{
};

// The border is drawn only if its whole text reads as a colour; a full CSS declaration or "none"
// is left undrawn. The fill is pure blue, so strong red in the middle of the top row can come only
// from the border.
TEST_P(SmoothButtonBorder, IsDrawnOnlyForAColour)
{
    SmoothButton button;
    button.resize(60, 30);
    button.set_look({{QStringLiteral("normal"), ButtonLook{QStringLiteral("#0000FF"), GetParam().border}}});
    const QColor edge = painted(button).pixelColor(30, 0);
    EXPECT_EQ(edge.red() > 200, GetParam().drawn) << edge.name(QColor::HexArgb).toStdString();
    EXPECT_EQ(painted(button).pixelColor(30, 15).rgb(), QColor(0, 0, 255).rgb());
}

INSTANTIATE_TEST_SUITE_P(Rows, SmoothButtonBorder,
                         ::testing::Values(BorderRow{"colour", QStringLiteral("#FF0000"), true},
                                           BorderRow{"rgb_function", QStringLiteral("rgb(255, 0, 0)"), true},
                                           BorderRow{"whole_declaration",
                                                     QStringLiteral("1px solid rgba(255, 0, 0, 0.55)"), false},
                                           BorderRow{"none", QStringLiteral("none"), false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SmoothButton, LookColoursFollowTheThemeAtPaintTime)
{
    SmoothButton button;
    button.resize(40, 24);
    const QString dark = QStringLiteral("#1E1E28");
    button.set_look({{QStringLiteral("normal"), fill(dark)}});
    // Expects the raw colour, so no theme that alters it may be active at this point.
    EXPECT_EQ(painted(button).pixelColor(20, 12).rgb(), QColor(dark).rgb());

    // The button is not touched after the theme changes; the next paint alone has to pick up the
    // new colour.
    ASSERT_TRUE(styles::set_active_theme(QStringLiteral("frosted_smoke")));
    const QColor themed = *kestrune::ui::css_color(styles::theme_css(dark));
    ASSERT_NE(themed.rgb(), QColor(dark).rgb());
    const QColor shown = painted(button).pixelColor(20, 12);
    EXPECT_EQ(shown.rgb(), themed.toRgb().rgb()) << shown.name().toStdString();
}

struct GlassRow
{
    const char *name;
    QString mode;
    State state;
    // 0: no pill; 1: a resting pill; 2: a strong pill.
    int pill;
};

void PrintTo(const GlassRow &row, std::ostream *os)
{
    *os << row.name;
}

class SmoothButtonGlass : public ::testing::TestWithParam<GlassRow>
{
};

// Reads the middle column six rows above the bottom edge, which is (32, 26) on a 64 by 32 button.
int veil_alpha(SmoothButton &button)
{
    return painted(button).pixelColor(button.width() / 2, button.height() - 6).alpha();
}

TEST_P(SmoothButtonGlass, PaintsThePillWhenItShould)
{
    // Both pill strengths are measured on a live button instead of being written down, so the rows
    // hold if the opacities change, as long as the strong pill stays more opaque than the resting
    // one.
    SmoothButton reference;
    reference.resize(64, 32);
    reference.set_glass(QStringLiteral("rest"), QStringLiteral("#FFFFFF"));
    reference.setAttribute(Qt::WA_UnderMouse, true);
    const int rest_pill = veil_alpha(reference);
    reference.setDown(true);
    const int strong_pill = veil_alpha(reference);
    ASSERT_GT(rest_pill, 0);
    ASSERT_GT(strong_pill, rest_pill);

    SmoothButton button;
    button.resize(64, 32);
    button.set_glass(GetParam().mode, QStringLiteral("#FFFFFF"));
    enter(button, GetParam().state);
    // Indexed by the row's pill: rest_pressed has 2 and so must match strong_pill.
    const int expected[] = {0, rest_pill, strong_pill};
    EXPECT_EQ(veil_alpha(button), expected[GetParam().pill]);
}

// In rest mode the pill needs a hover or a press on an enabled button. In active mode it is strong
// without either, and stays so when disabled.
INSTANTIATE_TEST_SUITE_P(
    Rows, SmoothButtonGlass,
    ::testing::Values(GlassRow{"rest_at_rest", QStringLiteral("rest"), {}, 0},
                      GlassRow{"rest_hovered", QStringLiteral("rest"), {.hover = true}, 1},
                      GlassRow{"rest_pressed", QStringLiteral("rest"), {.down = true}, 2},
                      GlassRow{"rest_disabled_hovered", QStringLiteral("rest"), {.enabled = false, .hover = true}, 0},
                      GlassRow{"active_at_rest", QStringLiteral("active"), {}, 2},
                      GlassRow{"active_disabled", QStringLiteral("active"), {.enabled = false}, 2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SmoothButton, TheGlassAccentTintsThePill)
{
    SmoothButton plain;
    SmoothButton accented;
    for (SmoothButton *button : {&plain, &accented})
        button->resize(64, 32);
    plain.set_glass(QStringLiteral("active"), QStringLiteral("#FFFFFF"));
    accented.set_glass(QStringLiteral("active"), QStringLiteral("#FFFFFF"), QStringLiteral("#FF0000"));
    const QColor a = painted(plain).pixelColor(32, 16);
    const QColor b = painted(accented).pixelColor(32, 16);
    // Compares how far red exceeds blue in each pill, so the test asks for a tint towards the
    // accent without fixing its strength.
    EXPECT_GT(b.red() - b.blue(), a.red() - a.blue());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
