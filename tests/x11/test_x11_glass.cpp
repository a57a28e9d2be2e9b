// The glass's backdrops on a real X server: the canvas's wallpaper behind a
// surface while the canvas is on screen, and a live grab of what the screen
// shows where the system lets the program capture it without asking.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "base/profile.h"
#include "support/event_wait.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/glass/glass_backdrop.h"
#include "ui/glass/glass_sheet.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <functional>
#include <memory>

namespace kestrune {
namespace {

using test::wait_until;


// Lets the window manager map and place the shown windows and the server
// draw them.
void settle(int ms = 500)
{
    test::run_events_for(ms);
}

// An undecorated window filled with one colour.
class Swatch : public QWidget
{
public:
    explicit Swatch(const QColor &color)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
        , m_color(color)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

TEST(X11Glass, TheShownCanvasGivesItsWallpaperSheet)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    platform::ScopedProfile linux(platform::PlatformProfile::linux);
    const QString dir = test::makeTempDir(QStringLiteral("x11-glass-canvas"));
    auto db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
    core::VirtualEngine engine(db);
    const qint64 workspace = *engine.get_active_workspace().id;
    engine.update_workspace_wallpaper(workspace, QStringLiteral("COLOR"), QStringLiteral("#2E7D32"));

    const std::unique_ptr<KestruneCanvas> canvas_owner = kestrune::ui::desktop::DesktopSession::build_canvas(db);

    KestruneCanvas &canvas = *canvas_owner;
    canvas.show();
    ASSERT_TRUE(wait_until([&] { return canvas.isVisible() && ui::_find_canvas() == &canvas; }));

    const QRect area(canvas.mapToGlobal(QPoint(0, 0)), canvas.size());
    const QRect surface(area.topLeft() + QPoint(200, 30), QSize(420, 260));
    const std::shared_ptr<ui::Backdrop> backdrop = ui::desktop_backdrop(surface);
    const auto *cropped = dynamic_cast<const ui::CroppedBackdrop *>(backdrop.get());
    ASSERT_NE(cropped, nullptr);
    EXPECT_EQ(cropped->origin(), QPoint(200, 30));
    ASSERT_EQ(cropped->sheet()->raw_small.size(), QSize(16, 16));
    EXPECT_EQ(cropped->sheet()->raw_small.pixelColor(3, 3), QColor(0x2E, 0x7D, 0x32));
    EXPECT_FALSE(backdrop->is_light(QRectF(0, 0, 420, 260)));
}

TEST(X11Glass, AScreenGrabShowsWhatLiesUnderTheSurface)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    ASSERT_TRUE(ui::_screen_capture_allowed()) << "X11 lets every client read the screen";

    struct Row
    {
        const char *name;
        QColor color;
        bool light;
    };
    for (const Row &row : {Row{"white window", QColor(Qt::white), true}, Row{"navy window", QColor(0x10, 0x18, 0x40), false}}) {
        SCOPED_TRACE(row.name);
        Swatch swatch(row.color);
        swatch.setGeometry(120, 140, 300, 200);
        swatch.show();
        ASSERT_TRUE(wait_until([&] { return swatch.isVisible(); }));
        settle();

        // Well inside the window, whatever frame offset the manager chose.
        const QRect surface(swatch.mapToGlobal(QPoint(40, 40)), QSize(200, 100));
        const std::shared_ptr<ui::Backdrop> backdrop = ui::screen_backdrop(surface);
        ASSERT_NE(backdrop, nullptr);
        EXPECT_EQ(backdrop->size(), surface.size());
        EXPECT_EQ(backdrop->is_light(QRectF(0, 0, 200, 100)), row.light);
        const QImage deep = backdrop->deep();
        EXPECT_EQ(deep.size(), surface.size());
    }
}

} // namespace
} // namespace kestrune
