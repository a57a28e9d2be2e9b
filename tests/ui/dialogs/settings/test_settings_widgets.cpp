// The settings window's self-contained pieces: the theme tile order and
// caption, the theme tiles with their swatches, the live dock preview, the
// workspace order rows, the combo box that leaves the wheel to the card
// column, and the fence swatch's sheet.

#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/dialogs/settings/settings_dock_preview.h"
#include "ui/dialogs/settings/settings_fence_swatch.h"
#include "ui/dialogs/settings/settings_order_rows.h"
#include "ui/dialogs/settings/settings_theme_card.h"
#include "ui/styles/dock_themes.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <array>
#include <memory>
#include <vector>
#include <ostream>
#include <string>

namespace KESTRUNE_TEST_FILE {

namespace {

using kestrune::core::Workspace;
using kestrune::ui::DockCapsuleFrame;
using kestrune::ui::DockWorkspaceButton;
using kestrune::ui::dialogs::_NoWheelComboBox;
using kestrune::ui::dialogs::_WorkspaceOrderItemDelegate;
using kestrune::ui::dialogs::DockLivePreviewWidget;
using kestrune::ui::dialogs::ThemeSwatch;
namespace styles = kestrune::ui::styles;

// The lookup result is dereferenced unchecked, so the key must be in the table. Tests that alter
// an entry take a copy first.
const styles::DockThemeEntry &entry_of(const char *key)
{
    return *styles::find_dock_theme(QLatin1String(key));
}

// Draws the widget and its children on a transparent image without the window background, so two
// renderings differ only by what the widgets themselves paint.
QImage render(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// For cases that switch the theme. The active theme outlives a case, so it is cleared even when
// the case stops early.
class ActiveTheme : public ::testing::Test
{
protected:
    void TearDown() override { styles::set_active_theme(std::nullopt); }
};

// ---- tile order and caption ---------------------------------------------

TEST(ThemeGridOrder, PutsTheDefaultFirstAndFindsEveryKeyInTheTable)
{
    // The whole list is compared, so a missing, doubled or moved key fails, not only a wrong first
    // one.
    const QStringList expected{QStringLiteral("liquid_glass"), QStringLiteral("ultra_glass"),
                               QStringLiteral("frosted_smoke"), QStringLiteral("mica_dark"),
                               QStringLiteral("oled_black")};
    QStringList seen;
    for (QLatin1StringView key : styles::THEME_GRID_ORDER) {
        seen << QString(key);
        // Other cases dereference the lookup for these keys without a check and rely on this.
        EXPECT_NE(styles::find_dock_theme(key), nullptr) << key.data();
    }
    EXPECT_EQ(seen, expected);
}

TEST(ThemeShortName, OnlyUltraGlassShortensItsNameAndAMissingOneFallsBackToTheName)
{
    for (const styles::DockThemeEntry &entry : styles::DOCK_THEMES) {
        // Compares what is shown with the full name, so a short name that merely repeats the name
        // counts as no difference.
        const bool differs = styles::shown_short_name(entry) != entry.name;
        EXPECT_EQ(differs, entry.key == styles::ULTRA_GLASS) << entry.key.data();
    }
    // A copy, so that blanking the short name leaves the shared table alone.
    styles::DockThemeEntry bare = entry_of("mica_dark");
    bare.short_name = {};
    EXPECT_EQ(styles::shown_short_name(bare), QLatin1String("Mica Dark"));
}

// A stored theme key and the whole caption expected for it.
struct CaptionRow
{
    const char *key;
    const char *line;
};

// GoogleTest finds this by argument type and prints the key in place of the struct's raw bytes.
void PrintTo(const CaptionRow &row, std::ostream *os)
{
    *os << '"' << row.key << '"';
}

class ActiveThemeLine : public ::testing::TestWithParam<CaptionRow>
{
};

// A stored key is free text: one that names no theme is never echoed, so
// markup in it can reach no label.
TEST_P(ActiveThemeLine, ShowsTheThemesTextsOrTheGlassThemesForAnUnknownKey)
{
    const QString line = styles::active_theme_line(QString::fromUtf8(GetParam().key));
    EXPECT_EQ(line, QString::fromUtf8(GetParam().line));
    EXPECT_FALSE(line.contains(QLatin1Char('<')));
}

// The last three rows all fall back to the glass theme: an empty key, a key that differs only in
// case (so lookup is case-sensitive) and a key with markup in it.
INSTANTIATE_TEST_SUITE_P(
    Keys, ActiveThemeLine,
    ::testing::Values(CaptionRow{"ultra_glass", "Ultra Acrylic \u00B7 Navy-tinted frosted glass"},
                      CaptionRow{"oled_black", "OLED Midnight \u00B7 Pure black surfaces, crisp edges"},
                      CaptionRow{"liquid_glass", "Liquid Glass \u00B7 Clear glass, light-catching edges (Default)"},
                      CaptionRow{"", "Liquid Glass \u00B7 Clear glass, light-catching edges (Default)"},
                      CaptionRow{"Mica_Dark", "Liquid Glass \u00B7 Clear glass, light-catching edges (Default)"},
                      CaptionRow{"<b>aurora</b>", "Liquid Glass \u00B7 Clear glass, light-catching edges (Default)"}));

// ---- theme swatch -------------------------------------------------------

TEST_F(ActiveTheme, ASwatchPaintsItsOwnThemesCapsuleOverTheSameBackdrop)
{
    ThemeSwatch ultra(QStringLiteral("ultra_glass"));
    EXPECT_EQ(ultra.size(), QSize(26, 18));
    // Without this the swatch would swallow presses meant for the tile it sits on.
    EXPECT_TRUE(ultra.testAttribute(Qt::WA_TransparentForMouseEvents));
    const QImage ultra_image = render(ultra);
    // The dot on the capsule's left end, and the teal corner of the backdrop.
    EXPECT_EQ(QColor(ultra_image.pixel(7, 9)), QColor(QStringLiteral("#60A5FA")));
    const QColor corner(ultra_image.pixel(22, 15));
    EXPECT_GT(corner.green(), corner.red());

    // Each new image is compared with all earlier ones, so in the end every pair of themes has
    // been told apart.
    QList<QImage> seen{ultra_image};
    for (QLatin1StringView key : styles::THEME_GRID_ORDER) {
        if (key == styles::ULTRA_GLASS)
            continue;
        // Braces are needed: with round brackets the line would declare a function taking a
        // QString named key.
        ThemeSwatch swatch{QString(key)};
        const QImage image = render(swatch);
        EXPECT_FALSE(seen.contains(image)) << key.data();
        seen << image;
    }
    // An unknown key paints the ultra_glass swatch, whereas the caption for an unknown key falls
    // back to liquid_glass. The two fallbacks differ, and each has its own case here.
    for (const QString &unknown : {QStringLiteral("aurora"), QString(), QStringLiteral("<b>x</b>")}) {
        ThemeSwatch swatch(unknown);
        EXPECT_EQ(render(swatch), ultra_image) << qPrintable(unknown);
    }
}

// The swatches of the plain themes are their own colours: switching the
// active theme must not recolour them.
TEST_F(ActiveTheme, ThePlainThemesSwatchesDoNotFollowTheActiveTheme)
{
    for (const styles::DockThemeEntry &own : styles::DOCK_THEMES) {
        // The glass theme's own swatch is left out; this case makes no claim about it.
        if (own.key == styles::LIQUID_GLASS)
            continue;
        ThemeSwatch swatch{QString(own.key)};
        styles::set_active_theme(QString(styles::LIQUID_GLASS));
        // One swatch object is painted again under every theme, so the check covers colours looked
        // up while painting as well as those fixed at construction.
        const QImage under_glass = render(swatch);
        for (const styles::DockThemeEntry &active : styles::DOCK_THEMES) {
            styles::set_active_theme(QString(active.key));
            EXPECT_EQ(render(swatch), under_glass) << own.key.data() << " under " << active.key.data();
        }
    }
}

// ---- theme tile ---------------------------------------------------------

// Every colour of a tile sheet is kept out of the theme's recolouring; the
// corner radius is not a colour and carries no marker.
void expect_colours_kept(const QString &sheet)
{
    // Captures a property and its value up to the semicolon. Braces are barred from the value, so
    // a selector such as ThemeCard:hover is not taken for a declaration. A last declaration
    // without a semicolon would go unnoticed.
    static const QRegularExpression declaration(QStringLiteral("([a-z-]+)\\s*:\\s*([^;{}]+);"));
    int colours = 0;
    for (const QRegularExpressionMatch &match : declaration.globalMatch(sheet)) {
        const QString value = match.captured(2).trimmed();
        // Only rgba() and # values count as colours. A named one such as transparent is treated
        // like a length and must carry no marker.
        const bool colour = value.contains(QStringLiteral("rgba(")) || value.contains(QLatin1Char('#'));
        // Checked both ways: a colour without the marker fails, and so does a marker on something
        // that is not a colour.
        EXPECT_EQ(value.endsWith(QLatin1Char(' ') + styles::KEEP_COLOR), colour) << qPrintable(match.captured(0));
        colours += colour ? 1 : 0;
    }
    // A sheet in which no colour was found would otherwise pass with nothing checked.
    EXPECT_GT(colours, 0) << qPrintable(sheet);
}

// Takes one tile from plain to selected and back, checking that set_is_selected stores the mark
// and that update_style is what puts it on screen.
TEST(ThemeCardLook, SheetsFollowIsSelectedOnlyWhenUpdateStyleRuns)
{
    ThemeCard card(QStringLiteral("mica_dark"), entry_of("mica_dark"));
    // The sheets select the tile by this class name. Moving the class into a namespace would
    // change the name Qt reports, and the rules would stop matching.
    EXPECT_EQ(QString::fromLatin1(card.metaObject()->className()), QStringLiteral("ThemeCard"));
    EXPECT_EQ(card.height(), ThemeCard::HEIGHT);
    // With no minimum width and an ignored width hint, a long theme name cannot push its grid
    // column wider than the others.
    EXPECT_EQ(card.minimumWidth(), 0);
    EXPECT_EQ(card.sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    EXPECT_EQ(card.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(card.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(card.toolTip(), QStringLiteral("Mica Dark \u2014 Neutral Windows 11 dark grey"));
    EXPECT_EQ(card.name_lbl()->text(), QStringLiteral("Mica Dark"));
    EXPECT_EQ(card.styleSheet(), ThemeCard::unselected_qss());
    EXPECT_TRUE(card.check_lbl()->text().isEmpty());
    EXPECT_TRUE(card.name_lbl()->styleSheet().startsWith(QStringLiteral("color: #F8FAFC ") + styles::KEEP_COLOR));

    card.set_is_selected(true);
    // Still the old sheet: the mark has moved but nothing has been restyled yet.
    EXPECT_EQ(card.styleSheet(), ThemeCard::unselected_qss());
    card.update_style();
    EXPECT_EQ(card.styleSheet(), ThemeCard::selected_qss());
    EXPECT_EQ(card.check_lbl()->text(), QStringLiteral("\u2713"));
    EXPECT_TRUE(card.name_lbl()->styleSheet().startsWith(QStringLiteral("color: #FFFFFF ") + styles::KEEP_COLOR));

    card.set_is_selected(false);
    card.update_style();
    EXPECT_EQ(card.styleSheet(), ThemeCard::unselected_qss());
    EXPECT_TRUE(card.check_lbl()->text().isEmpty());

    expect_colours_kept(ThemeCard::selected_qss());
    expect_colours_kept(ThemeCard::unselected_qss());
    expect_colours_kept(card.check_lbl()->styleSheet());
    // The hover rule exists in the plain sheet alone, which is why the chosen tile does not react
    // to the pointer.
    EXPECT_TRUE(ThemeCard::unselected_qss().contains(QStringLiteral("ThemeCard:hover")));
    EXPECT_FALSE(ThemeCard::selected_qss().contains(QStringLiteral(":hover")));
}

// Counts the restyles Qt delivers to one widget.
class RestyleCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Qt sends StyleChange to a widget when its style or style sheet is set again, even to the
        // same text.
        if (event->type() == QEvent::StyleChange)
            ++count;
        // False lets the event go on to the widget, so counting does not alter the behaviour being
        // counted.
        return false;
    }
};

// The window marks the clicked tile and restyles every tile; a tile whose
// mark did not move must not be restyled (Qt restyles on every set), and
// the tiles whose mark moved show it.
TEST(ThemeCardLook, OnlyTilesWhoseMarkChangedAreRestyled)
{
    // This order fixes the meaning of the flags in Step::restyled: flag 0 is ultra_glass, flag 4
    // is liquid_glass.
    const char *keys[] = {"ultra_glass", "frosted_smoke", "mica_dark", "oled_black", "liquid_glass"};
    // Shown, as in the window: Qt restyles only widgets it has styled once.
    QWidget host;
    auto *row = new QHBoxLayout(&host);
    std::vector<ThemeCard *> tiles;
    for (const char *key : keys) {
        tiles.push_back(new ThemeCard(QLatin1String(key), entry_of(key), false, &host));
        row->addWidget(tiles.back());
    }
    host.show();
    // Visits all tiles on every click, as the window does. Skipping the unchanged ones is left to
    // update_style.
    const auto click = [&tiles](const QString &chosen) {
        for (ThemeCard *tile : tiles) {
            tile->set_is_selected(tile->key() == chosen);
            tile->update_style();
        }
    };
    // Sets the starting state before any counter is installed, so the restyle it causes is not
    // counted.
    click(QStringLiteral("liquid_glass"));

    // One click and, for each tile in the order of keys, whether that click may restyle it.
    struct Step
    {
        const char *chosen;
        std::array<bool, 5> restyled;
    };
    // The steps build on each other and cannot be reordered. First the mark goes from liquid_glass
    // (4) to mica_dark (2), so these two change. The same click again changes nothing. Then it
    // goes from mica_dark (2) to ultra_glass (0).
    const Step steps[] = {
        {"mica_dark", {false, false, true, false, true}},
        {"mica_dark", {false, false, false, false, false}},
        {"ultra_glass", {true, false, true, false, false}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.chosen);
        // Held by pointer because a QObject can be neither copied nor moved, and the filters need
        // addresses that stay put while the vector grows.
        std::vector<std::unique_ptr<RestyleCounter>> tile_counts;
        std::vector<std::unique_ptr<RestyleCounter>> name_counts;
        for (ThemeCard *tile : tiles) {
            tile_counts.push_back(std::make_unique<RestyleCounter>());
            name_counts.push_back(std::make_unique<RestyleCounter>());
            tile->installEventFilter(tile_counts.back().get());
            // The name label has a sheet of its own, so a needless restyle of it would not show in
            // the tile's count.
            tile->name_lbl()->installEventFilter(name_counts.back().get());
        }
        click(QLatin1String(step.chosen));
        for (size_t i = 0; i < tiles.size(); ++i) {
            const ThemeCard &tile = *tiles[i];
            SCOPED_TRACE(tile.key().toStdString());
            // Only whether a restyle came is compared; how many StyleChange events Qt sends for
            // one is left open.
            EXPECT_EQ(tile_counts[i]->count > 0, step.restyled[i]);
            EXPECT_EQ(name_counts[i]->count > 0, step.restyled[i]);
            const bool chosen = tile.key() == QLatin1String(step.chosen);
            EXPECT_EQ(tile.styleSheet(), chosen ? ThemeCard::selected_qss() : ThemeCard::unselected_qss());
            EXPECT_EQ(tile.check_lbl()->text().isEmpty(), !chosen);
            EXPECT_TRUE(tile.name_lbl()->styleSheet().startsWith(
                QLatin1String(chosen ? "color: #FFFFFF " : "color: #F8FAFC ") + styles::KEEP_COLOR));
            // The counters last for one step, so they are taken off before the next step installs
            // new ones that start at zero.
            tiles[i]->removeEventFilter(tile_counts[i].get());
            tiles[i]->name_lbl()->removeEventFilter(name_counts[i].get());
        }
    }
}

// The constructor applies the selected look itself, so a tile built with the mark needs no
// update_style call before it is shown.
TEST(ThemeCardLook, ATileBuiltSelectedShowsTheMarkAtOnceAndShortNamesAreUsed)
{
    ThemeCard card(QStringLiteral("ultra_glass"), entry_of("ultra_glass"), true);
    EXPECT_EQ(card.styleSheet(), ThemeCard::selected_qss());
    EXPECT_EQ(card.check_lbl()->text(), ThemeCard::check_mark());
    EXPECT_EQ(card.name_lbl()->text(), QStringLiteral("Ultra Acrylic"));
    EXPECT_EQ(card.preview_pill()->theme_key(), QStringLiteral("ultra_glass"));
    EXPECT_EQ(card.preview_pill()->parentWidget(), &card);

    styles::DockThemeEntry bare = entry_of("frosted_smoke");
    // An entry without a short name must still label its tile, here with the full name.
    bare.short_name = {};
    ThemeCard fallback(QStringLiteral("frosted_smoke"), bare);
    EXPECT_EQ(fallback.name_lbl()->text(), QStringLiteral("Frosted Smoke"));
}

// A tile in a window of its own, pressed through the window so that Qt's
// own hit test decides which widget the press reaches.
class ThemeCardPress : public ::testing::TestWithParam<std::tuple<const char *, Qt::MouseButton>>
{
protected:
    void SetUp() override
    {
        m_host = std::make_unique<QWidget>();
        m_host->resize(240, 60);
        // Built as the chosen tile, so the case can also show that a press on it is reported and
        // leaves the mark alone.
        m_card = new ThemeCard(QStringLiteral("oled_black"), entry_of("oled_black"), true, m_host.get());
        m_card->setGeometry(10, 10, 220, ThemeCard::HEIGHT);
        m_host->show();
        // A fatal failure in SetUp makes GoogleTest skip the body, which needs the native window
        // this wait is for.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_host.get()));
    }

    // Turns the place in the case name into a widget. "tile", like any name not listed, gives the
    // tile itself.
    QWidget *target(const std::string &name) const
    {
        if (name == "swatch")
            return m_card->preview_pill();
        if (name == "name")
            return m_card->name_lbl();
        if (name == "check")
            return m_card->check_lbl();
        return m_card;
    }

    // Owns the tile as its parent; m_card only points into it.
    std::unique_ptr<QWidget> m_host;
    ThemeCard *m_card = nullptr;
};

// Presses the centre of the tile or of one of its children and counts the clicked signals that
// come out.
TEST_P(ThemeCardPress, ALeftPressAnywhereReportsTheKeyAndOtherButtonsNothing)
{
    const auto [where, button] = GetParam();
    QWidget *at = target(where);
    const QPoint point = at->mapTo(m_host.get(), at->rect().center());
    // childAt passes over widgets that are transparent to the mouse. If a child lost that
    // attribute, it would be returned here in place of the tile.
    ASSERT_EQ(m_host->childAt(point), m_card) << "the children let presses through to the tile";
    QSignalSpy clicks(m_card, &ThemeCard::clicked);
    // Twice, so that a tile which reported only a first press or a change of choice would fail.
    for (int i = 0; i < 2; ++i) {
        QTest::mousePress(m_host->windowHandle(), button, {}, point);
        QTest::mouseRelease(m_host->windowHandle(), button, {}, point);
    }
    if (button == Qt::LeftButton) {
        // Also on the tile already chosen, and every time.
        ASSERT_EQ(clicks.count(), 2);
        // The argument of the second signal, which shows that the repeated press carries the key
        // as well.
        EXPECT_EQ(clicks.at(1).at(0).toString(), QStringLiteral("oled_black"));
    } else {
        EXPECT_EQ(clicks.count(), 0);
    }
    // The tile never marks itself.
    EXPECT_TRUE(m_card->is_selected());
}

// Four places by three buttons give twelve cases, named for example swatch_left or check_middle.
INSTANTIATE_TEST_SUITE_P(
    Places, ThemeCardPress,
    ::testing::Combine(::testing::Values("tile", "swatch", "name", "check"),
                       ::testing::Values(Qt::LeftButton, Qt::RightButton, Qt::MiddleButton)),
    [](const auto &info) {
        const Qt::MouseButton button = std::get<1>(info.param);
        return std::string(std::get<0>(info.param))
               + (button == Qt::LeftButton ? "_left" : button == Qt::RightButton ? "_right" : "_middle");
    });

// Hovering only lightens a tile that is not the chosen one.
TEST(ThemeCardLook, HoverChangesThePlainTileOnly)
{
    for (const bool selected : {false, true}) {
        QWidget host;
        host.resize(200, 50);
        auto *card = new ThemeCard(QStringLiteral("mica_dark"), entry_of("mica_dark"), selected, &host);
        card->setGeometry(5, 5, 190, ThemeCard::HEIGHT);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // The pointer may rest wherever an earlier case left it.
        QTest::mouseMove(host.windowHandle(), QPoint(2, 2));
        // The resting picture is worth something only once Qt has noticed that the pointer is off
        // the tile.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !card->underMouse(); }));
        const QImage rest = render(*card);
        // The tile is a direct child of the window, so its geometry is already in window
        // coordinates.
        QTest::mouseMove(host.windowHandle(), card->geometry().center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->underMouse(); }));
        const QImage hovered = render(*card);
        // One comparison serves both passes: the pictures must be equal for the selected tile and
        // must differ for the plain one.
        EXPECT_EQ(rest == hovered, selected) << (selected ? "selected" : "plain");
    }
}

// ---- live dock preview --------------------------------------------------

QList<Workspace> workspaces(int count)
{
    QList<Workspace> list;
    for (int i = 0; i < count; ++i) {
        Workspace workspace;
        // Ids start at 100 while the names count from 1, so workspaces(2) gives 100 "Space 1" and
        // 101 "Space 2". A count of 0 gives an empty list, for which the preview shows its
        // samples.
        workspace.id = 100 + i;
        workspace.name = QStringLiteral("Space %1").arg(i + 1);
        workspace.icon = QStringLiteral("folder");
        list << workspace;
    }
    return list;
}

// Reads the names from the capsule's layout and not from its child list, so they come in the order
// shown. Entries that are not workspace buttons are skipped, and spacers, whose widget is null,
// pass through the cast as null.
QStringList shown_names(const DockLivePreviewWidget &stage)
{
    QStringList names;
    DockCapsuleFrame *capsule = stage.capsule();
    // There is no capsule before the first set_preview_state; the answer is then an empty list.
    if (!capsule)
        return names;
    for (int i = 0; i < capsule->layout()->count(); ++i) {
        if (auto *button = qobject_cast<DockWorkspaceButton *>(capsule->layout()->itemAt(i)->widget()))
            names << button->workspace().name;
    }
    return names;
}

// A density and a number of workspaces given to the preview, with the names and the button form
// expected from it.
struct PreviewRow
{
    const char *name;
    const char *density;
    int workspaces;
    QStringList shown;
    bool icon_only;
};

// Prints the row's name in failure messages, the same text that ends the case name.
void PrintTo(const PreviewRow &row, std::ostream *os)
{
    *os << row.name;
}

class LivePreviewContents : public ::testing::TestWithParam<PreviewRow>
{
};

// The stage is never shown here: set_preview_state builds the capsule and its buttons at once, so
// they can be read straight away.
TEST_P(LivePreviewContents, ShowsTheFirstWorkspacesThatFitTheDensityOrTheSamples)
{
    const PreviewRow &row = GetParam();
    DockLivePreviewWidget stage;
    stage.set_preview_state(QStringLiteral("mica_dark"), QString::fromLatin1(row.density), workspaces(row.workspaces));
    EXPECT_EQ(shown_names(stage), row.shown);
    ASSERT_NE(stage.capsule(), nullptr);
    EXPECT_EQ(stage.capsule()->theme_key(), QStringLiteral("mica_dark"));
    const QList<DockWorkspaceButton *> buttons = stage.capsule()->findChildren<DockWorkspaceButton *>();
    // Without a button the loop below would check nothing and still pass.
    ASSERT_FALSE(buttons.isEmpty());
    for (DockWorkspaceButton *button : buttons)
        EXPECT_EQ(button->icon_only(), row.icon_only);
}

// Shown in place of the user's workspaces when there are none; they must match the names in
// sample_workspaces.
const QStringList kSamples{QStringLiteral("Main Desktop"), QStringLiteral("Dev Lab")};

// Spells the names as workspaces() does, so the two have to be changed together.
QStringList first_spaces(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("Space %1").arg(i + 1);
    return names;
}

// Seven is above both limits and is cut to five icon-only or three standard buttons; five sits
// exactly on the icon-only limit. Two stay two, so samples do not fill up a short list. An unknown
// density behaves like standard.
INSTANTIATE_TEST_SUITE_P(
    Densities, LivePreviewContents,
    ::testing::Values(PreviewRow{"seven_icon_only", "icon_only", 7, first_spaces(5), true},
                      PreviewRow{"seven_standard", "standard", 7, first_spaces(3), false},
                      PreviewRow{"seven_unknown_density", "compact", 7, first_spaces(3), false},
                      PreviewRow{"two_icon_only", "icon_only", 2, first_spaces(2), true},
                      PreviewRow{"two_standard", "standard", 2, first_spaces(2), false},
                      PreviewRow{"five_icon_only", "icon_only", 5, first_spaces(5), true},
                      PreviewRow{"none_icon_only", "icon_only", 0, kSamples, true},
                      PreviewRow{"none_standard", "standard", 0, kSamples, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LivePreview, TheSamplesHaveNoIdsAndTheirOwnLooks)
{
    const QList<Workspace> samples = DockLivePreviewWidget::sample_workspaces();
    ASSERT_EQ(samples.size(), 2);
    // No id sets a sample apart from a stored workspace, which has one.
    EXPECT_EQ(samples[0].id, std::nullopt);
    EXPECT_EQ(samples[0].icon, QStringLiteral("desktop_layers"));
    EXPECT_EQ(samples[0].color, QStringLiteral("#3B82F6"));
    EXPECT_EQ(samples[1].id, std::nullopt);
    EXPECT_EQ(samples[1].icon, QStringLiteral("code"));
    EXPECT_EQ(samples[1].color, QStringLiteral("#8B5CF6"));
}

// Looks at the stage before it has any state, then at where the first capsule sits once the window
// is on screen.
TEST(LivePreview, TheStageIsEmptyUntilTheFirstStateAndCentresTheCapsule)
{
    QWidget host;
    host.resize(500, 80);
    auto *stage = new DockLivePreviewWidget(&host);
    stage->setGeometry(10, 10, 480, 60);
    EXPECT_EQ(stage->objectName(), QStringLiteral("dockPreviewStage"));
    // The stage keeps its fixed height although the geometry set above asks for 60.
    EXPECT_EQ(stage->height(), DockLivePreviewWidget::HEIGHT);
    EXPECT_EQ(stage->capsule(), nullptr);
    EXPECT_EQ(stage->layout()->count(), 0);
    EXPECT_EQ(stage->layout()->contentsMargins(), QMargins(12, 0, 12, 0));
    expect_colours_kept(stage->styleSheet());

    stage->set_preview_state(QStringLiteral("liquid_glass"), QStringLiteral("standard"), workspaces(2));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    DockCapsuleFrame *capsule = stage->capsule();
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->parentWidget(), stage);
    EXPECT_EQ(capsule->height(), 48);
    // Centres are whole pixels, so an odd and an even length can be centred and still be one
    // apart.
    EXPECT_LE(qAbs(capsule->geometry().center().x() - stage->rect().center().x()), 1);
    EXPECT_LE(qAbs(capsule->geometry().center().y() - stage->rect().center().y()), 1);
    // The miniature is deaf to the mouse: a press on it lands on the stage.
    EXPECT_EQ(host.childAt(capsule->mapTo(&host, capsule->rect().center())), stage);
}

// Every set_preview_state builds a new capsule and puts the old one away for later deletion. The
// case checks the old ones first while they wait and then after the deletion has run.
TEST(LivePreview, TenChangesAndARepeatedOneLeaveOneCapsule)
{
    DockLivePreviewWidget stage;
    stage.resize(600, DockLivePreviewWidget::HEIGHT);
    stage.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage));
    // A QPointer turns null when its object is deleted, which tells a hidden capsule from a
    // deleted one without touching freed memory.
    QList<QPointer<DockCapsuleFrame>> built;
    for (int i = 0; i < 10; ++i) {
        // Goes through the five themes twice, standard on even turns and icon-only on odd ones,
        // with 0 to 9 workspaces. The first turn therefore shows the samples.
        const QLatin1StringView theme = styles::THEME_GRID_ORDER[std::size_t(i) % styles::THEME_GRID_ORDER.size()];
        stage.set_preview_state(QString(theme), i % 2 ? QStringLiteral("icon_only") : QStringLiteral("standard"),
                                workspaces(i));
        built << stage.capsule();
        // The replaced capsule must leave the layout at once, or two would share the stage until
        // the deletion runs.
        ASSERT_EQ(stage.layout()->count(), 1);
        EXPECT_EQ(stage.layout()->itemAt(0)->widget(), stage.capsule());
    }
    // The replaced ones were not deleted under the caller, only hidden.
    for (qsizetype i = 0; i + 1 < built.size(); ++i) {
        ASSERT_FALSE(built[i].isNull());
        EXPECT_FALSE(built[i]->isVisible()) << i;
    }
    // The same state again is built afresh too.
    stage.set_preview_state(QStringLiteral("mica_dark"), QStringLiteral("icon_only"), workspaces(9));
    built << stage.capsule();
    const QStringList before = shown_names(stage);
    stage.set_preview_state(QStringLiteral("mica_dark"), QStringLiteral("icon_only"), workspaces(9));
    // The earlier capsule is still waiting for deletion, so its memory cannot have been reused and
    // different addresses do mean a new object.
    EXPECT_NE(stage.capsule(), built.last().data());
    EXPECT_EQ(shown_names(stage), before);
    built << stage.capsule();
    // Carries out the waiting deletions here; ordinary event processing may hold them back until
    // control returns to an outer loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Twelve capsules were built, ten in the loop and two after it, and only the last may be left.
    for (qsizetype i = 0; i + 1 < built.size(); ++i)
        EXPECT_TRUE(built[i].isNull()) << i;
    EXPECT_EQ(stage.findChildren<DockCapsuleFrame *>().size(), 1);
    EXPECT_EQ(stage.findChildren<DockCapsuleFrame *>().value(0), built.last().data());
    // The layout shows the new one once the event loop runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stage.capsule()->isVisible(); }));
}

// ---- workspace order rows -----------------------------------------------

std::unique_ptr<QListWidget> order_list(int rows)
{
    // A list with the order delegate and a sheet that asks for less than the delegate's row
    // height. The caller owns it and has to show it.
    auto list = std::make_unique<QListWidget>();
    list->setObjectName(QStringLiteral("stOrderList"));
    list->setStyleSheet(QStringLiteral("QListWidget#stOrderList { background: #0F172A; border: none; }"
                                       "QListWidget#stOrderList::item { min-height: 24px; padding-right: 24px;"
                                       " color: #E2E8F0; }"
                                       "QListWidget#stOrderList::item:selected { background: #1E3A8A; }"));
    // The view measures one row and uses that height for all of them, which also keeps the list of
    // 2000 rows quick to lay out.
    list->setUniformItemSizes(true);
    list->setItemDelegate(new _WorkspaceOrderItemDelegate(list.get()));
    for (int i = 0; i < rows; ++i)
        list->addItem(QStringLiteral("Workspace %1 with a long enough name").arg(i + 1));
    list->resize(320, 200);
    return list;
}

TEST(OrderRows, EveryRowIs28PixelsWhateverTheSheetAsks)
{
    for (const int rows : {1, 6}) {
        auto list = order_list(rows);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        for (int i = 0; i < rows; ++i)
            EXPECT_EQ(list->visualItemRect(list->item(i)).height(), _WorkspaceOrderItemDelegate::ROW_HEIGHT) << i;
        // The delegate fixes the height alone. For the same option and index its width has to
        // equal that of an ordinary delegate.
        QStyleOptionViewItem option;
        option.initFrom(list.get());
        const QModelIndex index = list->model()->index(0, 0);
        QStyledItemDelegate plain;
        EXPECT_EQ(list->itemDelegate()->sizeHint(option, index).width(), plain.sizeHint(option, index).width());
    }
}

// A long list paints its rows: it gains no widget per row and keeps the
// delegate it was given.
TEST(OrderRows, ALongListKeepsItsDelegateAndMakesNoWidgetPerRow)
{
    auto few = order_list(3);
    auto many = order_list(2000);
    for (QListWidget *list : {few.get(), many.get()}) {
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
        // Brings the last rows into view so that they are really painted; a widget made on first
        // paint would then exist.
        list->scrollToBottom();
        QCoreApplication::processEvents();
        EXPECT_NE(qobject_cast<_WorkspaceOrderItemDelegate *>(list->itemDelegate()), nullptr);
        // The list is still the delegate's parent, so the two are deleted together.
        EXPECT_EQ(list->itemDelegate()->parent(), list);
    }
    // Both lists have the same view parts, so any widget made for a row would show as a difference
    // between 3 rows and 2000.
    EXPECT_EQ(many->findChildren<QWidget *>().size(), few->findChildren<QWidget *>().size());
    // Samples rows 0, 499, 998, 1497 and 1996.
    for (int i = 0; i < many->count(); i += 499)
        EXPECT_EQ(many->indexWidget(many->model()->index(i, 0)), nullptr);
}

// The grip's six dots land where the row's right edge and centre put them.
TEST(OrderRows, TheGripIsSixDotsSixteenPixelsInFromTheRightEdge)
{
    QImage image(120, 28, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        _WorkspaceOrderItemDelegate::paint_grip(painter, QRect(0, 0, 120, 28));
    }
    // QRect::right() is the last pixel inside, 119 for a width of 120, so the grip starts at x =
    // 103. The centre of 28 rows is (0 + 27) / 2, rounded down to 13.
    const int x = 119 - 16;
    const int y = 13;
    // Grows to the smallest rectangle around every pixel that is not fully transparent, faint edge
    // pixels included. Here it comes to 8 by 12 pixels at (103, 7).
    QRect covered;
    for (int py = 0; py < image.height(); ++py)
        for (int px = 0; px < image.width(); ++px)
            if (qAlpha(image.pixel(px, py)) > 0)
                covered |= QRect(px, py, 1, 1);
    EXPECT_EQ(covered, QRect(x, y - 6, 8, 12)) << covered.x() << "," << covered.y() << " " << covered.width() << "x"
                                              << covered.height();
    // Three rows 4 px apart in two columns 5 px apart; the extra pixel in x reaches the middle of
    // a dot.
    for (int dy : {-4, 0, 4}) {
        for (int dx : {0, 5}) {
            const QColor dot = QColor::fromRgba(image.pixel(x + dx + 1, y + dy));
            // A threshold and not an exact value, so that the dots may be translucent or smoothed.
            EXPECT_GT(dot.alpha(), 100) << dx << "," << dy;
        }
        // Between the columns nothing is painted.
        EXPECT_EQ(qAlpha(image.pixel(x + 3, y + dy)), 0);
    }
}

// Selected, hovered and plain rows all carry the grip over their
// backgrounds: the dots stand out of each row's own fill.
TEST(OrderRows, EveryRowStateCarriesTheGrip)
{
    auto list = order_list(3);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    // Row 0 becomes the selected one, the pointer goes to row 1, and row 2 is left plain.
    list->setCurrentRow(0);
    QTest::mouseMove(list->viewport(), list->visualItemRect(list->item(1)).center());
    QCoreApplication::processEvents();
    // visualItemRect answers in viewport coordinates, so a picture of the viewport can be read
    // with them directly.
    const QImage image = list->viewport()->grab().toImage();
    for (int row = 0; row < 3; ++row) {
        const QRect rect = list->visualItemRect(list->item(row));
        // The same 16 px from the right edge as in the grip case above. The fill is read 4 px left
        // of the grip and the dot 1 px inside it, on the middle line of dots.
        const int x = rect.right() - 16;
        const int y = rect.center().y();
        const QColor fill(image.pixel(x - 4, y));
        const QColor dot(image.pixel(x + 1, y));
        EXPECT_NE(fill, dot) << "row " << row;
        EXPECT_GT(dot.blue(), fill.blue()) << "row " << row;
    }
}

// ---- wheel-less combo box -----------------------------------------------

// A card column taller than its scroll area, with a combo box on it.
template <typename Combo>
struct CardColumn
{
    CardColumn()
    {
        // The area is 200 px high and the column over 1200, so there is room to scroll and a moved
        // scroll bar can be seen.
        area.resize(300, 200);
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        combo = new Combo;
        // Strong focus comes by Tab or a click but not by the wheel, so turning the wheel cannot
        // itself give the box focus.
        combo->setFocusPolicy(Qt::StrongFocus);
        combo->addItems(
            {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four")});
        // Not at either end of the list, so a wheel step that the box did take would change the
        // index.
        combo->setCurrentIndex(1);
        layout->addWidget(combo);
        layout->addSpacing(1200);
        // The column is filled first, because the area sizes it by its hint when it takes it over.
        // From here on the area owns the column and the combo box on it.
        area.setWidget(column);
        area.show();
    }

    // As the window system delivers it: only such a wheel event goes on to
    // the parents when the widget under the pointer leaves it.
    void wheel_down()
    {
        const QPoint at = combo->rect().center();
        // An angle of -120 is one notch downwards: the next entry for a combo box, further down
        // for a scroll area.
        QWheelEvent event(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        // Goes through notify because sendEvent would clear the spontaneous mark just set.
        qApp->notify(combo, &event);
    }

    QScrollArea area;
    Combo *combo = nullptr;
};

TEST(NoWheelComboBox, TheWheelOverTheClosedBoxScrollsTheColumnWithOrWithoutFocus)
{
    for (const bool focused : {false, true}) {
        // A new column for each pass, so the scroll bar starts at 0 and the index at 1 again.
        CardColumn<_NoWheelComboBox> column;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&column.area));
        if (focused) {
            // Keyboard focus takes effect only in the active window, so the window is activated
            // first.
            column.area.activateWindow();
            column.combo->setFocus();
        }
        column.wheel_down();
        EXPECT_EQ(column.combo->currentIndex(), 1) << (focused ? "focused" : "unfocused");
        // An unchanged index alone would also fit a wheel event that got lost; the moved scroll
        // bar shows that it reached the column.
        EXPECT_GT(column.area.verticalScrollBar()->value(), 0) << (focused ? "focused" : "unfocused");
    }
    // The same column with an ordinary box: the box takes the turn, which is
    // what the wheel-less one exists to avoid.
    CardColumn<QComboBox> ordinary;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ordinary.area));
    ordinary.wheel_down();
    // One notch moves the ordinary box from 1 to 2 and leaves the column where it was, which also
    // proves that wheel_down delivers an event a combo box acts on.
    EXPECT_EQ(ordinary.combo->currentIndex(), 2);
    EXPECT_EQ(ordinary.area.verticalScrollBar()->value(), 0);
}

