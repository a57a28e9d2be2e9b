// The dock's context menu: its switches with their check marks, what each
// entry runs, and where the menu opens below the dock.

#include "support/worlds/canvas_items_fixture.h"
#include "support/event_wait.h"
#include "support/logs/flight_log.h"
#include "platform/linux/xdg_autostart.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/shared/dock_menu_placement.h"
#include "ui/desktop/dock/dock_menu_hand.h"
#include "ui/desktop/dock/dock_stage.h"
#include "ui/icons/icons.h"
#include "ui/widgets/smooth_menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::KestruneDock;

// The mark is part of an entry's text: a check sign and one space in front of the label. entry()
// accepts a label with or without it, and the switch tests read a switch's state with
// startsWith(kCheck), so a change to the menu's prefix has to be followed here.
const QString kCheck = QStringLiteral("\u2713 ");

// Takes menus straight from the dock's builder, so contents and handlers can be tested without
// opening a popup. The submenu helpers go through build(), which deletes the menu made before. A
// QMenu or QAction pointer from an earlier call must therefore not be used after the next
// settingsOf() or themesOf().
class DockMenu : public test::DockStage
{
protected:
    // The whole menu, built anew; owned here.
    QMenu *build(KestruneDock &d)
    {
        // The pointer is null before the first build and again once a dock has taken its child
        // menu with it. Deleting null does nothing, so neither case needs a test here.
        delete m_menu.data();
        m_menu = d._build_dock_context_menu();
        return m_menu;
    }

    // The menu's "Dock settings" submenu.
    QMenu *settingsOf(KestruneDock &d)
    {
        // Gives null both when the entry is absent and when it has no submenu, so callers assert
        // on the result before using it.
        QAction *action = entry(build(d), QStringLiteral("Dock settings"));
        return action ? action->menu() : nullptr;
    }

    // The "Dock Themes" submenu of "Dock settings".
    QMenu *themesOf(KestruneDock &d)
    {
        // Rebuilds the whole tree through settingsOf(). Afterwards m_menu is the root of the same
        // tree the returned submenu belongs to, so the other levels can be looked up from it
        // without another build.
        QMenu *settings = settingsOf(d);
        QAction *action = settings ? entry(settings, QStringLiteral("Dock Themes")) : nullptr;
        return action ? action->menu() : nullptr;
    }

    // Flattens one level into strings, so that order, marks and separators are compared in a
    // single expectation. Submenus show up by their title entry and are not descended into.
    static QStringList texts(const QMenu *menu)
    {
        QStringList lines;
        for (const QAction *action : menu->actions())
            lines << (action->isSeparator() ? QStringLiteral("---") : action->text());
        return lines;
    }

    // Searches one level for the exact text, doubled ampersands included, and gives the first
    // match or null. Callers pass the plain label whatever the switch's state, then look at the
    // found text for the mark.
    static QAction *entry(QMenu *menu, const QString &plain_text)
    {
        for (QAction *action : menu->actions()) {
            if (action->text() == plain_text || action->text() == kCheck + plain_text)
                return action;
        }
        return nullptr;
    }

    // A child of its dock, which may go first.
    QPointer<QMenu> m_menu;
};

// The switches follow the theme list and its separator.
const QStringList kThemeHead{QStringLiteral("Dock Themes"), QStringLiteral("---")};

// The lock is turned off explicitly because a dock starts locked here: the next test expects its
// mark without having set it. The other switches are off with nothing set.
TEST_F(DockMenu, ShowsEverySwitchUncheckedWhenOffAndTheResetUsableWhenUnlocked)
{
    set(QStringLiteral("dock_lock_center"), QStringLiteral("false"));
    QMenu *settings = settingsOf(dock());
    ASSERT_NE(settings, nullptr);

    // The parentheses around the braced list are needed. The preprocessor does not treat braces as
    // grouping, so the commas inside would otherwise split the macro's arguments.
    EXPECT_EQ(texts(settings), kThemeHead + (QStringList{QStringLiteral("Icon-Only Mode"), QStringLiteral("Auto-Hide Dock"),
                                            QStringLiteral("Lock Dock in Centre"), QStringLiteral("Always on Top"),
                                            QStringLiteral("Open at Login"), QStringLiteral("---"),
                                            QStringLiteral("Reset Dock Position to Top-Center")}));
    EXPECT_TRUE(entry(settings, QStringLiteral("Reset Dock Position to Top-Center"))->isEnabled());
    // A checkable action would get an indicator drawn by Qt in addition to the mark in its text.
    for (const QAction *action : settings->actions())
        EXPECT_FALSE(action->isCheckable()) << "the mark is part of the text";
}

