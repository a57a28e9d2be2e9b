/*
 * Checks how SmoothMenu turns a style sheet, the active theme and the picture behind it into its
 * look, margins, size and painted pixels. Data-driven rows feed sheets and backdrop greys in, and
 * the tests read back the parsed look, the resulting style sheet or pixels of a grabbed image.
 * BackdropMenu replaces the captured background with one flat grey, so the glass results don't
 * depend on what is on the screen. The active theme is shared state outside the menus: a test sets
 * it, or asserts the one it needs, before building the menu it measures. Glass colours appear in
 * the sheet only once a menu is shown, so those tests call popup before they compare.
 */
#include "ui/widgets/smooth_menu.h"

#include "ui/widgets/css_color.h"
#include "ui/glass/glass_backdrop.h"
#include "ui/glass/liquid_glass.h"
#include "ui/styles/palette.h"

#include "support/bidi_reading.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QPixmap>

#include <memory>
#include <ostream>
#include <stdexcept>

namespace KESTRUNE_TEST_FILE {

using kestrune::ui::Backdrop;
using kestrune::ui::SmoothMenu;
namespace styles = kestrune::ui::styles;

namespace {

// One sheet and the look it must give. The name doubles as the test name suffix, so it has to be
// unique and use only letters, digits and underscores.
struct SheetRow
{
    const char *name;
    QString sheet;
    SmoothMenu::Look expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SheetRow. Without it a failing row would be printed as raw bytes.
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
    // The caller's sheet comes back unchanged with PANEL_OFF appended. That equality needs an
    // active theme that leaves these colours alone; ThemesTheCallersSheet covers one that rewrites
    // them.
    EXPECT_EQ(menu.styleSheet(), GetParam().sheet + QString::fromLatin1(SmoothMenu::PANEL_OFF));
}

// Expected result wherever a sheet offers nothing usable. Rows that write 8.0 without naming a
// radius in their sheet rely on 8 being the default radius.
const SmoothMenu::Look kDefault{};

// The rows pin the limits of the parser. Only a rule whose selector is QMenu alone counts, a
// border needs the word solid, a radius needs px, and a declaration needs its closing semicolon:
// "background: #000000 }" leaves the default fill. The search for the fill isn't tied to the start
// of a property name, so in first_match_wins the tail of selection-background-color supplies
// #222222 before the real background-color is reached.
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

// The text 1..2 is accepted as a radius candidate but can't be converted, so the call throws. Fill
// and border are stored by then, while the radius and the widget's own sheet keep their earlier
// values; a caller that catches the exception is left with a partly updated look.
TEST(SmoothMenu, ARadiusThatIsNoNumberFailsAfterFillAndBorder)
{
    SmoothMenu menu;
    const QString before = menu.styleSheet();
    EXPECT_THROW(menu.setStyleSheet(QStringLiteral("QMenu { background: #101010; border: 1px solid #202020;"
                                                   " border-radius: 1..2px; }")),
                 std::invalid_argument);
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

    // setWindowFlags replaces the whole set of flags, so passing Popup alone would drop the
    // frameless and no-shadow hints unless the menu adds them back itself.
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

    // Overloads of addMenu in a derived class hide those of QMenu, so this also proves that a
    // ready-made QMenu can still be passed. The parent doesn't take ownership; plain stays a local
    // object.
    QMenu plain(QStringLiteral("Plain"));
    EXPECT_EQ(menu.addMenu(&plain), plain.menuAction());
}

TEST(SmoothMenu, PaintsItsPanelWithoutAFrameOfQt)
{
    ASSERT_TRUE(styles::set_active_theme(QStringLiteral("mica_dark")));
    SmoothMenu menu;
    menu.setStyleSheet(QStringLiteral("QMenu { background: #FF0000; border: 1px solid #00FF00; border-radius: 8px; }"));
    menu.addAction(QStringLiteral("Entry"));
    // A fixed size puts pixel (60, 30) in the centre of the panel. The coordinates are image
    // pixels, so they match widget positions at a device pixel ratio of 1.
    menu.resize(120, 60);
    const QImage image = menu.grab().toImage();
    EXPECT_EQ(image.pixelColor(60, 30).red(), 255);     // the fill inside
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);       // the rounded corner outside
}

} // namespace

