// A fence moved and resized by a real mouse on a real X server. No grab is
// taken: the server's pointer events reach whichever widget Qt picks for
// the press (the header, the tile viewport or the fence), and the moves
// and the release follow that widget. The canvas stores what the fence
// reports.

#include "base/profile.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/fence/fence.h"
#include "x11/colour_desktop.h"
#include "x11/step_pacer.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

namespace kestrune {
namespace {

using test::wait_until;
using ui::desktop::DesktopFenceWidget;

class X11FenceGeometry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_desk = test::open_colour_desktop(QStringLiteral("x11-fence-geometry"));
        m_folder = *m_desk.engine->create_virtual_folder(m_desk.workspace, QStringLiteral("Docs")).id;
        m_desk.engine->set_virtual_folder_fence_state(m_folder, true, 360, 270);
        m_item = *m_desk.engine
                      ->add_desktop_item(m_desk.workspace, QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Docs"),
                                         QStringLiteral("virtual://%1").arg(m_folder), 600, 120)
                      .id;
    }

    DesktopFenceWidget *fence(KestruneCanvas &canvas) const
    {
        return canvas._fence_widgets().isEmpty() ? nullptr : canvas._fence_widgets().constFirst();
    }

    // Presses at `from`, travels to `to` in steps and lets go, paced so the
    // server and Qt see every step.
    static bool real_drag(const QPoint &from, const QPoint &to)
    {
        test::OtherClient mouse(test::x11_session()->display());
        if (!mouse.connected())
            return false;
        std::vector<std::function<void()>> steps{[&] { mouse.move_to(from); }, [&] { mouse.button(true); }};
        for (int step = 1; step <= 8; ++step)
            steps.push_back([&, step] { mouse.move_to(from + (to - from) * step / 8); });
        steps.push_back([&] { mouse.button(false); });
        test::StepPacer pacer(mouse, std::move(steps));
        return wait_until([&] { return pacer.done(); });
    }

    QPoint stored_pos() const
    {
        for (const core::DesktopItem &item : m_desk.engine->get_desktop_items(m_desk.workspace)) {
            if (item.id == m_item)
                return {int(item.pos_x), int(item.pos_y)};
        }
        return {};
    }

    QSize stored_size() const
    {
        const core::VirtualFolder vf = *m_desk.engine->get_virtual_folder(m_folder);
        return {int(vf.fence_width), int(vf.fence_height)};
    }

    test::ColourDesktop m_desk;
    qint64 m_folder = 0;
    qint64 m_item = 0;
};

TEST_F(X11FenceGeometry, TheHeaderBandMovesTheFenceAndTheCornersResizeIt)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    platform::ScopedProfile linux(platform::PlatformProfile::linux);
    const std::unique_ptr<KestruneCanvas> canvas_owner = kestrune::ui::desktop::DesktopSession::build_canvas(m_desk.db);
    KestruneCanvas &canvas = *canvas_owner;
    canvas.show();
    ASSERT_TRUE(wait_until([&] { return canvas.windowHandle() && canvas.windowHandle()->isExposed(); }));
    ASSERT_NE(fence(canvas), nullptr);
    ASSERT_TRUE(wait_until([&] { return fence(canvas)->isVisible(); }));
    ASSERT_EQ(fence(canvas)->geometry(), QRect(600, 120, 360, 270));

    // The header band, over the title: the press goes to the header widget.
    DesktopFenceWidget *f = fence(canvas);
    ASSERT_EQ(f->childAt(100, 20), f->header_widget());
    ASSERT_TRUE(real_drag(f->mapToGlobal(QPoint(100, 20)), f->mapToGlobal(QPoint(250, 120))));
    ASSERT_TRUE(wait_until([&] { return stored_pos() == QPoint(750, 220); })) << "stored at " << stored_pos().x()
                                                                              << "," << stored_pos().y();
    EXPECT_EQ(fence(canvas)->pos(), QPoint(750, 220));
    EXPECT_EQ(stored_size(), QSize(360, 270));

    // The bottom-right corner over the tile area: the viewport gets the press.
    f = fence(canvas);
    const QPoint corner(f->width() - 10, f->height() - 10);
    ASSERT_TRUE(f->scroll_area()->isAncestorOf(f->childAt(corner)));
    ASSERT_TRUE(real_drag(f->mapToGlobal(corner), f->mapToGlobal(corner + QPoint(60, 40))));
    ASSERT_TRUE(wait_until([&] { return stored_size() == QSize(420, 310); }))
        << "stored " << stored_size().width() << "x" << stored_size().height();
    EXPECT_EQ(fence(canvas)->geometry(), QRect(750, 220, 420, 310));

    // The left edge, dragged far: it stops at x = 10 with the right edge
    // unmoved.
    f = fence(canvas);
    ASSERT_TRUE(real_drag(f->mapToGlobal(QPoint(3, 150)), f->mapToGlobal(QPoint(3 - 900, 150))));
    ASSERT_TRUE(wait_until([&] { return stored_size().width() == 1160; }))
        << "stored " << stored_size().width() << "x" << stored_size().height();
    EXPECT_EQ(stored_pos(), QPoint(10, 220));
    EXPECT_EQ(fence(canvas)->geometry(), QRect(10, 220, 1160, 310));
}

} // namespace
} // namespace kestrune
