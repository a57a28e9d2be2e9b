/*
 * Exercises how a menu turns the text of its style sheet into a fill, border and radius, and what
 * then happens to its window flags, submenus and painted pixels. A table of sheets runs through
 * one parameterized test, which compares the parsed look and the sheet that reads back. The
 * remaining tests cover a parse that throws and the behaviour of a built menu. Each test makes its
 * own menu, so no look carries over.
 */
#include "ui/smooth_menu.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

using kestrune::ui::SmoothMenu;

namespace {

struct SheetRow
{
    // Becomes the suffix of the test's name, so it must be unique among the rows and use only
    // letters, digits and underscores.
    const char *name;
    QString sheet;
    SmoothMenu::Look expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type; failures then show the row's name instead of its raw bytes.
void PrintTo(const SheetRow &row, std::ostream *os)
{
    *os << row.name;
}

class SmoothMenuSheet : public ::testing::TestWithParam<SheetRow>
{
};

TEST_P(SmoothMenuSheet, TakesTheLookFromTheMenuRule)
{
    SmoothMenu menu;
    menu.setStyleSheet(GetParam().sheet);
    EXPECT_EQ(menu.look().fill, GetParam().expected.fill);
    EXPECT_EQ(menu.look().border, GetParam().expected.border);
    EXPECT_DOUBLE_EQ(menu.look().radius, GetParam().expected.radius);
    // The caller's text comes first and the menu's own rules last, since in Qt a later rule of
    // equal specificity overrides an earlier one.
    EXPECT_EQ(menu.styleSheet(), GetParam().sheet + QString::fromLatin1(SmoothMenu::PANEL_OFF));
}

const SmoothMenu::Look kDefault{};

// Only 6.5 and the default 8 occur as radii, so the 6.5 row is the one that proves the radius is
// read. In the last row the text "background-color" first occurs inside
// "selection-background-color", which gives #222222 and not #333333.
INSTANTIATE_TEST_SUITE_P(
    Rows, SmoothMenuSheet,
    ::testing::Values(
        SheetRow{"full_rule",
                 QStringLiteral("QMenu { background-color: #1A1C28; color: #F3F4F6; border: 1px solid #374151;"
                                " border-radius: 8px; padding: 4px; } QMenu::item { padding: 6px; }"),
                 {QStringLiteral("#1A1C28"), QStringLiteral("#374151"), 8.0}},
        SheetRow{"no_white_space",
                 QStringLiteral("QMenu{background:#112233;border:2px solid red;border-radius:6.5px;}"),
                 {QStringLiteral("#112233"), QStringLiteral("red"), 6.5}},
        SheetRow{"item_rules_only", QStringLiteral("QMenu::item { background: #FF0000; }"), kDefault},
        SheetRow{"selector_list_is_not_the_rule", QStringLiteral("QMenu, QWidget { background: #FF0000; }"), kDefault},
        SheetRow{"border_none_and_dashed_keep_the_colour",
                 QStringLiteral("QMenu { border: none; } QMenu { border: 1px dashed #FFFFFF; }"), kDefault},
        SheetRow{"radius_without_unit", QStringLiteral("QMenu { border-radius: 4; }"), kDefault},
        SheetRow{"unterminated_last_declaration",
                 QStringLiteral("QMenu { border: 1px solid #ABCDEF; background: #000000 }"),
                 {kDefault.fill, QStringLiteral("#ABCDEF"), 8.0}},
        SheetRow{"first_match_wins",
                 QStringLiteral("QMenu { selection-background-color: #222222; background-color: #333333; }"),
                 {QStringLiteral("#222222"), kDefault.border, 8.0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SmoothMenu, ARadiusThatIsNoNumberFailsAfterFillAndBorder)
{
    SmoothMenu menu;
    const QString before = menu.styleSheet();
    EXPECT_THROW(menu.setStyleSheet(QStringLiteral("QMenu { background: #101010; border: 1px solid #202020;"
                                                   " border-radius: 1..2px; }")),
                 std::invalid_argument);
    // Fill and border are already stored when the radius throws, while the radius keeps its
    // default and the sheet in force stays the old one.
    EXPECT_EQ(menu.look().fill, QStringLiteral("#101010"));
    EXPECT_EQ(menu.look().border, QStringLiteral("#202020"));
    EXPECT_DOUBLE_EQ(menu.look().radius, 8.0);
    EXPECT_EQ(menu.styleSheet(), before);
}

TEST(SmoothMenu, StaysFramelessAndTranslucent)
{
    SmoothMenu menu;
    EXPECT_TRUE(menu.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(menu.windowFlags().testFlag(Qt::NoDropShadowWindowHint));
    EXPECT_TRUE(menu.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(menu.styleSheet(), QString::fromLatin1(SmoothMenu::PANEL_OFF));

    // Setting window flags replaces the whole set, so the menu has to add its frameless and
    // no-shadow hints again.
    menu.setWindowFlags(Qt::Popup);
    EXPECT_TRUE(menu.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(menu.windowFlags().testFlag(Qt::NoDropShadowWindowHint));
    EXPECT_TRUE(menu.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(menu.testAttribute(Qt::WA_NoSystemBackground));
}

TEST(SmoothMenu, SubmenusInheritTheLook)
{
    SmoothMenu menu;
    menu.setStyleSheet(QStringLiteral("QMenu { background: #0A0A0A; border: 1px solid #0B0B0B; border-radius: 12px; }"));
    SmoothMenu *child = menu.addMenu(QIcon(), QStringLiteral("More"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent(), &menu);
    EXPECT_EQ(child->look().fill, QStringLiteral("#0A0A0A"));
    EXPECT_EQ(child->look().border, QStringLiteral("#0B0B0B"));
    EXPECT_DOUBLE_EQ(child->look().radius, 12.0);
    EXPECT_EQ(child->title(), QStringLiteral("More"));

    // A ready-made QMenu must still be accepted beside the overload that creates the submenu.
    QMenu plain(QStringLiteral("Plain"));
    EXPECT_EQ(menu.addMenu(&plain), plain.menuAction());
}

TEST(SmoothMenu, PaintsItsPanelWithoutAFrameOfQt)
{
    SmoothMenu menu;
    menu.setStyleSheet(QStringLiteral("QMenu { background: #FF0000; border: 1px solid #00FF00; border-radius: 8px; }"));
    menu.addAction(QStringLiteral("Entry"));
    // The fixed size puts pixel (60, 30) at the centre; grabbing renders the menu without showing
    // it.
    menu.resize(120, 60);
    const QImage image = menu.grab().toImage();
    EXPECT_EQ(image.pixelColor(60, 30).red(), 255);     // the fill inside
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);       // the rounded corner outside
}

} // namespace
