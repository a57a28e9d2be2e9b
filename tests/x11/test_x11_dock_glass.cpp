// The dock's live glass on a real X server with a window manager: the
// canvas on screen over a light and then a dark wallpaper, and the dock's
// glass judging what lies behind its capsule and giving its buttons the
// matching text colour, through the canvas's own trigger.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/glass/liquid_glass.h"
#include "ui/widgets/smooth_button.h"
#include "ui/styles/palette.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <memory>

namespace kestrune {
namespace {

using test::wait_until;

// Returns the seven characters after the first "color: " in the button's sheet, so "color:
// #112233;" gives "#112233", and an empty string when there is no match. The search is plain text
// and would also match inside "background-color: ", so the text colour has to come first in the
// sheet.
QString style_color(const QWidget *button)
{
    const QString sheet = button->styleSheet();
    const qsizetype at = sheet.indexOf(QStringLiteral("color: "));
    return at < 0 ? QString() : sheet.mid(at + 7, 7);
}

class X11DockGlass : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRUNE_REQUIRE_X11_SESSION();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
        m_dir = test::makeTempDir(QStringLiteral("x11-dock-glass"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_engine = std::make_unique<core::VirtualEngine>(m_db);
        // The id is an optional read without a check, so the fresh database must already hold an
        // active workspace.
        m_workspace = *m_engine->get_active_workspace().id;
    }
    void TearDown() override
    {
        // The canvas goes while the theme, the engine and the database it was built on are still
        // in place.
        m_canvas.reset();
        ui::styles::set_active_theme(std::nullopt);
    }

    // Only stores the colour through the engine. A canvas already on screen needs switch_workspace
    // afterwards.
    void set_wallpaper(const QString &color)
    {
        m_engine->update_workspace_wallpaper(m_workspace, QStringLiteral("COLOR"), color);
    }

    // The glass has settled: no refresh pending and no cross-fade running.
    bool settled(ui::KestruneDock &dock) const
    {
        // A missing timer counts as nothing pending, but a null glass pixmap does not count as
        // settled: the dock has to have drawn its glass at least once.
        QTimer *timer = dock._backdrop_refresh_timer();
        return (!timer || !timer->isActive()) && dock._glass_anim()->state() != QAbstractAnimation::Running
               && !dock._glass_pm().isNull();
    }

    // Saves a picture for a person to look at, and does nothing unless KESTRUNE_SHOT_DIR is set;
    // no expectation depends on it.
    void shot(ui::KestruneDock &dock, const QString &name)
    {
        const QByteArray dir = qgetenv("KESTRUNE_SHOT_DIR");
        if (dir.isEmpty())
            return;
        QImage desk = m_canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            // The dock is grabbed apart from the canvas and painted in at its offset from it. The
            // inner scope ends the painter before the image is copied.
            QPainter painter(&desk);
            painter.drawPixmap(dock.geometry().topLeft() - m_canvas->geometry().topLeft(), dock.grab());
        }
        // Leaves a margin around the dock, then moves from screen to canvas coordinates: a dock at
        // x 300 over a canvas at x 100 is cut from x 176.
        const QRect around = dock.geometry().adjusted(-24, -16, 24, 24).translated(-m_canvas->geometry().topLeft());
        QDir().mkpath(QString::fromLocal8Bit(dir));
        desk.copy(around).save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<core::VirtualEngine> m_engine;
    std::unique_ptr<KestruneCanvas> m_canvas;
    qint64 m_workspace = 0;
};

TEST_F(X11DockGlass, FollowsTheLightnessOfTheWallpaperBehindIt)
{
    // Set before the canvas is built, so the first glass is already judged over the light colour.
    set_wallpaper(QStringLiteral("#F5F5F0"));
    m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
    m_canvas->show();
    ui::KestruneDock *dock = m_canvas->dock();
    ASSERT_NE(dock, nullptr);
    ASSERT_TRUE(wait_until([&] { return dock->isVisible() && m_canvas->isVisible(); }));
    ui::SmoothButton *toggle = dock->btn_native();
    ASSERT_NE(toggle, nullptr);

    ASSERT_TRUE(wait_until([&] { return dock->glass_is_light() && settled(*dock); }));
    EXPECT_EQ(style_color(toggle), QLatin1String(ui::TEXT_ON_LIGHT));
    EXPECT_EQ(dock->height(), ui::DOCK_BAR_HEIGHT + ui::GLASS_SHADOW_SPACE);
    EXPECT_EQ(dock->capsule()->height(), ui::DOCK_BAR_HEIGHT);
    shot(*dock, QStringLiteral("x11_glass_over_light"));

    // A new wallpaper reaches the glass only through the canvas's repaint.
    set_wallpaper(QStringLiteral("#0B1020"));
    // Switches to the workspace that is already active, just to have its wallpaper taken up.
    m_canvas->switch_workspace(m_workspace);
    // Waits for the verdict to flip first, because the old glass can still count as settled right
    // after the switch.
    ASSERT_TRUE(wait_until([&] { return !dock->glass_is_light(); }));
    ASSERT_TRUE(wait_until([&] { return settled(*dock); }));
    EXPECT_EQ(style_color(toggle), QLatin1String(ui::TEXT_ON_DARK));
    // Equal keys show that the kept glass picture was made for the dock's present state, not the
    // light one.
    EXPECT_EQ(dock->_glass_pm_key(), dock->_glass_key());
    shot(*dock, QStringLiteral("x11_glass_over_dark"));

    set_wallpaper(QStringLiteral("#FFFFFF"));
    m_canvas->switch_workspace(m_workspace);
    ASSERT_TRUE(wait_until([&] { return dock->glass_is_light() && settled(*dock); }));
    EXPECT_EQ(style_color(toggle), QLatin1String(ui::TEXT_ON_LIGHT));
}

} // namespace
} // namespace kestrune