namespace {

// A menu whose backdrop is a plain picture of one grey, or none at all.
class BackdropMenu : public SmoothMenu
{
public:
    explicit BackdropMenu(std::optional<int> grey)
        : m_grey(grey)
    {
    }

protected:
    // Called for the area behind the menu. The picture has exactly the requested size, and a null
    // result stands for a backdrop that couldn't be had.
    std::shared_ptr<Backdrop> take_backdrop(const QRect &global_rect) const override
    {
        if (!m_grey)
            return nullptr;
        QImage image(global_rect.size(), QImage::Format_RGB32);
        image.fill(QColor(*m_grey, *m_grey, *m_grey));
        return std::make_shared<Backdrop>(image);
    }

private:
    // A grey level from 0 to 255, used for all three channels; empty means no backdrop.
    std::optional<int> m_grey;
};

// The entries have a text colour of their own on QMenu::item, so a glass colour set on QMenu alone
// wouldn't reach them.
const QString kTraySheet = QStringLiteral(
    "QMenu { background-color: #1A1C28; color: #F3F4F6; border: 1px solid #374151; border-radius: 8px; padding: 4px; }"
    " QMenu::item { padding: 6px 18px; color: #E5E7EB; } QMenu::item:selected { background-color: #2A2D3A; }");

// Gives every menu the same four entries and separator, which lets tests compare the sizes of two
// menus directly.
void fill_entries(QMenu &menu)
{
    for (const char *entry : {"Open", "Rename", "Remove"})
        menu.addAction(QString::fromLatin1(entry));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Exit"));
}

struct GlassColourRow
{
    const char *name;
    std::optional<int> grey;
    QString text;
    QString highlight;
    QString separator;
};

void PrintTo(const GlassColourRow &row, std::ostream *os)
{
    *os << row.name;
}

class SmoothMenuGlassColours : public ::testing::TestWithParam<GlassColourRow>
{
};

TEST_P(SmoothMenuGlassColours, FollowTheBackdropBehindTheMenu)
{
    const GlassColourRow &row = GetParam();
    ASSERT_EQ(styles::active_theme(), kestrune::ui::THEME_KEY);
    BackdropMenu menu(row.grey);
    menu.setStyleSheet(kTraySheet);
    fill_entries(menu);
    // popup returns at once, whereas exec would block in its own event loop until the menu closed.
    menu.popup(QPoint(40, 40));
    ASSERT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.backdrop() != nullptr, row.grey.has_value());
    // The glass rules follow the base sheet because, at equal specificity, the later rule wins in
    // a Qt style sheet. The text colour names QMenu::item as well, to override the colour the tray
    // sheet sets there.
    const QString expected = menu.baseStyleSheet() + QStringLiteral(" QMenu, QMenu::item { color: ") + row.text
                             + QStringLiteral("; } QMenu::item:selected { background-color: ") + row.highlight
                             + QStringLiteral("; color: ") + row.text
                             + QStringLiteral("; } QMenu::separator { background: ") + row.separator
                             + QStringLiteral("; }");
    EXPECT_EQ(menu.styleSheet(), expected);

    // A second show starts again from the base sheet; nothing piles up.
    menu.hide();
    menu.popup(QPoint(40, 40));
    EXPECT_EQ(menu.styleSheet(), expected);
}

