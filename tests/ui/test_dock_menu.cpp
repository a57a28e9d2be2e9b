// The dock's context menu: its switches with their check marks, what each
// entry runs, and where the menu opens below the dock.

#include "support/event_wait.h"
#include "platform/native/xdg_autostart.h"
#include "ui/desktop/dock_menu_placement.h"
#include "ui/dock_stage.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {
namespace {

using ui::KestruneDock;

// Stands in front of an entry's text while its switch is on. The trailing blank belongs to it, so
// a marked text is exactly this prefix plus the plain text.
const QString kCheck = QStringLiteral("\u2713 ");

// Builds the dock's context menu without opening it and looks entries up by text. Each call of
// settingsOf replaces the menu before it, so actions taken from an earlier call must not be used
// afterwards.
class DockMenu : public test::DockStage
{
protected:
    // The menu's "Dock settings" submenu; the menu itself is owned here.
    QMenu *settingsOf(KestruneDock &d)
    {
        // If the dock has already deleted the menu, the QPointer is null and this delete does
        // nothing.
        delete m_menu.data();
        m_menu = d._build_dock_context_menu();
        if (!m_menu || m_menu->actions().isEmpty())
            return nullptr;
        QAction *first = m_menu->actions().first();
        // An EXPECT, since ASSERT returns without a value and cannot be used in a function that
        // returns a pointer. A first action without a submenu gives null below, which the callers
        // check for.
        EXPECT_EQ(first->text(), QStringLiteral("Dock settings"));
        return first->menu();
    }

    static QStringList texts(const QMenu *menu)
    {
        QStringList lines;
        // Separators become "---" so that comparing the lists also pins where they stand.
        for (const QAction *action : menu->actions())
            lines << (action->isSeparator() ? QStringLiteral("---") : action->text());
        return lines;
    }

    static QAction *entry(QMenu *menu, const QString &plain_text)
    {
        for (QAction *action : menu->actions()) {
            // Matches an entry in either state, so "Open at Login" is found with and without its
            // mark. The whole text must match; null means that there is no such entry.
            if (action->text() == plain_text || action->text() == kCheck + plain_text)
                return action;
        }
        return nullptr;
    }

    // A child of its dock, which may go first.
    QPointer<QMenu> m_menu;
};

TEST_F(DockMenu, ShowsEverySwitchUncheckedWhenOffAndTheResetUsableWhenUnlocked)
{
    set(QStringLiteral("dock_lock_center"), QStringLiteral("false"));
    // Only the centre lock had to be stored as off; the other switches are expected to be off with
    // nothing stored.
    QMenu *settings = settingsOf(dock());
    ASSERT_NE(settings, nullptr);

    EXPECT_EQ(texts(settings), (QStringList{QStringLiteral("Icon-Only Mode"), QStringLiteral("Auto-Hide Dock"),
                                            QStringLiteral("Lock Dock in Centre"), QStringLiteral("Always on Top"),
                                            QStringLiteral("Open at Login"), QStringLiteral("---"),
                                            QStringLiteral("Reset Dock Position to Top-Center")}));
    EXPECT_TRUE(entry(settings, QStringLiteral("Reset Dock Position to Top-Center"))->isEnabled());
    for (const QAction *action : settings->actions())
        EXPECT_FALSE(action->isCheckable()) << "the mark is part of the text";
}

TEST_F(DockMenu, MarksEverySwitchThatIsOnAndDisablesTheResetWhileLocked)
{
    set(QStringLiteral("dock_density"), QStringLiteral("icon_only"));
    set(QStringLiteral("dock_autohide"), QStringLiteral("true"));
    set(QStringLiteral("dock_always_on_top"), QStringLiteral("true"));
    // No setting is stored for this switch: its mark is expected from the desktop's autostart
    // state alone. The centre lock is not stored either, yet its mark is expected below, so it
    // counts as on by default.
    ASSERT_TRUE(platform::xdg::set_autostart(true, {QStringLiteral("/usr/bin/kestrune")}));
    QMenu *settings = settingsOf(dock());
    ASSERT_NE(settings, nullptr);

    EXPECT_EQ(texts(settings), (QStringList{kCheck + QStringLiteral("Icon-Only Mode"),
                                            kCheck + QStringLiteral("Auto-Hide Dock"),
                                            kCheck + QStringLiteral("Lock Dock in Centre"),
                                            kCheck + QStringLiteral("Always on Top"),
                                            kCheck + QStringLiteral("Open at Login"), QStringLiteral("---"),
                                            QStringLiteral("Reset Dock Position to Top-Center")}));
    // The reset carries no mark; the lock shows only in its being disabled.
    EXPECT_FALSE(entry(settings, QStringLiteral("Reset Dock Position to Top-Center"))->isEnabled());
}

// A dock inside another window has no window level to switch.
TEST_F(DockMenu, ADockWithAParentOffersNoAlwaysOnTop)
{
    QWidget host;
    // Declared after its parent and therefore destroyed before it. In the other order the parent
    // would try to delete a child that lives on the stack.
    KestruneDock inner(m_db, &host);
    m_menu = inner._build_dock_context_menu();
    QMenu *settings = m_menu->actions().first()->menu();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(entry(settings, QStringLiteral("Always on Top")), nullptr);
    // Shows that only the one entry is missing and not the switches as a whole.
    EXPECT_NE(entry(settings, QStringLiteral("Open at Login")), nullptr);
}

// One switch of the menu, with the ways to read its live state and its stored setting. The stored
// value is the one for "on", so a row expects its switch to be off at the start.
struct EntryRow
{
    const char *name;
    const char *text;
    // May be empty, in which case the test starts from the fixture's own state.
    std::function<void(test::DockStage &)> prepare;
    std::function<bool(KestruneDock &)> state;
    // Takes the base fixture, but the rows cast it down to DockMenuEntry. That holds because the
    // test passes itself.
    std::function<std::optional<QString>(test::DockStage &)> stored;
    std::optional<QString> stored_after;
};

// GoogleTest finds this by name and prints the row's name in messages instead of the raw bytes of
// the struct.
void PrintTo(const EntryRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockMenuEntry : public DockMenu, public ::testing::WithParamInterface<EntryRow>
{
public:
    // Public because the lambdas in the rows call it from outside the class.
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
    // Read before the trigger, as both later checks compare against it. For "icon_only" it is
    // false, so the text starts without a mark; afterwards the state is true, "icon_only" is
    // stored and the new menu shows the mark.
    const bool before = row.state(d);
    QAction *action = entry(settingsOf(d), QString::fromLatin1(row.text));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text().startsWith(kCheck), before);

    // Runs the entry's handler directly, without the menu ever being shown.
    action->trigger();

    EXPECT_EQ(row.state(d), !before);
    EXPECT_EQ(row.stored(*this), row.stored_after);
    // This deletes the first menu and with it the action triggered above, so only the new pointer
    // may be used from here on.
    QAction *again = entry(settingsOf(d), QString::fromLatin1(row.text));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text().startsWith(kCheck), !before);
}

