/*
 * Sets up bare widgets with apply_window_theme and reads back their style sheet, icon and dynamic
 * properties, then runs a table of colour texts through css_color. The window tests pin that the
 * tooltip rules are appended to a window's own sheet once, and not at all when it already has such
 * a rule.
 */
#include "ui/common.h"
#include "ui/widgets/css_color.h"
#include "ui/glass/liquid_glass.h"
#include "ui/widgets/smooth_corners.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include <optional>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using kestrune::ui::apply_window_theme;
using kestrune::ui::FLUENT_TOOLTIP_STYLESHEET;

namespace {

int count(const QString &sheet, const QString &part)
{
    return static_cast<int>(sheet.count(part));
}

TEST(WindowTheme, SheetlessWindowGetsALineBreakAndTheTooltipSheet)
{
    QWidget window;
    apply_window_theme(&window);
    // The tooltip sheet starts with a line break of its own, so the result begins with two; the
    // joining one is expected even when there is nothing before it.
    EXPECT_EQ(window.styleSheet(), QLatin1Char('\n') + FLUENT_TOOLTIP_STYLESHEET);
}

TEST(WindowTheme, SecondSetUpAddsNothingTwice)
{
    QWidget window;
    const QString own = QStringLiteral("QWidget { background: #123456; }");
    window.setStyleSheet(own);
    apply_window_theme(&window);
    apply_window_theme(&window);
    // The second call must leave the sheet exactly as the first one made it, with the window's own
    // rule still in front.
    EXPECT_EQ(window.styleSheet(), own + QLatin1Char('\n') + FLUENT_TOOLTIP_STYLESHEET);
    EXPECT_EQ(count(window.styleSheet(), QStringLiteral("QToolTip {")), 1);
    EXPECT_TRUE(window.property(kestrune::ui::WINDOW_GLASS_HOOKED_PROP).toBool());
}

TEST(WindowTheme, SheetWithATooltipRuleIsLeftAlone)
{
    QWidget window;
    const QString own = QStringLiteral("QToolTip { color: red; }");
    window.setStyleSheet(own);
    apply_window_theme(&window);
    EXPECT_EQ(window.styleSheet(), own);
}

TEST(WindowTheme, NullTitleIconMeansTheApplicationIcon)
{
    QWidget plain;
    apply_window_theme(&plain, QIcon());
    // QIcon has no equality operator. Copies of one icon share their cache key, so equal keys mean
    // the same icon and not merely a similar picture.
    EXPECT_EQ(plain.windowIcon().cacheKey(), kestrune::ui::get_app_icon().cacheKey());

    QPixmap red(16, 16);
    red.fill(Qt::red);
    const QIcon own(red);
    QWidget titled;
    apply_window_theme(&titled, own);
    EXPECT_EQ(titled.windowIcon().cacheKey(), own.cacheKey());
}

TEST(WindowTheme, ShownWindowIsHookedForSmoothCorners)
{
    QWidget window;
    apply_window_theme(&window);
    window.show();
    // Either property is enough: the hooked flag set to true, or a stored style base of any value.
    EXPECT_TRUE(window.property(kestrune::ui::smooth_prop::hooked).toBool()
                || window.property(kestrune::ui::smooth_prop::style_base).isValid());
}

// An empty expected value means that the text must give no colour, which differs from a colour
// with zero alpha.
struct CssRow
{
    const char *name;
    std::optional<QString> text;
    std::optional<QRgb> expected;
};

// The forms the painted widgets meet; the reader's own suite covers the rest.
TEST(CssColor, ReadsEveryFormPaintedWidgetsMeet)
{
    // An alpha up to 1 is a share of 255, so 0.3 gives 76.5 and is expected as 76; a larger one
    // counts on the byte scale, so 1.5 is expected as 2. Eight hex digits put alpha first:
    // #80FF0000 is red with alpha 128.
    const std::vector<CssRow> rows = {
        {"three blanks", QStringLiteral("   "), std::nullopt},
        {"None with blanks", QStringLiteral("  None "), std::nullopt},
        {"TRANSPARENT", QStringLiteral("TRANSPARENT"), std::nullopt},
        {"opaque red", QStringLiteral("rgb(255, 0, 0)"), qRgba(255, 0, 0, 255)},
        {"zero alpha is a colour", QStringLiteral("rgba(0, 0, 0, 0)"), qRgba(0, 0, 0, 0)},
        {"alpha one", QStringLiteral("rgba(10, 20, 30, 1)"), qRgba(10, 20, 30, 255)},
        {"alpha 1.5 on the byte scale", QStringLiteral("rgba(10, 20, 30, 1.5)"), qRgba(10, 20, 30, 2)},
        {"alpha 0.3", QStringLiteral("rgba(10, 20, 30, 0.3)"), qRgba(10, 20, 30, 76)},
        {"channel cut", QStringLiteral("rgb( 12.9 , 0 , 0 )"), qRgba(12, 0, 0, 255)},
        {"space before parenthesis", QStringLiteral("rgb (1, 2, 3)"), std::nullopt},
        {"percentage", QStringLiteral("rgb(50%, 0, 0)"), std::nullopt},
        {"negative", QStringLiteral("rgb(-1, 0, 0)"), std::nullopt},
        {"two components", QStringLiteral("rgb(1, 2)"), std::nullopt},
        {"short hex", QStringLiteral("#fff"), qRgba(255, 255, 255, 255)},
        {"hex with blanks", QStringLiteral("  #FF8800 "), qRgba(255, 136, 0, 255)},
        {"colour name", QStringLiteral("steelblue"), qRgba(70, 130, 180, 255)},
        {"alpha first", QStringLiteral("#80FF0000"), qRgba(255, 0, 0, 128)},
    };
    for (const CssRow &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QColor> got = kestrune::ui::css_color(row.text);
        // Once both sides agree on having a value, testing one of them is enough to dereference
        // both below.
        ASSERT_EQ(got.has_value(), row.expected.has_value());
        if (got) {
            EXPECT_EQ(got->rgba(), *row.expected);
        }
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