// Grey 240 gives dark text on a stronger white highlight, grey 30 gives light text, and a missing
// backdrop gives the same colours as the dark one. The rows don't pin the grey at which the text
// flips.
INSTANTIATE_TEST_SUITE_P(
    Rows, SmoothMenuGlassColours,
    ::testing::Values(GlassColourRow{"light", 240, QStringLiteral("#111827"),
                                     QStringLiteral("rgba(255, 255, 255, 0.45)"),
                                     QStringLiteral("rgba(17, 24, 39, 0.16)")},
                      GlassColourRow{"dark", 30, QStringLiteral("#F3F4F6"), QStringLiteral("rgba(255, 255, 255, 0.16)"),
                                     QStringLiteral("rgba(255, 255, 255, 0.16)")},
                      GlassColourRow{"no_backdrop", std::nullopt, QStringLiteral("#F3F4F6"),
                                     QStringLiteral("rgba(255, 255, 255, 0.16)"),
                                     QStringLiteral("rgba(255, 255, 255, 0.16)")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SmoothMenu, GlassKeepsItsBodyInsideTheMarginsAndTheShadowBand)
{
    ASSERT_EQ(styles::active_theme(), kestrune::ui::THEME_KEY);
    SmoothMenu menu;
    EXPECT_EQ(menu.contentsMargins(), QMargins(3, 1, 3, kestrune::ui::SHADOW_SPACE));
    menu.resize(200, 300);
    // The body is the widget less its margins, inset by another half pixel. For 200 by 300 the
    // left edge is 3 + 0.5 = 3.5, the right 200 - 3 - 0.5 = 196.5 and the top 1 + 0.5 = 1.5. The
    // bottom, 300 - SHADOW_SPACE - 0.5, is written as 285.5, which holds for a SHADOW_SPACE of 14;
    // changing that constant means changing this number.
    EXPECT_EQ(menu._glass_rect(), QRectF(QPointF(3.5, 1.5), QPointF(196.5, 285.5)));
}

TEST(SmoothMenu, PlainThemesLeaveTheMarginsAlone)
{
    ASSERT_TRUE(styles::set_active_theme(QStringLiteral("oled_black")));
    SmoothMenu menu;
    EXPECT_EQ(menu.contentsMargins(), QMargins());
    menu.resize(200, 300);
    // With no margins only the half pixel inset remains.
    EXPECT_EQ(menu._glass_rect(), QRectF(QPointF(0.5, 0.5), QPointF(199.5, 299.5)));
}

// Pixmap copies share a cache key until one of them is painted on or replaced, so an equal key
// proves that the glass wasn't rendered again. grab paints synchronously, so no event loop is
// needed between the steps.
TEST(SmoothMenu, RepaintsWhileOpenReuseTheGlass)
{
    BackdropMenu menu(120);
    fill_entries(menu);
    menu.popup(QPoint(10, 10));
    (void)menu.grab();
    const QPixmap first = menu.cached_glass_pixmap();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), menu.size());
    (void)menu.grab();
    (void)menu.grab();
    EXPECT_EQ(menu.cached_glass_pixmap().cacheKey(), first.cacheKey());

    // Another size, and another show (a new backdrop), paint it again.
    menu.resize(menu.width() + 20, menu.height());
    (void)menu.grab();
    const qint64 resized = menu.cached_glass_pixmap().cacheKey();
    EXPECT_NE(resized, first.cacheKey());
    menu.hide();
    menu.popup(QPoint(10, 10));
    (void)menu.grab();
    EXPECT_NE(menu.cached_glass_pixmap().cacheKey(), resized);
}

TEST(SmoothMenu, GlassIsPaintedWithoutABackdropToo)
{
    BackdropMenu menu(std::nullopt);
    fill_entries(menu);
    menu.popup(QPoint(10, 10));
    const QImage image = menu.grab().toImage();
    // The body rectangle, not the image centre, picks the pixel, because the shadow band makes the
    // bottom margin larger than the top one.
    const QRectF body = menu._glass_rect();
    EXPECT_GT(image.pixelColor(body.center().toPoint()).alpha(), 0);
    EXPECT_EQ(image.pixelColor(0, image.height() - 1).alpha(), 0);  // beyond body and shadow
}

struct PlainColourRow
{
    const char *name;
    QString fill;
    QString border;
    // The colour before theming; the test passes it through theme_qcolor, so the row stays valid
    // if the theme's palette changes.
    QString expected_fill;
};

void PrintTo(const PlainColourRow &row, std::ostream *os)
{
    *os << row.name;
}

class SmoothMenuPlainPanel : public ::testing::TestWithParam<PlainColourRow>
{
};

TEST_P(SmoothMenuPlainPanel, IsFilledWithTheThemedColour)
{
    ASSERT_TRUE(styles::set_active_theme(QStringLiteral("frosted_smoke")));
    const PlainColourRow &row = GetParam();
    SmoothMenu menu;
    // With radius 16 and the half pixel inset the corner arc is centred at (16.5, 16.5). The
    // middle of pixel (3, 3) lies 13 away on both axes, about 18.4 in all, which is beyond the
    // arc.
    menu.setStyleSheet(QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 16px; }")
                           .arg(row.fill, row.border));
    menu.resize(120, 80);
    const QImage image = menu.grab().toImage();
    const QColor expected = styles::theme_qcolor(QColor(row.expected_fill));
    const QColor inside = image.pixelColor(60, 40);
    // rgb() leaves the alpha out, so this compares the colour only and says nothing about how
    // opaque the panel is.
    EXPECT_EQ(inside.rgb(), expected.rgb()) << inside.name().toStdString();
    // A radius of 16 leaves the pixel 3 in from the corner outside the panel.
    EXPECT_EQ(image.pixelColor(3, 3).alpha(), 0);
}

