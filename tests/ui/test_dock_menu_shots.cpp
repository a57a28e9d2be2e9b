// The dock's menus under two themes, with pictures written when
// KESTRUNE_SHOT_DIR names a folder: the dock menu opened down to the theme
// list with the stored theme selected, the close menu, and the settings
// window as far as it exists.

#include "support/event_wait.h"
#include "support/shots.h"
#include "ui/dialogs/dock_settings_dialog.h"
#include "ui/dock_menu_hand.h"
#include "ui/dock_stage.h"
#include "ui/styles/palette.h"

#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::KestruneDock;

class DockMenuShots : public test::DockStage, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        test::DockStage::SetUp();
        set(QStringLiteral("dock_theme"), QString::fromLatin1(GetParam()));
    }

    // The dock with the menus beside each other below it (on the small test
    // screen Qt would stack the submenus over their parents), each submenu
    // level with its entry in the menu before.
    static QImage compose(KestruneDock &d, const QList<QMenu *> &menus)
    {
        QList<QPoint> at;
        QPoint next(8, d.height() + 4);
        QSize size(d.width() + 16, 0);
        for (QMenu *menu : menus) {
            at << next;
            size = size.expandedTo(QSize(next.x() + menu->width() + 8, next.y() + menu->height() + 8));
            QAction *active = menu->activeAction();
            next = QPoint(next.x() + menu->width() - 6, next.y() + (active ? menu->actionGeometry(active).y() : 0));
        }
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(QStringLiteral("#2B3A55")));
        QPainter painter(&image);
        painter.drawPixmap(8, 0, d.grab());
        for (qsizetype i = 0; i < menus.size(); ++i)
            painter.drawPixmap(at[i], menus[i]->grab());
        return image;
    }

    static QAction *find(QMenu *menu, const QString &text)
    {
        for (QAction *action : menu->actions()) {
            if (action->text().endsWith(text))
                return action;
        }
        return nullptr;
    }

    QString shot_name(const char *what) const
    {
        return QStringLiteral("%1_%2").arg(QLatin1String(what), QLatin1String(GetParam()));
    }
};

TEST_P(DockMenuShots, DockMenuWithTheThemeList)
{
    KestruneDock &d = dock();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QMenu *menu = d._build_dock_context_menu();
    menu->popup(d.mapToGlobal(QPoint(40, 52)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QAction *settings_entry = find(menu, QStringLiteral("Dock settings"));
    ASSERT_NE(settings_entry, nullptr);
    menu->setActiveAction(settings_entry);
    QMenu *settings = settings_entry->menu();
    ASSERT_TRUE(test::run_events_until([&] { return settings->isVisible(); }, 10000));
    QAction *themes_entry = find(settings, QStringLiteral("Dock Themes"));
    settings->setActiveAction(themes_entry);
    QMenu *themes = themes_entry->menu();
    ASSERT_TRUE(test::run_events_until([&] { return themes->isVisible(); }, 10000));
    themes->setActiveAction(find(themes, QStringLiteral("Mica Dark")));
    test::run_events_for(300);

    test::save_shot(compose(d, {menu, settings, themes}), shot_name("dock_menu"));
    menu->close();
    delete menu;
}

TEST_P(DockMenuShots, CloseMenu)
{
    KestruneDock &d = dock();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // A popup closes when another window of the program is activated: on a
    // busy machine the dock's own activation can come after the menu opened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QImage shot;
    QImage panel;
    QPoint selected_at;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!popup || !shot.isNull())
            return;
        popup->setActiveAction(popup->actions().first());
        test::run_events_for(200);
        shot = compose(d, {popup});
        panel = popup->grab().toImage();
        // Right of the text, inside the item's rounded highlight.
        const QRect item = popup->actionGeometry(popup->actions().first());
        selected_at = QPoint(item.right() - 8, item.center().y());
        popup->close();
    });
    poll.start();

    d._show_close_menu(QPoint(d.width() - 40, 30));

    ASSERT_FALSE(shot.isNull());
    // The plain panel (the glass theme paints glass instead) in the sheet's
    // colours, as the theme recolours them.
    if (QLatin1String(GetParam()) != QLatin1String("liquid_glass")) {
        const QColor fill = ui::styles::theme_qcolor(QColor(QStringLiteral("#1E1E28")));
        const QColor selection = ui::styles::theme_qcolor(QColor(QStringLiteral("#2563EB")));
        EXPECT_EQ(panel.pixelColor(panel.width() / 2, panel.height() - 4).name().toStdString(),
                  fill.name().toStdString());
        EXPECT_EQ(panel.pixelColor(selected_at).name().toStdString(), selection.name().toStdString());
    }
    test::save_shot(shot, shot_name("close_menu"));
}

TEST_P(DockMenuShots, SettingsWindow)
{
    ui::dialogs::DockSettingsDialog dialog(m_db, &dock());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    test::save_shot(dialog.grab().toImage(), shot_name("settings_window"));
    dialog.hide();
}

INSTANTIATE_TEST_SUITE_P(Themes, DockMenuShots, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
} // namespace kestrune