// Sets three switches through settings and one through the autostart entry, and leaves the lock at
// its starting state, which is on.
TEST_F(DockMenu, MarksEverySwitchThatIsOnAndDisablesTheResetWhileLocked)
{
    set(QStringLiteral("dock_density"), QStringLiteral("icon_only"));
    set(QStringLiteral("dock_autohide"), QStringLiteral("true"));
    set(QStringLiteral("dock_always_on_top"), QStringLiteral("true"));
    // No dock_autostart setting is stored here, so the mark on Open at Login has to come from the
    // autostart entry itself. The ASSERT ends the test if that entry could not be made, before the
    // comparison fails for a reason that has nothing to do with the menu.
    ASSERT_TRUE(platform::xdg::set_autostart(true, {QStringLiteral("/usr/bin/kestrune")}));
    QMenu *settings = settingsOf(dock());
    ASSERT_NE(settings, nullptr);

    EXPECT_EQ(texts(settings), kThemeHead + (QStringList{kCheck + QStringLiteral("Icon-Only Mode"),
                                            kCheck + QStringLiteral("Auto-Hide Dock"),
                                            kCheck + QStringLiteral("Lock Dock in Centre"),
                                            kCheck + QStringLiteral("Always on Top"),
                                            kCheck + QStringLiteral("Open at Login"), QStringLiteral("---"),
                                            QStringLiteral("Reset Dock Position to Top-Center")}));
    EXPECT_FALSE(entry(settings, QStringLiteral("Reset Dock Position to Top-Center"))->isEnabled());
}

// A dock inside another window has no window level to switch.
TEST_F(DockMenu, ADockWithAParentOffersNoAlwaysOnTop)
{
    // The host has to be declared before the dock. Locals are destroyed in reverse order, so the
    // dock goes first and leaves its parent; the other way round the host would delete a child
    // that lives on the stack.
    QWidget host;
    KestruneDock inner(m_db, &host);
    // Assigned directly because build() has not run in this test and there is no earlier menu to
    // delete. The menu is a child of the inner dock and goes with it at the end of the test, which
    // sets the pointer to null.
    m_menu = inner._build_dock_context_menu();
    QMenu *settings = entry(m_menu, QStringLiteral("Dock settings"))->menu();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(entry(settings, QStringLiteral("Always on Top")), nullptr);
    // Shows that the submenu is otherwise filled, so the missing entry above is not just the
    // result of an empty menu.
    EXPECT_NE(entry(settings, QStringLiteral("Open at Login")), nullptr);
}

// One switch per row: the label to pick, how to read the live state, how to read the stored
// setting, and the value that setting must have after one trigger.
struct EntryRow
{
    const char *name;
    const char *text;
    // Rows may pass nullptr, which makes an empty function. Calling an empty std::function throws,
    // so the test checks it first.
    std::function<void(test::DockStage &)> prepare;
    std::function<bool(KestruneDock &)> state;
    // Takes the base class because DockMenuEntry is declared further down. The rows cast it back
    // down, which is valid because the test passes its own DockMenuEntry object.
    std::function<std::optional<QString>(test::DockStage &)> stored;
    std::optional<QString> stored_after;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the row type. It makes failure messages name the row instead of dumping the struct's bytes.
void PrintTo(const EntryRow &row, std::ostream *os)
{
    *os << row.name;
}

// Adds WithParamInterface rather than TestWithParam, because DockMenu already brings in the
// GoogleTest base class and TestWithParam would add a second one.
class DockMenuEntry : public DockMenu, public ::testing::WithParamInterface<EntryRow>
{
public:
    // Public because the row lambdas, which stand outside the class, call it through their cast.
    std::optional<QString> read(const char *key) { return setting(QString::fromLatin1(key)); }
    void store(const char *key, const char *value) { set(QString::fromLatin1(key), QString::fromLatin1(value)); }
};

// Picking an entry runs its switch at once, and the next menu, built
// anew, shows the new state.
TEST_P(DockMenuEntry, RunsItsSwitchAndTheNextMenuShowsIt)
{
    const EntryRow &row = GetParam();
    if (row.prepare)
        row.prepare(*this);
    KestruneDock &d = dock();
    // Taken from the dock rather than assumed, so the mark and the state are checked as a flip of
    // whatever was there. The stored value is fixed per row and fits a switch that starts off:
    // always_on_top goes from false to true and stores "true".
    const bool before = row.state(d);
    QAction *action = entry(settingsOf(d), QString::fromLatin1(row.text));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text().startsWith(kCheck), before);

