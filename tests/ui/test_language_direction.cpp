// The application is laid out in the direction its language is written in:
// right to left in Arabic, left to right in every other language, from the
// start and at every switch. What that mirrors (menus, settings rows, the
// switches' knobs) and what it keeps (the canvas's grid, the dock's order).

#include "core/text/i18n.h"
#include "support/dock_buttons.h"
#include "support/event_wait.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/dock/dock_stage.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/session/desktop_session.h"
#include "ui/dialogs/settings/dock_settings_dialog.h"
#include "ui/dialogs/settings/toggle_switch.h"
#include "ui/language_direction.h"
#include "ui/widgets/smooth_menu.h"
#include "support/bidi_reading.h"
#include "ui/desktop/canvas/adding/canvas_context_menu.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::ToggleSwitch;

const char *name_of(Qt::LayoutDirection direction)
{
    return direction == Qt::RightToLeft ? "right to left" : "left to right";
}

// The leftmost and rightmost columns holding a pixel that `is` picks.
std::optional<std::pair<int, int>> columns_where(const QImage &image, bool (*is)(QRgb))
{
    std::optional<std::pair<int, int>> found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!is(image.pixel(x, y)))
                continue;
            if (!found)
                found = std::pair(x, x);
            found->first = std::min(found->first, x);
            found->second = std::max(found->second, x);
        }
    }
    return found;
}

bool is_red(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

// The columns of `entry`'s icon, drawn in red, in the menu's picture of it.
std::optional<std::pair<int, int>> icon_columns(QMenu &menu, QAction *entry)
{
    return columns_where(menu.grab(menu.actionGeometry(entry)).toImage(), is_red);
}

// ---- the application's direction ------------------------------------------------

TEST(LanguageDirection, FollowsTheLanguageFromTheStartAndOnEverySwitch)
{
    core::I18nManager manager(core::get_locales_dir());
    ASSERT_TRUE(manager.set_language(QStringLiteral("ar"), false));
    ui::follow_language_direction(&manager);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft) << "the language the program starts in";
    // A second call (a later start of the same manager) connects nothing twice.
    ui::follow_language_direction(&manager);

    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.isRightToLeft());
    // In list order: en, sv, ar, de, ... switches both ways.
    for (const auto &[code, name] : core::SUPPORTED_LANGUAGES) {
        ASSERT_TRUE(manager.set_language(code.toString(), false));
        const Qt::LayoutDirection expected = code == u"ar" ? Qt::RightToLeft : Qt::LeftToRight;
        EXPECT_EQ(QGuiApplication::layoutDirection(), expected) << code.toString().toStdString();
        EXPECT_EQ(window.layoutDirection(), expected) << "a window already shown, " << code.toString().toStdString();
    }
}

// ---- what it mirrors ------------------------------------------------------------

class Mirrored : public ::testing::TestWithParam<Qt::LayoutDirection>
{
protected:
    void SetUp() override { QGuiApplication::setLayoutDirection(GetParam()); }
    bool right_to_left() const { return GetParam() == Qt::RightToLeft; }
};

