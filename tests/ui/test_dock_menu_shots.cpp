// Pictures of the dock's menus under two themes, written only when
// KESTRUNE_SHOT_DIR names a folder: the dock menu opened down to the theme
// list with the stored theme selected, and the close menu.

#include "support/event_wait.h"
#include "ui/dock_menu_hand.h"
#include "ui/dock_stage.h"

#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>

#include <string>

namespace kestrune {
namespace {

using ui::KestruneDock;

class DockMenuShots : public test::DockStage, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        test::DockStage::SetUp();
        m_shot_dir = QString::fromLocal8Bit(qgetenv("KESTRUNE_SHOT_DIR"));
        if (m_shot_dir.isEmpty())
            GTEST_SKIP() << "KESTRUNE_SHOT_DIR is not set";
        QDir().mkpath(m_shot_dir);
        set(QStringLiteral("dock_theme"), QString::fromLatin1(GetParam()));
    }

    // The visible menus painted at their places over a dark desktop, with
    // the dock at its own place.
    static QImage compose(KestruneDock &d, const QList<QMenu *> &menus)
    {
        QRect area = d.geometry();
        for (QMenu *menu : menus)
            area |= menu->geometry();
        QImage image(area.size() + QSize(16, 16), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(QStringLiteral("#2B3A55")));
        QPainter painter(&image);
        painter.drawPixmap(d.geometry().topLeft() - area.topLeft(), d.grab());
        for (QMenu *menu : menus)
            painter.drawPixmap(menu->geometry().topLeft() - area.topLeft(), menu->grab());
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

    QString m_shot_dir;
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

    EXPECT_TRUE(compose(d, {menu, settings, themes})
                    .save(m_shot_dir + QStringLiteral("/dock_menu_%1.png").arg(QLatin1String(GetParam()))));
    menu->close();
    delete menu;
}

TEST_P(DockMenuShots, CloseMenu)
{
    KestruneDock &d = dock();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QImage shot;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!popup || !shot.isNull())
            return;
        popup->setActiveAction(popup->actions().first());
        test::run_events_for(200);
        shot = compose(d, {popup});
        popup->close();
    });
    poll.start();

    d._show_close_menu(QPoint(d.width() - 40, 30));

    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(m_shot_dir + QStringLiteral("/close_menu_%1.png").arg(QLatin1String(GetParam()))));
}

INSTANTIATE_TEST_SUITE_P(Themes, DockMenuShots, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
} // namespace kestrune