    // Emits the action's signal as a click would, without a menu on screen. The checks follow with
    // no event processing between, so the handler has to finish its work within this call.
    action->trigger();

    EXPECT_EQ(row.state(d), !before);
    EXPECT_EQ(row.stored(*this), row.stored_after);
    // This rebuilds the menu and deletes the one that held the first action, so that pointer must
    // not be touched from here on.
    QAction *again = entry(settingsOf(d), QString::fromLatin1(row.text));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text().startsWith(kCheck), !before);
}

// The last argument turns each row's name into the test's suffix, as in
// Entries/DockMenuEntry.RunsItsSwitchAndTheNextMenuShowsIt/icon_only. GoogleTest wants these names
// unique and made of letters, digits and underscores. The open_at_login row ignores the dock and
// asks the platform for its state, while still expecting dock_autostart to be stored.
INSTANTIATE_TEST_SUITE_P(
    Entries, DockMenuEntry,
    ::testing::Values(
        EntryRow{"icon_only", "Icon-Only Mode", nullptr, [](KestruneDock &d) { return d.is_icon_only(); },
                 [](test::DockStage &s) { return static_cast<DockMenuEntry &>(s).read("dock_density"); },
                 QStringLiteral("icon_only")},
        EntryRow{"always_on_top", "Always on Top", nullptr, [](KestruneDock &d) { return d.is_always_on_top(); },
                 [](test::DockStage &s) { return static_cast<DockMenuEntry &>(s).read("dock_always_on_top"); },
                 QStringLiteral("true")},
        EntryRow{"open_at_login", "Open at Login", nullptr,
                 [](KestruneDock &) { return platform::xdg::is_autostart_enabled(); },
                 [](test::DockStage &s) { return static_cast<DockMenuEntry &>(s).read("dock_autostart"); },
                 QStringLiteral("true")}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- where the menu opens ------------------------------------------------------

struct PlacementRow
{
    const char *name;
    // A global coordinate: the tests that open a real menu map the click with mapToGlobal() before
    // they call dock_menu_x().
    int click_x;
    int menu_width;
    // Without an area nothing is held back: a click at 5000 stays at 5000 left to right, and right
    // to left a 240 px menu starts at 5000 - 240 + 1 = 4761.
    std::optional<QRect> area;
    // The expected left edge of the menu, in both layout directions.
    int x;
    // Right to left the menu ends at the click.
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

void PrintTo(const PlacementRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockMenuPlacement : public ::testing::TestWithParam<PlacementRow>
{
};

// Checks the arithmetic alone, with no dock or screen. The starting edge is the click, or click -
// width + 1 right to left. It is then limited to right() - width - 8 on the right and left() + 8
// on the left.
TEST_P(DockMenuPlacement, KeepsTheMenuEightPixelsInsideTheArea)
{
    const PlacementRow &row = GetParam();
    EXPECT_EQ(ui::dock_menu_x(row.click_x, row.menu_width, row.area, row.direction), row.x);
}

// The area (0, 25, 1440 x 875) has right() 1439.
const QRect kArea(0, 25, 1440, 875);

// In kArea a 240 px menu may start at 1439 - 240 - 8 = 1191 at most, so 1191 stays and 1192 moves
// back by one. A 1500 px menu would get a right limit of -69; the expected 8 shows that the left
// margin wins when both cannot hold. The second area ends at 1440 + 1280 - 1 = 2719, which gives
// 2719 - 200 - 8 = 2511. Right to left, a click at 100 gives -139 and is raised to 8.
INSTANTIATE_TEST_SUITE_P(Rows, DockMenuPlacement,
                         ::testing::Values(PlacementRow{"inside", 500, 240, kArea, 500},
                                           PlacementRow{"ends_exactly_at_margin", 1191, 240, kArea, 1191},
                                           PlacementRow{"one_past_right_margin", 1192, 240, kArea, 1191},
                                           PlacementRow{"near_right_edge", 1400, 240, kArea, 1191},
                                           PlacementRow{"near_left_edge", 3, 240, kArea, 8},
                                           PlacementRow{"wider_than_area", 700, 1500, kArea, 8},
                                           PlacementRow{"area_not_at_origin", 2000, 200, QRect(1440, 0, 1280, 800),
                                                        2000},
                                           PlacementRow{"area_not_at_origin_right", 2600, 200,
                                                        QRect(1440, 0, 1280, 800), 2511},
                                           PlacementRow{"area_not_at_origin_left", 1441, 200, QRect(1440, 0, 1280, 800),
                                                        1448},
                                           PlacementRow{"no_screen", 5000, 240, std::nullopt, 5000},
                                           PlacementRow{"rtl_ends_at_click", 500, 240, kArea, 261, Qt::RightToLeft},
                                           PlacementRow{"rtl_near_left_edge", 100, 240, kArea, 8, Qt::RightToLeft},
                                           PlacementRow{"rtl_past_right_margin", 1500, 240, kArea, 1191,
                                                        Qt::RightToLeft},
                                           PlacementRow{"rtl_no_screen", 5000, 240, std::nullopt, 4761,
                                                        Qt::RightToLeft}),
                         [](const auto &info) { return std::string(info.param.name); });

// Right to left the menu is mirrored, although it opens from the bar that
// keeps its order left to right, and opens towards the left, ending at the
// click.
TEST_F(DockMenu, OpensTowardsTheLeftRightToLeft)
{
    // This applies to the whole application and is set before the dock is fetched and its menu
    // built.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    KestruneDock &d = dock();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // The middle of the dock leaves room on both sides. Close to a screen edge the margins could
    // push both directions to the same x, and the comparison of the two further down would prove
    // nothing.
    const QPoint click(d.width() / 2, 10);
    test::MenuHand hand;

    d._show_dock_context_menu(click);
    // A guarded pointer becomes null when the menu is destroyed, which is how the wait at the end
    // notices the deletion.
    const QPointer<QMenu> shown = hand.shown;

    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isRightToLeft());
    const QRect area = d.screen()->availableGeometry();
    const int width = shown->sizeHint().width();
    // The expected value is computed from the real screen and the menu's own size hint, so the
    // test does not depend on a particular resolution or font.
    EXPECT_EQ(hand.shown_at.x(), ui::dock_menu_x(d.mapToGlobal(click).x(), width, area, Qt::RightToLeft));
    EXPECT_NE(hand.shown_at.x(), ui::dock_menu_x(d.mapToGlobal(click).x(), width, area)) << "not opened rightwards";
    EXPECT_TRUE(test::run_events_until(
        [&] {
            // A null receiver covers all objects. Naming the DeferredDelete type makes Qt carry
            // out deletions that ordinary event processing may leave for an outer loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shown.isNull();
        },
        10000));
}

// The menu opens 52 px below the dock window's top edge whatever the dock
// shows, and is deleted once it has closed.
TEST_F(DockMenu, OpensBelowTheBarAtTheClickAndIsDeletedAfterwards)
{
    KestruneDock &d = dock();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    const QPoint click(12, 10);
    test::MenuHand hand;

    d._show_dock_context_menu(click);
    const QPointer<QMenu> shown = hand.shown;
    const QPoint shown_at = hand.shown_at;

    ASSERT_TRUE(shown);
    // Measured from the window's top edge, so the click's own y of 10 plays no part in the result.
    EXPECT_EQ(shown_at.y(), d.mapToGlobal(QPoint(0, 0)).y() + 52);
    const QRect area = d.screen()->availableGeometry();
    EXPECT_EQ(shown_at.x(), ui::dock_menu_x(d.mapToGlobal(click).x(), shown->sizeHint().width(), area));
    // No event loop runs around the test body, so the deletion the dock left
    // to the loop is carried out here, as the application's loop would.
    EXPECT_TRUE(test::run_events_until(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shown.isNull();
        },
        10000));
}

// ---- the whole menu ---------------------------------------------------------------

// Without a canvas there is no Restart entry and no separator after it;
// the two ampersands are literal, not mnemonics.
TEST_F(DockMenu, TopLevelAndBackupEntriesWithoutACanvas)
{
    QMenu *menu = build(dock());
    ASSERT_NE(menu, nullptr);
    // The comparison is exact down to the punctuation: the settings entry ends in the single
    // ellipsis character, the update and about entries in three dots.
    EXPECT_EQ(texts(menu), (QStringList{QStringLiteral("Workspaces && Backup"), QStringLiteral("Dock settings"),
                                        QStringLiteral("Kestrune Settings\u2026"), QStringLiteral("---"),
                                        QStringLiteral("Check for Updates..."), QStringLiteral("About Kestrune...")}));
    QAction *backup = entry(menu, QStringLiteral("Workspaces && Backup"));
    ASSERT_NE(backup, nullptr);
    ASSERT_NE(backup->menu(), nullptr);
    EXPECT_EQ(texts(backup->menu()),
              (QStringList{QStringLiteral("Choose Predefined Workspaces..."), QStringLiteral("---"),
                           QStringLiteral("Share / Export Workspaces (.kestrune)..."),
                           QStringLiteral("Import Workspaces (.kestrune)..."), QStringLiteral("---"),
                           QStringLiteral("Backup && Restore...")}));
    // Looks for the word rather than the full label, so a Restart entry with another wording or
    // shortcut would be noticed too.
    for (const QAction *action : menu->actions())
        EXPECT_FALSE(action->text().contains(QStringLiteral("Restart")));
}

// Every level of the menu is the shared dark panel.
TEST_F(DockMenu, EveryLevelHasTheDarkMenuLook)
{
    // The one build of this test. The other levels are fetched from m_menu with entry(), because
    // another call to settingsOf() would delete the tree that themes belongs to.
    QMenu *themes = themesOf(dock());
    ASSERT_NE(themes, nullptr);
    for (QMenu *level : {m_menu.data(), entry(m_menu, QStringLiteral("Dock settings"))->menu(), themes,
                         entry(m_menu, QStringLiteral("Workspaces && Backup"))->menu()}) {
        SCOPED_TRACE(level->title().toStdString());
        // Gives null for a plain QMenu, so a submenu made without the shared class stops the test
        // at the level named by the trace.
        auto *smooth = qobject_cast<ui::SmoothMenu *>(level);
        ASSERT_NE(smooth, nullptr);
        // Upper-casing lets the colour be written in either case.
        EXPECT_EQ(smooth->look().fill.toUpper(), QStringLiteral("#1E1E28"));
        EXPECT_EQ(smooth->look().border.toUpper(), QStringLiteral("#374151"));
        EXPECT_EQ(smooth->look().radius, 8.0);
        EXPECT_TRUE(smooth->styleSheet().contains(QStringLiteral("font-size: 13px")));
        EXPECT_TRUE(smooth->styleSheet().contains(QStringLiteral("QMenu::item:selected")));
    }
}

struct ThemeMarkRow
{
    const char *name;
    // The stored key, not the displayed name. Without a value the setting is left untouched, which
    // is a different case from storing an unknown key.
    std::optional<QString> stored;
    // The displayed name that carries the mark. Without a value no entry may carry one.
    std::optional<QString> marked;
};

void PrintTo(const ThemeMarkRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockMenuThemes : public DockMenu, public ::testing::WithParamInterface<ThemeMarkRow>
{
};

const QStringList kThemeNames{QStringLiteral("Ultra Acrylic Glass"), QStringLiteral("Frosted Smoke"),
                              QStringLiteral("Mica Dark"), QStringLiteral("OLED Midnight"),
                              QStringLiteral("Liquid Glass")};

// The themes keep the table's order, and only the stored theme carries the
// mark: the default one when none is stored, none for an unknown key.
TEST_P(DockMenuThemes, MarksOnlyTheStoredTheme)
{
    const ThemeMarkRow &row = GetParam();
    if (row.stored)
        set(QStringLiteral("dock_theme"), *row.stored);
    QMenu *themes = themesOf(dock());
    ASSERT_NE(themes, nullptr);
    QStringList expected;
    // An empty optional equals no string, so for an unknown key each name is expected plain. For
    // the key mica_dark just the third line gets the mark.
    for (const QString &name : kThemeNames)
        expected << (row.marked == name ? kCheck + name : name);
    EXPECT_EQ(texts(themes), expected);
    for (const QAction *action : themes->actions()) {
        EXPECT_FALSE(action->isCheckable());
        EXPECT_TRUE(action->icon().isNull());
    }
}

// Keys are matched exactly: "Mica_Dark" differs from a known key in case alone and marks nothing.
// It does not fall back to Liquid Glass as an unset theme does.
INSTANTIATE_TEST_SUITE_P(
    Rows, DockMenuThemes,
    ::testing::Values(ThemeMarkRow{"none_stored", std::nullopt, QStringLiteral("Liquid Glass")},
                      ThemeMarkRow{"mica_dark", QStringLiteral("mica_dark"), QStringLiteral("Mica Dark")},
                      ThemeMarkRow{"ultra_glass", QStringLiteral("ultra_glass"), QStringLiteral("Ultra Acrylic Glass")},
                      ThemeMarkRow{"oled_black", QStringLiteral("oled_black"), QStringLiteral("OLED Midnight")},
                      ThemeMarkRow{"unknown_key", QStringLiteral("sepia"), std::nullopt},
                      ThemeMarkRow{"wrong_case", QStringLiteral("Mica_Dark"), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// Each theme entry applies its own key, also when several menus were built
// before, and the next menu marks it.
TEST_F(DockMenu, EachThemeEntryAppliesItsOwnKey)
{
    // Paired by index with kThemeNames, so the two lists must be kept in the same order. A key
    // cannot be derived from its label: oled_black belongs to OLED Midnight.
    const QStringList keys{QStringLiteral("ultra_glass"), QStringLiteral("frosted_smoke"),
                           QStringLiteral("mica_dark"), QStringLiteral("oled_black"),
                           QStringLiteral("liquid_glass")};
    KestruneDock &d = dock();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i].toStdString());
        // Each pass builds a new menu for the pick and another for the check after it. An entry
        // tied to a shared key, or to a menu that is gone, would fail in one of the five passes.
        QAction *pick = entry(themesOf(d), kThemeNames[i]);
        ASSERT_NE(pick, nullptr);
        pick->trigger();
        // The choice has to arrive in three places: the stored setting, the dock, and the capsule
        // that the dock holds.
        EXPECT_EQ(setting(QStringLiteral("dock_theme")), keys[i]);
        EXPECT_EQ(d.dock_theme(), keys[i]);
        EXPECT_EQ(d.capsule()->theme_key(), keys[i]);
        // entry() matches just the plain or the marked label, so a text that differs from the
        // plain name must be the marked one.
        EXPECT_NE(entry(themesOf(d), kThemeNames[i])->text(), kThemeNames[i]) << "the next menu marks it";
    }
}

// ---- the update entry ---------------------------------------------------------------

struct UpdateTextRow
{
    const char *name;
    bool store_managed;
    // An empty variant means that there is no store result; otherwise it holds a map as made by
    // store_found().
    QVariant store_result;
    std::optional<QString> version;
    QString text;
};

void PrintTo(const UpdateTextRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockUpdateEntryText : public ::testing::TestWithParam<UpdateTextRow>
{
};

TEST_P(DockUpdateEntryText, NamesWhatIsKnown)
{
    const UpdateTextRow &row = GetParam();
    EXPECT_EQ(ui::dock_update_entry_text(row.store_managed, row.store_result, row.version), row.text);
}

// Leaves a key out when its argument has no value, so rows can tell a missing field from one that
// is false or empty. store_found(true, QString()) has an empty latest_version, store_found(true,
// std::nullopt) has none.
QVariant store_found(std::optional<bool> available, std::optional<QString> version)
{
    QVariantMap map;
    if (available)
        map.insert(QStringLiteral("update_available"), *available);
    if (version)
        map.insert(QStringLiteral("latest_version"), *version);
    return map;
}

// The label while no update is known. It is also the text by which the dock tests look the entry
// up.
const QString kCheckForUpdates = QStringLiteral("Check for Updates...");

// Outside the store the version alone decides: "1.9.3" gives "Update Available (v1.9.3)...", an
// empty one counts as none, and a store result is ignored. In the store the map decides:
// update_available must be true, and latest_version supplies the number. If that is empty or
// missing, the text names no version, even though the row passes "Store" as its version.
INSTANTIATE_TEST_SUITE_P(
    Rows, DockUpdateEntryText,
    ::testing::Values(
        UpdateTextRow{"nothing_known", false, {}, std::nullopt, kCheckForUpdates},
        UpdateTextRow{"empty_version", false, {}, QString(), kCheckForUpdates},
        UpdateTextRow{"version", false, {}, QStringLiteral("1.9.3"), QStringLiteral("Update Available (v1.9.3)...")},
        UpdateTextRow{"store_result_outside_store", false, store_found(true, QStringLiteral("2.0")),
                      QStringLiteral("2.0"), QStringLiteral("Update Available (v2.0)...")},
        UpdateTextRow{"store_nothing_known", true, {}, std::nullopt, kCheckForUpdates},
        UpdateTextRow{"store_ignores_manifest_version", true, {}, QStringLiteral("1.9.3"), kCheckForUpdates},
        UpdateTextRow{"store_not_available", true, store_found(false, QStringLiteral("2.0")), std::nullopt,
                      kCheckForUpdates},
        UpdateTextRow{"store_no_available_field", true, store_found(std::nullopt, QStringLiteral("2.0")),
                      std::nullopt, kCheckForUpdates},
        UpdateTextRow{"store_version", true, store_found(true, QStringLiteral("2.0.1")), QStringLiteral("2.0.1"),
                      QStringLiteral("Store Update Available (v2.0.1)...")},
        UpdateTextRow{"store_empty_version", true, store_found(true, QString()), QStringLiteral("Store"),
                      QStringLiteral("Microsoft Store Update Available...")},
        UpdateTextRow{"store_no_version_field", true, store_found(true, std::nullopt), QStringLiteral("Store"),
                      QStringLiteral("Microsoft Store Update Available...")}),
    [](const auto &info) { return std::string(info.param.name); });

// QIcon has no comparison of its own, so both icons are rendered at 16 px and their images
// compared pixel by pixel. A difference in shape or in colour makes them unequal.
bool same_icon(const QIcon &icon, const char *key, const char *color)
{
    return icon.pixmap(16).toImage()
           == ui::render_svg_icon(QString::fromLatin1(key), QString::fromLatin1(color), 16).pixmap(16).toImage();
}

// The entry is blue while nothing is known and turns green with the found
// version's text once the silent check found one.
TEST_F(DockMenu, UpdateEntryFollowsTheFoundVersion)
{
    KestruneDock &d = dock();
    QAction *before = entry(build(d), kCheckForUpdates);
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(same_icon(before->icon(), "cloud_sync", "#60A5FA"));
    // Proves that the comparison can tell the two colours apart; two blank icons would pass the
    // check above but not this one.
    EXPECT_FALSE(same_icon(before->icon(), "cloud_sync", "#34D399"));

    // Called directly, so the test needs no real update check. The open question is whether the
    // next built menu takes up the version.
    d._on_silent_update_found(QStringLiteral("1.9.3"));

    QAction *after = entry(build(d), QStringLiteral("Update Available (v1.9.3)..."));
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(same_icon(after->icon(), "cloud_sync", "#34D399"));
    // Looks in the menu built just above, without a rebuild, to show that the found version
    // replaces the old entry instead of joining it.
    EXPECT_EQ(entry(m_menu, kCheckForUpdates), nullptr);
}

// ---- shown below the bar -------------------------------------------------------------

struct BelowRow
{
    const char *name;
    // Collapsing goes with auto-hide, so such rows store dock_autohide before the dock is fetched
    // and then collapse it by an explicit call.
    bool collapsed;
    // Such rows use a label of 400 wide letters, meant to make the menu wider than the usable
    // area.
    bool wide_menu;
    // The click's x from the screen's usable area.
    std::function<int(const QRect &)> click_x;
    // The expected left edge from the area and the menu's width.
    std::function<int(const QRect &, int)> x;
};

void PrintTo(const BelowRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockMenuBelow : public DockMenu, public ::testing::WithParamInterface<BelowRow>
{
};

// The menu opens 52 px below the dock window's top edge whatever the dock
// shows, held 8 px inside the usable area, logs where, and is deleted once
// it has closed.
TEST_P(DockMenuBelow, OpensFiftyTwoBelowTheTopInsideTheArea)
{
    const BelowRow &row = GetParam();
    if (row.collapsed)
        set(QStringLiteral("dock_autohide"), QStringLiteral("true"));
    KestruneDock &d = dock();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // A popup closes when another window of the program is activated: on a
    // busy machine the dock's own activation can come after the menu opened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    if (row.collapsed) {
        d.collapse_dock();
        ASSERT_TRUE(d.is_collapsed());
    }
    // Created without an owner in the test: the dock is its parent and has to delete it after
    // closing. Deleting it here as well would hide whether the dock does so.
    auto *menu = new QMenu(&d);
    menu->addAction(row.wide_menu ? QString(400, QLatin1Char('W')) : QStringLiteral("Entry"));
    const QRect area = d.screen()->availableGeometry();
    // Read after the entry has been added, since the size hint depends on the menu's content, and
    // before the call, after which the raw pointer may no longer be valid.
    const int width = menu->sizeHint().width();
    const int x = row.x(area, width);
    const int y = d.mapToGlobal(QPoint(0, 0)).y() + 52;
    const QPointer<QMenu> guarded(menu);
    test::FlightLogReader log;
    test::MenuHand hand;

    d._exec_menu_below_dock(menu, row.click_x(area));

    ASSERT_TRUE(hand.shown);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("DOCK|_exec_menu_below_dock at (%1, %2)").arg(x).arg(y)))
        << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(hand.shown_at.y(), y);
    // Qt may shift a popup that does not fit on the screen. For the wide menu the requested x is
    // therefore checked in the log line alone.
    if (!row.wide_menu) {
        EXPECT_EQ(hand.shown_at.x(), x);
    }
    EXPECT_TRUE(test::run_events_until(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return guarded.isNull();
        },
        10000));
}

// Positions are offsets from the real usable area, since its size differs between machines. With
// right() at 1439 and a 100 px menu, the right_edge row clicks at 1437 and expects 1439 - 100 - 8
// = 1331. The collapsed rows expect the same arithmetic as the open dock.
INSTANTIATE_TEST_SUITE_P(
    Rows, DockMenuBelow,
    ::testing::Values(
        BelowRow{"inside", false, false, [](const QRect &a) { return a.left() + 100; },
                 [](const QRect &a, int) { return a.left() + 100; }},
        BelowRow{"right_edge", false, false, [](const QRect &a) { return a.right() - 2; },
                 [](const QRect &a, int w) { return a.right() - w - 8; }},
        BelowRow{"left_edge", false, false, [](const QRect &a) { return a.left() + 1; },
                 [](const QRect &a, int) { return a.left() + 8; }},
        BelowRow{"wider_than_area", false, true, [](const QRect &a) { return a.left() + 300; },
                 [](const QRect &a, int) { return a.left() + 8; }},
        BelowRow{"collapsed", true, false, [](const QRect &a) { return a.left() + 100; },
                 [](const QRect &a, int) { return a.left() + 100; }},
        BelowRow{"collapsed_right_edge", true, false, [](const QRect &a) { return a.right(); },
                 [](const QRect &a, int w) { return a.right() - w - 8; }}),
    [](const auto &info) { return std::string(info.param.name); });

// The canvas made the dock and set itself on it: Restart comes with its own
// separator before the update entry.
class DockMenuWithCanvas : public test::CanvasItemsFixture
{
};

TEST_F(DockMenuWithCanvas, OffersRestartBeforeTheUpdateEntry)
{
    KestruneDock *d = m_canvas->dock();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->canvas(), m_canvas.get());
    // The menu is also a child of the dock. Destroying it here first takes it off the dock's list
    // of children, so it is not deleted twice; this relies on the canvas and its dock outliving
    // the test body.
    const std::unique_ptr<QMenu> menu(d->_build_dock_context_menu());
    // DockMenu::texts() is a protected member of another fixture and cannot be reached here, so
    // the same flattening is written out.
    QStringList lines;
    for (const QAction *action : menu->actions())
        lines << (action->isSeparator() ? QStringLiteral("---") : action->text());
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Workspaces && Backup"), QStringLiteral("Dock settings"),
                                  QStringLiteral("Kestrune Settings\u2026"), QStringLiteral("---"),
                                  QStringLiteral("Restart Kestrune (Ctrl+Shift+F5)"), QStringLiteral("---"),
                                  QStringLiteral("Check for Updates..."), QStringLiteral("About Kestrune...")}));
    // Separators count as actions: two submenu entries, the settings entry and a separator take 0
    // to 3, which puts Restart at index 4.
    EXPECT_TRUE(same_icon(menu->actions().at(4)->icon(), "refresh", "#10B981"));
}

} // namespace
} // namespace kestrune