TEST(NoWheelComboBox, TheKeyboardStillChangesAFocusedBox)
{
    CardColumn<_NoWheelComboBox> column;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column.area));
    // Created after the column has set index 1, so it counts only the change made by the key.
    QSignalSpy changed(column.combo, &QComboBox::currentIndexChanged);
    QTest::keyClick(column.combo, Qt::Key_Down);
    EXPECT_EQ(column.combo->currentIndex(), 2);
    EXPECT_EQ(changed.count(), 1);
}

// ---- fence swatch -------------------------------------------------------

struct SwatchRow
{
    // The opacity in percent as given to fence_swatch_qss; it may lie out of range or be no number
    // at all.
    double percent;
    const char *alpha;
};

void PrintTo(const SwatchRow &row, std::ostream *os)
{
    *os << row.percent;
}

// The cases change the default locale of the whole process, so it is put back to C afterwards.
class FenceSwatch : public ::testing::TestWithParam<SwatchRow>
{
protected:
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

// Held within 0.20 and 0.95 and always written with a point, also when the
// user's locale writes numbers with a comma.
TEST_P(FenceSwatch, WritesTheAlphaWithTwoDecimalsInEveryLocale)
{
    const SwatchRow &row = GetParam();
    // Each %2 takes the marker and %1 the alpha, so both colours of the sheet must stay out of the
    // theme's recolouring.
    const QString expected = QStringLiteral("QFrame { background-color: rgba(30, 41, 59, %1) %2; "
                                            "border: 1px solid rgba(148, 163, 184, 0.35) %2; border-radius: 5px; }")
                                 .arg(QLatin1String(row.alpha), styles::KEEP_COLOR);
    // German writes 0,20, and in rgba() that comma would split the alpha into two arguments.
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        EXPECT_EQ(kestrune::ui::dialogs::fence_swatch_qss(row.percent), expected) << qPrintable(locale.name());
    }
}

// 20 and 95 are the limits themselves; 5 and -3 are raised to 0.20 and 250 is lowered to 0.95.
// 60.4 becomes 0.604 and is written 0.60. NaN gives the lower limit, which needs care because
// every ordering comparison with NaN is false.
INSTANTIATE_TEST_SUITE_P(Percents, FenceSwatch,
                         ::testing::Values(SwatchRow{20, "0.20"}, SwatchRow{95, "0.95"}, SwatchRow{77, "0.77"},
                                           SwatchRow{5, "0.20"}, SwatchRow{250, "0.95"}, SwatchRow{60.4, "0.60"},
                                           SwatchRow{-3, "0.20"}, SwatchRow{qQNaN(), "0.20"}));

} // namespace

} // namespace KESTRUNE_TEST_FILE