// The row names become parts of the test names, where GoogleTest allows only letters, digits and
// underscores and no duplicates. The login row reads its live state from the platform and its
// stored value from the settings, so both must follow the switch.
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
    // In the same coordinates as the area, which need not start at zero.
    int click_x;
    int menu_width;
    // Empty when there is no screen to keep the menu in; the click position is then expected back
    // unchanged.
    std::optional<QRect> area;
    int x;
};

void PrintTo(const PlacementRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockMenuPlacement : public ::testing::TestWithParam<PlacementRow>
{
};

TEST_P(DockMenuPlacement, KeepsTheMenuEightPixelsInsideTheArea)
{
    const PlacementRow &row = GetParam();
    EXPECT_EQ(ui::dock_menu_x(row.click_x, row.menu_width, row.area), row.x);
}

// The area (0, 25, 1440 x 875) has right() 1439.
const QRect kArea(0, 25, 1440, 875);

// The largest x is right() - 8 - width, here 1439 - 8 - 240 = 1191, and for the second area 2719 -
// 8 - 200 = 2511. The smallest is left() + 8. For the menu of 1500 the upper limit would be -69,
// so the left margin wins and 8 is expected.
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
                                           PlacementRow{"no_screen", 5000, 240, std::nullopt, 5000}),
                         [](const auto &info) { return std::string(info.param.name); });

// The menu opens 52 px below the dock window's top edge whatever the dock
// shows, and is deleted once it has closed.
TEST_F(DockMenu, OpensBelowTheBarAtTheClickAndIsDeletedAfterwards)
{
    KestruneDock &d = dock();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    const QPoint click(12, 10);
    // Becomes null when the menu is deleted, which is how the end of the test notices the
    // deletion.
    QPointer<QMenu> shown;
    QPoint shown_at;
    // The menu has to be closed from within the call that shows it, so the timer is started
    // beforehand. It keeps ticking until a popup is active, and earlier ticks do nothing.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            shown = popup;
            // Taken while the menu is still open, before close() is called.
            shown_at = popup->pos();
            popup->close();
        }
    });
    closer.start();

    d._show_dock_context_menu(click);
    closer.stop();

    // The menu must still exist here, closed but not yet deleted, because its size hint is needed
    // below.
    ASSERT_TRUE(shown);
    // Measured from the window's top edge and not from the click, whose y of 10 plays no part.
    EXPECT_EQ(shown_at.y(), d.mapToGlobal(QPoint(0, 0)).y() + 52);
    const QRect area = d.screen()->availableGeometry();
    EXPECT_EQ(shown_at.x(), ui::dock_menu_x(d.mapToGlobal(click).x(), shown->sizeHint().width(), area));
    // No event loop runs around the test body, so the deletion the dock left
    // to the loop is carried out here, as the application's loop would.
    EXPECT_TRUE(test::run_events_until(
        [&] {
            // Delivers only the pending deferred deletions, to whichever objects they are meant
            // for.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shown.isNull();
        },
        10000));
}

} // namespace
} // namespace kestrune