// The program's menu paints its own panel; its rows must still put the
// icon at the end the row reads from, the text after it, also when the menu
// opens from a part kept left to right (as the dock's bar is).
TEST_P(Mirrored, AMenuRowPutsItsIconWhereTheRowStarts)
{
    QWidget kept;
    kept.setLayoutDirection(Qt::LeftToRight);
    ui::SmoothMenu menu(&kept);
    menu.setStyleSheet(QStringLiteral("QMenu { background-color: #1E1E28; color: #F3F4F6; border: 1px solid #374151;"
                                      " border-radius: 8px; padding: 6px; }"
                                      " QMenu::item { padding: 6px 20px; border-radius: 4px; }"));
    QPixmap red(ui::MENU_ICON_SIZE, ui::MENU_ICON_SIZE);
    red.fill(Qt::red);
    menu.addAction(QIcon(red), QStringLiteral("Entry with a long text"));
    menu.popup(QPoint(200, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_EQ(menu.layoutDirection(), GetParam());
    QAction *entry = menu.actions().first();
    const QRect row = menu.actionGeometry(entry);
    const auto icon = icon_columns(menu, entry);
    ASSERT_TRUE(icon);
    // The entry's text takes most of the row; the icon stands in the first
    // quarter it reads from.
    const int quarter = row.width() / 4;
    if (right_to_left())
        EXPECT_GT(icon->first, row.width() - quarter) << "the icon at the right end";
    else
        EXPECT_LT(icon->second, quarter) << "the icon at the left end";
    menu.close();
}

// The knob of a switch that is on sits at the end the row reads towards.
TEST_P(Mirrored, ASwitchThatIsOnHasItsKnobAtTheRowsEnd)
{
    ToggleSwitch toggle(true);
    const auto knob = columns_where(toggle.grab().toImage(), [](QRgb pixel) {
        return qRed(pixel) > 240 && qGreen(pixel) > 240 && qBlue(pixel) > 240;
    });
    ASSERT_TRUE(knob);
    const int middle = toggle.width() / 2;
    if (right_to_left())
        EXPECT_LT(knob->second, middle);
    else
        EXPECT_GT(knob->first, middle);
}

INSTANTIATE_TEST_SUITE_P(Directions, Mirrored, ::testing::Values(Qt::LeftToRight, Qt::RightToLeft),
                         [](const auto &info) {
                             return std::string(info.param == Qt::RightToLeft ? "right_to_left" : "left_to_right");
                         });

class DirectionStage : public test::DockStage
{
};

// Every yes/no row of every page: the switch stands on the side the row
// ends at, the label on the side it starts at.
TEST_F(DirectionStage, SettingsRowsPutTheirSwitchLeftOfTheLabelRightToLeft)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QGuiApplication::setLayoutDirection(direction);
        ui::dialogs::DockSettingsDialog dialog(m_db, &dock());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.resize(980, 680);
        ASSERT_FALSE(dialog._nav_buttons.isEmpty());
        int rows = 0;
        for (QPushButton *page : dialog._nav_buttons) {
            page->click();
            test::run_events_for(20);
            for (ToggleSwitch *toggle : dialog.findChildren<ToggleSwitch *>()) {
                auto *card = qobject_cast<QFrame *>(toggle->parentWidget());
                QLabel *title = card ? card->findChild<QLabel *>(QStringLiteral("stCardTitle")) : nullptr;
                if (!title || !toggle->isVisibleTo(&dialog))
                    continue;
                ++rows;
                if (direction == Qt::RightToLeft)
                    EXPECT_LT(toggle->geometry().right(), title->geometry().left()) << title->text().toStdString();
                else
                    EXPECT_GT(toggle->geometry().left(), title->geometry().right()) << title->text().toStdString();
            }
        }
        EXPECT_GT(rows, 0) << name_of(direction);
    }
}