// The word none isn't a valid colour, so the second row shows the built-in fallback fill.
INSTANTIATE_TEST_SUITE_P(
    Rows, SmoothMenuPlainPanel,
    ::testing::Values(PlainColourRow{"dark_fill_is_themed", QStringLiteral("#1A1C28"), QStringLiteral("#374151"),
                                     QStringLiteral("#1A1C28")},
                      PlainColourRow{"no_colour_falls_back", QStringLiteral("none"), QStringLiteral("none"),
                                     QStringLiteral("#1E1E28")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SmoothMenu, ThemesTheCallersSheet)
{
    ASSERT_TRUE(styles::set_active_theme(QStringLiteral("oled_black")));
    SmoothMenu menu;
    menu.setStyleSheet(kTraySheet);
    EXPECT_EQ(menu.baseStyleSheet(), styles::theme_qss(kTraySheet) + QString::fromLatin1(SmoothMenu::PANEL_OFF));
    // Guards the line above: if theme_qss returned its input unchanged, that comparison would pass
    // without proving any theming.
    EXPECT_NE(menu.baseStyleSheet(), kTraySheet + QString::fromLatin1(SmoothMenu::PANEL_OFF));
    EXPECT_EQ(menu.styleSheet(), menu.baseStyleSheet());
}

// The tray menu is made once and kept across theme switches.
TEST(SmoothMenu, AKeptGlassMenuIsReadableAndSizedRightAfterASwitchToAPlainTheme)
{
    BackdropMenu menu(240);  // a light wallpaper: dark glass text
    menu.setStyleSheet(kTraySheet);
    fill_entries(menu);
    menu.popup(QPoint(20, 20));
    // Confirms that the dark glass text really got into the sheet; otherwise its absence after the
    // switch would prove nothing.
    ASSERT_TRUE(menu.styleSheet().contains(QStringLiteral("#111827")));
    menu.hide();

    ASSERT_TRUE(styles::set_active_theme(QStringLiteral("oled_black")));
    // Nothing is called on the menu between the theme switch and this show, so popup itself has to
    // drop the glass margins and colours and theme the caller's sheet anew.
    menu.popup(QPoint(20, 20));
    EXPECT_EQ(menu.contentsMargins(), QMargins());
    EXPECT_EQ(menu.glass_margins(), QMargins());
    EXPECT_EQ(menu.styleSheet(), styles::theme_qss(kTraySheet) + QString::fromLatin1(SmoothMenu::PANEL_OFF));
    EXPECT_FALSE(menu.styleSheet().contains(QStringLiteral("#111827")));
    // The menu must be measured after its margins and sheet have changed; a size kept from the
    // glass show would differ from the new hint.
    EXPECT_EQ(menu.size(), menu.sizeHint());

    // Built under the plain theme from the start, this menu is the reference for a size with no
    // trace of glass.
    SmoothMenu fresh;
    fresh.setStyleSheet(kTraySheet);
    fill_entries(fresh);
    EXPECT_EQ(menu.sizeHint(), fresh.sizeHint());
}

TEST(SmoothMenu, AKeptPlainMenuOpensWithTheShadowBandAfterASwitchToGlass)
{
    ASSERT_TRUE(styles::set_active_theme(QStringLiteral("mica_dark")));
    BackdropMenu menu(30);
    menu.setStyleSheet(kTraySheet);
    fill_entries(menu);
    menu.popup(QPoint(20, 20));
    // Height without any glass margins, the baseline for the sum checked further down.
    const QSize plain = menu.size();
    menu.hide();

    ASSERT_TRUE(styles::set_active_theme(QStringLiteral("liquid_glass")));
    // Opened at the bottom of the screen, QMenu lifts the popup by the size
    // it measured; measured without the shadow band, the menu would hang
    // off the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    menu.popup(QPoint(20, screen.bottom() - 2));
    EXPECT_EQ(menu.contentsMargins(), QMargins(3, 1, 3, kestrune::ui::SHADOW_SPACE));
    EXPECT_EQ(menu.size(), menu.sizeHint());
    // The glass adds its top margin of 1 and the shadow band below, and the entries themselves
    // must keep their height.
    EXPECT_EQ(menu.height(), plain.height() + 1 + kestrune::ui::SHADOW_SPACE);
    EXPECT_TRUE(screen.contains(menu.geometry()))
        << "menu bottom " << menu.geometry().bottom() << ", screen bottom " << screen.bottom();
}

TEST(SmoothMenu, ASubmenuWithAnIconTakesTheParentsLook)
{
    SmoothMenu menu;
    menu.setStyleSheet(QStringLiteral("QMenu { background: #0A0A0A; border: 1px solid #0B0B0B; border-radius: 5px; }"));
    QPixmap dot(8, 8);
    dot.fill(Qt::red);
    SmoothMenu *child = menu.addMenu(QIcon(dot), QStringLiteral("Sort"));
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(child->icon().isNull());
    // Calling last() on an empty list isn't allowed, so this has to stop the test first.
    ASSERT_FALSE(menu.actions().isEmpty());
    EXPECT_EQ(child->menuAction(), menu.actions().last());
    EXPECT_DOUBLE_EQ(child->look().radius, 5.0);
    // The child receives the parsed look as values, not the parent's sheet, so its own sheet holds
    // nothing but PANEL_OFF.
    EXPECT_EQ(child->styleSheet(), QString::fromLatin1(SmoothMenu::PANEL_OFF));
    SmoothMenu *titled = menu.addMenu(QStringLiteral("Plain"));
    EXPECT_EQ(titled->look().fill, QStringLiteral("#0A0A0A"));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE

namespace KESTRUNE_TEST_FILE {

// Right to left an English entry keeps its dots, brackets and emoji where
// it wrote them, an Arabic entry reads right to left, and a shortcut
// stands apart; left to right every entry is laid out as written.
TEST(SmoothMenu, EachEntryReadsInItsOwnDirection)
{
    using kestrune::test::seen_left_to_right;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        kestrune::ui::SmoothMenu menu;
        menu.setLayoutDirection(direction);
        QAction *english = menu.addAction(QString::fromUtf8("\U0001F4E4 Share / Export Workspaces (.kestrune)..."));
        QAction *arabic = menu.addAction(QStringLiteral("\u062D\u0648\u0644 Kestrune..."));
        QAction *keyed = menu.addAction(QStringLiteral("Undo"));
        keyed->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
        // Some platforms hide shortcuts in context menus; this asks for it explicitly, so the
        // entry text has a shortcut part to check.
        keyed->setShortcutVisibleInContextMenu(true);
        if (direction == Qt::LeftToRight) {
            // Exact equality: left to right, nothing may be added to the text, not even an
            // invisible direction mark.
            EXPECT_EQ(menu.entry_text(english), english->text());
            EXPECT_EQ(menu.entry_text(arabic), arabic->text());
            continue;
        }
        // The comparison uses the order in which the characters are seen, because the stored text
        // alone doesn't show where dots and brackets end up on screen.
        const QString english_seen = seen_left_to_right(menu.entry_text(english), direction);
        EXPECT_TRUE(english_seen.contains(QStringLiteral("/ Export Workspaces (.kestrune)..."))) << english_seen.toStdString();
        const QString arabic_seen = seen_left_to_right(menu.entry_text(arabic), direction);
        // Read right to left, the Arabic word stands at the right edge and the closing dots at the
        // far left, so seen from the left the entry begins with the dots and then Kestrune.
        EXPECT_TRUE(arabic_seen.startsWith(QStringLiteral("...Kestrune"))) << arabic_seen.toStdString();
        // QMenu draws whatever follows a tab in the shortcut column, so label and shortcut must be
        // joined by exactly one.
        const QStringList keyed_parts = menu.entry_text(keyed).split(QLatin1Char('\t'));
        ASSERT_EQ(keyed_parts.size(), 2) << "the shortcut keeps its own column";
        EXPECT_TRUE(seen_left_to_right(keyed_parts.at(1), direction).contains(QStringLiteral("Ctrl+Z")));
    }
}

} // namespace KESTRUNE_TEST_FILE
