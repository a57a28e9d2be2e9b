// The dock's menus under two themes, with pictures written when
// KESTRUNE_SHOT_DIR names a folder: the dock menu opened down to the theme
// list with the stored theme selected, the close menu, and the settings
// window as far as it exists, and a tooltip over each kind of window.

#include "support/event_wait.h"
#include "support/shots.h"
#include "ui/common.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/session/desktop_session.h"
#include "ui/dialogs/settings/dock_settings_dialog.h"
#include "ui/desktop/dock/dock_menu_hand.h"
#include "ui/desktop/dock/dock_stage.h"
#include "ui/widgets/smooth_corners.h"
#include "ui/styles/palette.h"

#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QToolTip>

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

// The tooltip sheet on the whole application, as start-up sets it, for the
// length of one test.
struct ApplicationTooltipSheet
{
    ApplicationTooltipSheet() { qApp->setStyleSheet(ui::FLUENT_TOOLTIP_STYLESHEET); }
    ~ApplicationTooltipSheet()
    {
        QToolTip::hideText();
        qApp->setStyleSheet(QString());
    }
};

QWidget *shown_tip()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String("qtooltip_label") && top->isVisible())
            return top;
    }
    return nullptr;
}

// A tooltip over a widget of every kind of window once the theme has
// changed with all of them open: the canvas carries no tooltip rules of its
// own, the dock and the settings window do. Each tip is in the theme's
// colours of the tooltip sheet.
TEST_P(DockMenuShots, TooltipsAfterAThemeChange)
{
    const ApplicationTooltipSheet sheet;
    for (const core::Workspace &ws : m_engine->list_workspaces()) {
        set(QStringLiteral("ws_seeded_%1").arg(*ws.id), QStringLiteral("true"));
        m_engine->update_workspace_wallpaper(*ws.id, QStringLiteral("color"), QStringLiteral("#202020"));
    }
    const auto canvas = ui::desktop::DesktopSession::build_canvas(m_db);
    canvas->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
    ui::KestruneDock *canvas_dock = canvas->dock();
    ASSERT_NE(canvas_dock, nullptr);
    ui::dialogs::DockSettingsDialog dialog(m_db, canvas_dock->window());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    // Over from the other theme, so the change has colours to carry.
    const QString theme = QString::fromLatin1(GetParam());
    for (const QString &step : {theme == QLatin1String("mica_dark") ? QStringLiteral("liquid_glass")
                                                                     : QStringLiteral("mica_dark"),
                                theme}) {
        ASSERT_TRUE(ui::styles::set_active_theme(step));
        ui::retheme_all();
    }

    const QColor fill = ui::styles::theme_qcolor(QColor(QStringLiteral("#1A1C2A")));
    const struct
    {
        const char *where;
        QWidget *over;
    } targets[] = {{"canvas", canvas.get()}, {"dock", canvas_dock}, {"settings", dialog.slider_fence_opacity}};
    for (const auto &target : targets) {
        SCOPED_TRACE(target.where);
        const QPoint at = target.over->mapToGlobal(target.over->rect().center());
        QToolTip::showText(at, QStringLiteral("Open the workspace"), target.over);
        QWidget *tip = nullptr;
        ASSERT_TRUE(test::run_events_until([&] { return (tip = shown_tip()) != nullptr; }));
        const QImage image = tip->grab().toImage();
        EXPECT_EQ(image.pixelColor(image.width() / 2, 3).name().toStdString(), fill.name().toStdString());
        test::save_shot(image, shot_name((std::string("tooltip_") + target.where).c_str()));
        QToolTip::hideText();
        ASSERT_TRUE(test::run_events_until([] { return shown_tip() == nullptr; }));
    }
    dialog.hide();
}

INSTANTIATE_TEST_SUITE_P(Themes, DockMenuShots, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
} // namespace kestrune
