// A fence tile dragged by a real mouse on a real X server: the pointer is
// pressed on the tile and moved; below the drag distance nothing leaves the
// tile, from it on Qt's own drag carries the entry to a widget that takes
// the tile format and keeps what arrived.

#include "platform/windows.h"
#include "support/event_wait.h"
#include "support/test_env.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_tile.h"
#include "x11/step_pacer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QMimeData>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

namespace kestrune {
namespace {

using test::wait_until;
using ui::desktop::FENCE_TILE_MIME;
using ui::desktop::FenceItemTile;

// Takes tile drags and keeps the formats and bytes of each drop.
class TileDropTarget : public QWidget
{
public:
    TileDropTarget() { setAcceptDrops(true); }

    int entered = 0;
    // Runs inside the drop, while the drag's own loop still runs.
    std::function<void()> on_drop;
    QList<QStringList> formats;
    QList<QByteArray> payloads;
    QList<Qt::DropActions> offered;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        ++entered;
        if (event->mimeData()->hasFormat(QString::fromLatin1(FENCE_TILE_MIME)))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        formats << event->mimeData()->formats();
        payloads << event->mimeData()->data(QString::fromLatin1(FENCE_TILE_MIME));
        offered << event->possibleActions();
        event->acceptProposedAction();
        if (on_drop)
            on_drop();
    }
};

class X11TileDrag : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("x11-tile-drag"));
        const QString path = QDir(m_dir).filePath(QStringLiteral("notes.txt"));
        ASSERT_TRUE(test::writeFile(path, "x"));
        core::FileRecord record;
        record.id = 77;
        record.filename = QStringLiteral("notes.txt");
        record.original_path = path;
        m_window = std::make_unique<QWidget>();
        m_window->setGeometry(100, 100, 420, 200);
        m_tile = new FenceItemTile(record, nullptr, m_window.get(), 5);
        m_tile->move(20, 40);
        m_target = new TileDropTarget;
        m_target->setParent(m_window.get());
        m_target->setGeometry(220, 20, 180, 160);
        m_window->show();
    }

    std::unique_ptr<QWidget> m_window;
    FenceItemTile *m_tile = nullptr;
    TileDropTarget *m_target = nullptr;
    QString m_dir;
};

TEST_F(X11TileDrag, BelowEightPixelsNothingLeavesAndFromEightTheEntryArrivesAlone)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    ASSERT_TRUE(wait_until([&] { return m_window->windowHandle() && m_window->windowHandle()->isExposed(); }));
    test::OtherClient mouse(test::x11_session()->display());
    ASSERT_TRUE(mouse.connected());
    // The window manager may still move the window after it shows: places
    // are read when each step runs.
    const auto from_now = [&] { return m_tile->mapToGlobal(QPoint(m_tile->width() / 2, 30)); };
    QPoint from;
    const QPoint to_offset = m_target->mapTo(m_window.get(), m_target->rect().center());

    // Manhattan 7: the press stays armed, no drag runs.
    {
        test::StepPacer pacer(mouse, {[&] { mouse.move_to(from = from_now()); }, [&] { mouse.button(true); },
                     [&] { mouse.move_to(from + QPoint(4, 3)); }, [] {}});
        ASSERT_TRUE(wait_until([&] { return pacer.done(); }));
        ASSERT_TRUE(wait_until([&] { return m_tile->press_pos().has_value(); }));
        EXPECT_EQ(m_target->entered, 0);
        mouse.button(false);
        ASSERT_TRUE(wait_until([&] { return !m_tile->press_pos().has_value(); }));
    }

    // A second press soon after the first would be a double click, which
    // opens the entry and arms nothing.
    test::run_events_for(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 200);

    // Manhattan 8 starts the drag; the pointer then travels to the target.
    QPoint to;
    std::vector<std::function<void()>> steps{[&] {
                                                 from = from_now();
                                                 to = m_window->mapToGlobal(to_offset);
                                                 mouse.move_to(from);
                                             },
                                             [&] { mouse.button(true); }, [&] { mouse.move_to(from + QPoint(8, 0)); }};
    for (int step = 1; step <= 8; ++step)
        steps.push_back([&, step] { mouse.move_to(from + (to - from) * step / 8); });
    steps.push_back([&] { mouse.move_to(to); });
    steps.push_back([&] { mouse.button(false); });
    test::StepPacer pacer(mouse, std::move(steps));
    ASSERT_TRUE(wait_until([&] { return pacer.done() && !m_target->payloads.isEmpty(); }))
        << "nothing arrived; entered " << m_target->entered << " from " << from.x() << "," << from.y() << " to "
        << to.x() << "," << to.y() << " window " << m_window->geometry().x() << "," << m_window->geometry().y();

    ASSERT_EQ(m_target->payloads.size(), 1);
    EXPECT_EQ(m_target->payloads[0], QByteArray("5:77"));
    EXPECT_EQ(m_target->formats[0], QStringList{QString::fromLatin1(FENCE_TILE_MIME)});
    EXPECT_EQ(m_target->offered[0], Qt::DropActions(Qt::MoveAction));
    EXPECT_FALSE(m_tile->press_pos().has_value());
}

TEST_F(X11TileDrag, ATileRetiredByItsOwnDropLetsTheDragEndQuietly)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    ASSERT_TRUE(wait_until([&] { return m_window->windowHandle() && m_window->windowHandle()->isExposed(); }));
    test::OtherClient mouse(test::x11_session()->display());
    ASSERT_TRUE(mouse.connected());
    // As a fence's reload does with the tiles it replaces.
    QPointer<FenceItemTile> tile(m_tile);
    m_target->on_drop = [&] { tile->deleteLater(); };
    QPoint from;
    QPoint to;
    std::vector<std::function<void()>> steps{[&] {
                                                 from = m_tile->mapToGlobal(QPoint(m_tile->width() / 2, 30));
                                                 to = m_target->mapToGlobal(m_target->rect().center());
                                                 mouse.move_to(from);
                                             },
                                             [&] { mouse.button(true); }};
    for (int step = 1; step <= 6; ++step)
        steps.push_back([&, step] { mouse.move_to(from + (to - from) * step / 6); });
    steps.push_back([&] { mouse.button(false); });
    test::StepPacer pacer(mouse, std::move(steps));
    ASSERT_TRUE(wait_until([&] { return pacer.done() && !m_target->payloads.isEmpty(); })) << "nothing arrived";
    EXPECT_TRUE(wait_until([&] { return tile.isNull(); }));
    EXPECT_EQ(m_target->payloads, QList<QByteArray>{QByteArray("5:77")});
    m_tile = nullptr;
}

} // namespace
} // namespace kestrune
