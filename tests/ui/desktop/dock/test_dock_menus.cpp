// The close button and its menu, the dock's Ctrl+Alt+D, and the theme switch
// the dock menu and the canvas's theme entries share.

#include "core/text/i18n.h"
#include "support/event_wait.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/dock_menu_hand.h"
#include "ui/desktop/dock/dock_stage.h"
#include "ui/icons/icons.h"
#include "ui/widgets/smooth_corners.h"
#include "ui/widgets/smooth_menu.h"
#include "ui/widgets/smooth_button.h"
#include "ui/tray_presence.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::KestruneDock;

const QString kToTray = QStringLiteral("Minimize to System Tray");
// The English file has its own text for the key the tray menu shares.
QString exit_text()
{
    return core::t(QStringLiteral("dock.exit"), QStringLiteral("Exit Kestrune Completely"));
}

class DockMenus : public test::DockStage
{
protected:
    KestruneDock &shown()
    {
        KestruneDock &d = dock();
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        return d;
    }
};

// ---- the close button ------------------------------------------------------------------

TEST_F(DockMenus, AClickOnCloseAsksForTheTray)
{
    QSignalSpy requested(&dock(), &KestruneDock::close_requested);
    dock()._on_close_clicked();
    EXPECT_EQ(requested.count(), 1);
}

bool same_icon(const QIcon &icon, const char *key, const char *color)
{
    return icon.pixmap(16).toImage()
           == ui::render_svg_icon(QString::fromLatin1(key), QString::fromLatin1(color), 16).pixmap(16).toImage();
}

TEST_F(DockMenus, WithoutATrayTheCloseMenuOnlyOffersToQuit)
{
    KestruneDock &d = shown();
    kestrune::ui::set_system_tray_check([] { return false; });
    test::MenuHand hand;

    d._show_close_menu(QPoint(6, 5));

    ASSERT_TRUE(hand.shown);
    EXPECT_EQ(hand.texts, (QStringList{exit_text()}));
}

// The menu opens at the click, offers the tray and quitting, and picking
// the tray does what a click on the button does.
TEST_F(DockMenus, CloseMenuToTrayAsksForTheTray)
{
    KestruneDock &d = shown();
    QSignalSpy requested(&d, &KestruneDock::close_requested);
    const QPoint click(6, 5);
    const QWidget *button = d.btn_close() ? static_cast<QWidget *>(d.btn_close()) : &d;
    const QPoint at = button->mapToGlobal(click);
    test::MenuHand hand(kToTray);

    d._show_close_menu(click);

    ASSERT_TRUE(hand.shown);
    EXPECT_EQ(hand.texts, (QStringList{kToTray, QStringLiteral("---"), exit_text()}));
    EXPECT_TRUE(hand.picked);
    EXPECT_EQ(requested.count(), 1);
    auto *menu = qobject_cast<ui::SmoothMenu *>(hand.shown.data());
    ASSERT_NE(menu, nullptr);
    // At the click; Qt moves a menu that would leave the screen to end at
    // its edge (the close button sits at the right end of the bar).
    const QRect screen = button->screen()->geometry();
    EXPECT_EQ(hand.shown_at, QPoint(std::min(at.x(), screen.right() + 1 - menu->width()), at.y()));
    EXPECT_EQ(menu->look().fill.toUpper(), QStringLiteral("#1E1E28"));
    EXPECT_EQ(menu->look().border.toUpper(), QStringLiteral("#374151"));
    EXPECT_EQ(menu->look().radius, 8.0);
    EXPECT_TRUE(menu->styleSheet().contains(QStringLiteral("padding: 4px")));
    EXPECT_TRUE(same_icon(menu->actions().at(0)->icon(), "chevron_down", "#9CA3AF"));
    EXPECT_TRUE(same_icon(menu->actions().at(2)->icon(), "close", "#EF4444"));
    // Deleted once closed.
    EXPECT_TRUE(test::run_events_until(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return hand.shown.isNull();
        },
        10000));
}

// Quitting ends the application's loop without a question.
TEST_F(DockMenus, CloseMenuExitEndsTheEventLoop)
{
    KestruneDock &d = shown();
    QSignalSpy requested(&d, &KestruneDock::close_requested);
    test::MenuHand hand(exit_text());
    QTimer::singleShot(0, &d, [&d] { d._show_close_menu(QPoint(4, 4)); });
    // Ends a loop the exit did not end, so a fault fails instead of hanging;
    // it goes with the case, so it cannot end a later case's loops.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(20000);

    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(hand.picked);
    EXPECT_EQ(requested.count(), 0);
}

// ---- Ctrl+Alt+D ------------------------------------------------------------------------

struct HotkeyRow
{
    const char *name;
    bool auto_hide;
    bool collapsed_before;
    bool collapsed_after;
    int desktop_toggles;
};

