// Fence tiles dragged by a real mouse on a real X server across a real
// canvas with two fences: onto another tile of their own fence they take
// its place; onto the other fence their entry moves there, and the fence
// they came from rebuilds without them once the drag is over.

#include "base/profile.h"
#include "support/event_wait.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_tile.h"
#include "x11/colour_desktop.h"
#include "x11/step_pacer.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>
#include <QThread>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

namespace kestrune {
namespace {

using test::wait_until;
using ui::desktop::DesktopFenceWidget;
using ui::desktop::FenceItemTile;

class X11FenceDrops : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_desk = test::open_colour_desktop(QStringLiteral("x11-fence-drops"));
        m_left = folder(QStringLiteral("Left"), {QStringLiteral("A.txt"), QStringLiteral("B.txt"), QStringLiteral("C.txt")},
                        QPoint(200, 120));
        m_right = folder(QStringLiteral("Right"), {QStringLiteral("Z.txt")}, QPoint(800, 120));
    }

    qint64 folder(const QString &name, const QStringList &files, const QPoint &at)
    {
        const qint64 id = *m_desk.engine->create_virtual_folder(m_desk.workspace, name).id;
        for (const QString &file : files) {
            const QString path = QDir(m_desk.dir).filePath(file);
            EXPECT_TRUE(test::writeFile(path, "x"));
            EXPECT_TRUE(m_desk.engine->link_path_to_virtual_folder(id, path).has_value());
        }
        m_desk.engine->set_virtual_folder_fence_state(id, true);
        m_desk.engine->add_desktop_item(m_desk.workspace, QStringLiteral("VIRTUAL_FOLDER"), name,
                                   QStringLiteral("virtual://%1").arg(id), at.x(), at.y());
        return id;
    }

    QStringList entries(qint64 folder_id) const
    {
        QStringList names;
        for (const core::FileRecord &record : m_desk.engine->get_files_in_virtual_folder(folder_id))
            names << record.filename;
        return names;
    }

    DesktopFenceWidget *fence_of(const KestruneCanvas &canvas, qint64 folder_id) const
    {
        for (DesktopFenceWidget *fence : canvas._fence_widgets()) {
            if (fence->folder_id() == folder_id)
                return fence;
        }
        return nullptr;
    }

    // Presses on `from`, leaves the drag distance behind, travels to `to`
    // in steps and lets go; both are read when the drag begins.
    void drag(test::OtherClient &mouse, const std::function<QPoint()> &from, const std::function<QPoint()> &to,
              const std::function<bool()> &arrived)
    {
        QPoint start;
        QPoint end;
        std::vector<std::function<void()>> steps{[&] {
                                                     start = from();
                                                     end = to();
                                                     mouse.move_to(start);
                                                 },
                                                 [&] { mouse.button(true); },
                                                 [&] { mouse.move_to(start + QPoint(10, 0)); }};
        for (int step = 1; step <= 10; ++step)
            steps.push_back([&, step] { mouse.move_to(start + (end - start) * step / 10); });
        steps.push_back([&] { mouse.move_to(end); });
        steps.push_back([&] { mouse.button(false); });
        test::StepPacer pacer(mouse, std::move(steps));
        ASSERT_TRUE(wait_until([&] { return pacer.done() && arrived(); }))
            << "the drop did not arrive: from " << start.x() << "," << start.y() << " to " << end.x() << ","
            << end.y();
    }

    test::ColourDesktop m_desk;
    qint64 m_left = 0;
    qint64 m_right = 0;
};

QPoint global_centre(const QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

TEST_F(X11FenceDrops, ATileReordersInItsFenceAndMovesIntoTheOther)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    platform::ScopedProfile linux(platform::PlatformProfile::linux);
    const std::unique_ptr<KestruneCanvas> canvas_owner = kestrune::ui::desktop::DesktopSession::build_canvas(m_desk.db);
    KestruneCanvas &canvas = *canvas_owner;
    canvas.show();
    ASSERT_TRUE(wait_until([&] { return canvas.windowHandle() && canvas.windowHandle()->isExposed(); }));
    ASSERT_EQ(canvas._fence_widgets().size(), 2);
    QPointer<DesktopFenceWidget> left = fence_of(canvas, m_left);
    QPointer<DesktopFenceWidget> right = fence_of(canvas, m_right);
    ASSERT_TRUE(left && right);
    ASSERT_TRUE(wait_until([&] {
        return left->tiles().size() == 3 && left->tiles().constLast()->isVisible() && right->tiles().size() == 1;
    }));
    test::OtherClient mouse(test::x11_session()->display());
    ASSERT_TRUE(mouse.connected());

    // A onto C: B, C, A, stored and shown.
    drag(
        mouse, [&] { return global_centre(left->tiles().at(0)); }, [&] { return global_centre(left->tiles().at(2)); },
        [&] { return entries(m_left).constFirst() == QStringLiteral("B.txt"); });
    const QStringList reordered{QStringLiteral("B.txt"), QStringLiteral("C.txt"), QStringLiteral("A.txt")};
    EXPECT_EQ(entries(m_left), reordered);
    EXPECT_EQ(left->entry_names(), reordered);
    EXPECT_EQ(left->reorder_hovered_tile(), nullptr);

    // A second press soon after the last release would be a double click.
    test::run_events_for(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 200);

    // C onto the other fence: it moves there, and this fence shows one
    // tile fewer once the drag has returned.
    QPointer<FenceItemTile> dragged;
    int retired_at_level = -1;
    drag(
        mouse,
        [&] {
            dragged = left->tiles().at(1);
            QObject::connect(dragged, &QObject::destroyed,
                             [&] { retired_at_level = QThread::currentThread()->loopLevel(); });
            return global_centre(dragged);
        },
        [&] { return global_centre(right); }, [&] { return entries(m_right).size() == 2; });
    EXPECT_EQ(entries(m_right), (QStringList{QStringLiteral("Z.txt"), QStringLiteral("C.txt")}));
    EXPECT_EQ(entries(m_left), (QStringList{QStringLiteral("B.txt"), QStringLiteral("A.txt")}));
    // The dragged tile leaves this fence once the drag has returned: it is
    // deleted or kept in the canvas's pool of tiles (and perhaps taken by
    // the other fence for the entry it now holds).
    EXPECT_TRUE(wait_until([&] {
        return left && left->tiles().size() == 2 && (dragged.isNull() || !left->tiles().contains(dragged.data()));
    }));
    ASSERT_TRUE(left && right);
    // Never inside the drag's own loop, which still ran on the tile.
    EXPECT_LE(retired_at_level, 0);
    EXPECT_EQ(left->entry_names(), entries(m_left));
    EXPECT_EQ(right->entry_names(), entries(m_right));
    EXPECT_FALSE(right->drop_hovered());
    EXPECT_FALSE(left->drop_hovered());
}

} // namespace
} // namespace kestrune