// The workspace button's menu opens from the dock's bar, which keeps its
// order left to right; the menu is mirrored all the same: its red Delete
// icon stands at the right end of its row.
TEST_F(DirectionStage, TheWorkspaceMenuIsMirroredThoughItOpensFromTheBar)
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    ui::KestruneDock &d = dock();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    ui::DockWorkspaceButton *work = test::workspace_button(d, QStringLiteral("Work"));
    ASSERT_NE(work, nullptr);
    EXPECT_FALSE(work->isRightToLeft());
    std::unique_ptr<QMenu> menu(work->_build_context_menu());
    menu->popup(d.mapToGlobal(QPoint(40, 52)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
    EXPECT_TRUE(menu->isRightToLeft());
    QAction *remove = menu->actions().last();
    const auto icon = icon_columns(*menu, remove);
    ASSERT_TRUE(icon);
    EXPECT_GT(icon->first, menu->actionGeometry(remove).width() * 3 / 4);
    menu->close();
}

// In Arabic the key sequence of a restart entry reads whole, brackets and
// all, at the end of its entry (its left end), past the program's name; the
// English entries and ".kestrune" keep their dots where they are written:
// each reads left to right and whole in its mirrored menu.
TEST_F(DirectionStage, KeySequencesAndLatinTextsInMenusReadLeftToRightAndWhole)
{
    for (const core::Workspace &ws : m_engine->list_workspaces())
        set(QStringLiteral("ws_seeded_%1").arg(*ws.id), QStringLiteral("true"));
    ASSERT_TRUE(core::get_i18n()->set_language(QStringLiteral("ar"), false));
    ui::follow_language_direction(core::get_i18n());
    const auto restore = qScopeGuard([] { core::get_i18n()->set_language(QStringLiteral("en"), false); });
    ASSERT_TRUE(QGuiApplication::isRightToLeft());
    const auto canvas = ui::desktop::DesktopSession::build_canvas(m_db);
    canvas->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
    ASSERT_NE(canvas->dock(), nullptr);

    // What a reader sees of the first entry holding `containing`, in the
    // menu or its submenus.
    const std::function<QString(QMenu *, const QString &)> seen_entry = [&](QMenu *menu, const QString &containing) {
        auto *smooth = qobject_cast<ui::SmoothMenu *>(menu);
        EXPECT_NE(smooth, nullptr);
        for (QAction *action : menu->actions()) {
            if (smooth && action->text().contains(containing))
                return test::seen_left_to_right(smooth->entry_text(action), Qt::RightToLeft);
            if (action->menu()) {
                const QString seen = seen_entry(action->menu(), containing);
                if (!seen.isEmpty())
                    return seen;
            }
        }
        return QString();
    };
    const std::unique_ptr<QMenu> canvas_menu(canvas->context_menu()._build_canvas_context_menu(QPoint(300, 200)));
    const std::unique_ptr<QMenu> dock_menu(canvas->dock()->_build_dock_context_menu());
    const std::unique_ptr<QMenu> backup_menu(canvas->dock()->_build_backup_menu());
    const struct
    {
        QMenu *menu;
        const char *entry;
        const char *seen;
        // What stands right of it, if anything must.
        const char *then;
    } rows[] = {
        {canvas_menu.get(), "Ctrl+Shift+F5", "[Ctrl+Shift+F5]", "Kestrune"},
        {dock_menu.get(), "Ctrl+Shift+F5", "(Ctrl+Shift+F5)", "Kestrune"},
        {dock_menu.get(), ".kestrune", "(.kestrune)", nullptr},
        {backup_menu.get(), "Share / Export", "Share / Export Workspaces (.kestrune)...", nullptr},
    };
    for (const auto &row : rows) {
        const QString seen = seen_entry(row.menu, QString::fromLatin1(row.entry));
        ASSERT_FALSE(seen.isEmpty()) << "an entry holds " << row.entry;
        const qsizetype at = seen.indexOf(QString::fromLatin1(row.seen));
        EXPECT_GE(at, 0) << row.seen << " in " << seen.toStdString();
        if (row.then)
            EXPECT_LT(at, seen.indexOf(QString::fromLatin1(row.then))) << seen.toStdString();
    }
}

// ---- what it keeps --------------------------------------------------------------

// The dock's buttons stand in the workspaces' order from the left, and the
// canvas's icons on the places the grid gives them, whatever the direction.
TEST_F(DirectionStage, TheDockKeepsItsOrderAndTheCanvasItsGrid)
{
    for (const core::Workspace &ws : m_engine->list_workspaces())
        set(QStringLiteral("ws_seeded_%1").arg(*ws.id), QStringLiteral("true"));
    // Two items on stored places and three that share one, which the grid
    // moves on to free slots.
    m_engine->add_desktop_item(m_work, QStringLiteral("FILE"), QStringLiteral("a.txt"), m_dir + "/a.txt", 40, 40);
    m_engine->add_desktop_item(m_work, QStringLiteral("FILE"), QStringLiteral("b.txt"), m_dir + "/b.txt", 400, 240);
    for (const char *name : {"c.txt", "d.txt", "e.txt"})
        m_engine->add_desktop_item(m_work, QStringLiteral("FILE"), QString::fromLatin1(name),
                                   m_dir + u'/' + QString::fromLatin1(name), 40, 40);

    struct Seen
    {
        std::vector<QString> dock_order;
        std::map<QString, QPoint> icons;
    };
    const auto look = [&](Qt::LayoutDirection direction) {
        QGuiApplication::setLayoutDirection(direction);
        Seen seen;
        const auto canvas = ui::desktop::DesktopSession::build_canvas(m_db);
        canvas->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        for (auto *icon : canvas->_icon_widgets())
            seen.icons[icon->item().name] = icon->pos();
        ui::KestruneDock *dock = canvas->dock();
        EXPECT_NE(dock, nullptr);
        if (!dock)
            return seen;
        std::vector<ui::DockWorkspaceButton *> buttons;
        for (ui::DockWorkspaceButton *button : dock->findChildren<ui::DockWorkspaceButton *>())
            if (button->isVisibleTo(dock))
                buttons.push_back(button);
        std::sort(buttons.begin(), buttons.end(), [dock](const auto *a, const auto *b) {
            return a->mapTo(dock, QPoint(0, 0)).x() < b->mapTo(dock, QPoint(0, 0)).x();
        });
        for (const auto *button : buttons) {
            seen.dock_order.push_back(button->workspace().name);
            EXPECT_FALSE(button->isRightToLeft()) << name_of(direction);
        }
        return seen;
    };
    const Seen left_to_right = look(Qt::LeftToRight);
    const Seen right_to_left = look(Qt::RightToLeft);
    EXPECT_EQ(left_to_right.dock_order, (std::vector<QString>{QStringLiteral("Work"), QStringLiteral("Home")}));
    EXPECT_EQ(right_to_left.dock_order, left_to_right.dock_order);
    EXPECT_EQ(left_to_right.icons.size(), 5u);
    EXPECT_EQ(right_to_left.icons, left_to_right.icons);
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