void PrintTo(const HotkeyRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockHotkey : public DockMenus, public ::testing::WithParamInterface<HotkeyRow>
{
};

TEST_P(DockHotkey, TucksOrSwitchesTheDesktop)
{
    const HotkeyRow &row = GetParam();
    set(QStringLiteral("dock_autohide"), row.auto_hide ? QStringLiteral("true") : QStringLiteral("false"));
    KestruneDock &d = shown();
    if (row.collapsed_before)
        d.collapse_dock();
    ASSERT_EQ(d.is_collapsed(), row.collapsed_before);
    QSignalSpy toggles(&d, &KestruneDock::toggle_virtual_desktop);
    ASSERT_NE(d.shortcut_toggle(), nullptr);
    EXPECT_EQ(d.shortcut_toggle()->key(), QKeySequence(QStringLiteral("Ctrl+Alt+D")));

    Q_EMIT d.shortcut_toggle()->activated();

    EXPECT_EQ(d.is_collapsed(), row.collapsed_after);
    EXPECT_EQ(toggles.count(), row.desktop_toggles);
}

INSTANTIATE_TEST_SUITE_P(Rows, DockHotkey,
                         ::testing::Values(HotkeyRow{"auto_hide_expanded", true, false, true, 0},
                                           HotkeyRow{"auto_hide_collapsed", true, true, false, 0},
                                           HotkeyRow{"no_auto_hide", false, false, false, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the theme switch ------------------------------------------------------------------

// A hidden window that records whether the windows were re-themed: a
// re-theme marks every hidden window stale.
class RethemeProbe
{
public:
    RethemeProbe() { m_window.setProperty(ui::smooth_prop::stale, false); }
    bool rethemed() const { return m_window.property(ui::smooth_prop::stale).toBool(); }

private:
    QWidget m_window;
};

struct ThemeSwitchRow
{
    const char *name;
    std::optional<QString> stored;
    QString key;
    bool collapsed;
    bool rethemed;
    QString active_after;
    int height;
};

void PrintTo(const ThemeSwitchRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockThemeSwitch : public DockMenus, public ::testing::WithParamInterface<ThemeSwitchRow>
{
};

// The key is stored unchanged; the capsule takes it, the windows are
// re-themed only when the active theme changed, and the height follows the
// theme unless the dock is collapsed.
TEST_P(DockThemeSwitch, StoresAppliesAndFitsTheHeight)
{
    const ThemeSwitchRow &row = GetParam();
    if (row.stored)
        set(QStringLiteral("dock_theme"), *row.stored);
    if (row.collapsed)
        set(QStringLiteral("dock_autohide"), QStringLiteral("true"));
    KestruneDock &d = shown();
    if (row.collapsed) {
        d.collapse_dock();
        ASSERT_TRUE(d.is_collapsed());
    }
    const RethemeProbe probe;
    QSignalSpy changed(&d, &KestruneDock::workspaces_changed);

    d._apply_dock_theme_from_menu(row.key);

    EXPECT_EQ(setting(QStringLiteral("dock_theme")), row.key);
    EXPECT_EQ(d.dock_theme(), row.key);
    EXPECT_EQ(d.capsule()->theme_key(), row.key);
    EXPECT_EQ(ui::styles::active_theme(), row.active_after);
    EXPECT_EQ(probe.rethemed(), row.rethemed);
    EXPECT_EQ(d.height(), row.height);
    EXPECT_EQ(changed.count(), 0) << "the theme switch emits nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DockThemeSwitch,
    ::testing::Values(
        ThemeSwitchRow{"glass_to_mica", std::nullopt, QStringLiteral("mica_dark"), false, true,
                       QStringLiteral("mica_dark"), 48},
        ThemeSwitchRow{"mica_to_glass", QStringLiteral("mica_dark"), QStringLiteral("liquid_glass"), false, true,
                       QStringLiteral("liquid_glass"), 62},
        ThemeSwitchRow{"same_theme_again", QStringLiteral("oled_black"), QStringLiteral("oled_black"), false, false,
                       QStringLiteral("oled_black"), 48},
        ThemeSwitchRow{"glass_again", std::nullopt, QStringLiteral("liquid_glass"), false, false,
                       QStringLiteral("liquid_glass"), 62},
        ThemeSwitchRow{"unknown_key_falls_back", QStringLiteral("mica_dark"), QStringLiteral("sepia"), false, true,
                       QStringLiteral("liquid_glass"), 48},
        ThemeSwitchRow{"collapsed_keeps_tab_height", QStringLiteral("mica_dark"), QStringLiteral("liquid_glass"), true,
                       true, QStringLiteral("liquid_glass"), 22}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrune
