// Closing the virtual folder window while a drop is linked on its worker:
// whenever the close comes, the drop is either written and announced, or
// not written at all. The drop gate holds the worker at each step, so
// every timing is met for certain.

#include "support/event_wait.h"
#include "support/worlds/folder_window_world.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSemaphore>
#include <QSignalSpy>
#include <QUrl>

#include <atomic>
#include <optional>
#include <thread>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::VirtualFolderWindow;
using DropStep = VirtualFolderWindow::DropStep;

constexpr int kDroppedFiles = 1000;

class FolderWindowClose : public FolderWindowWorld
{
protected:
    // A thousand files of their own under `name`, and one web address.
    QList<QUrl> drop_of(const QString &name)
    {
        QList<QUrl> urls;
        for (int index = 0; index < kDroppedFiles; ++index)
            urls << QUrl::fromLocalFile(file(QStringLiteral("%1/f%2.txt").arg(name).arg(index, 4, 10, QLatin1Char('0'))));
        urls << QUrl(QStringLiteral("https://example.net/%1").arg(name));
        return urls;
    }

    static void send_drop(VirtualFolderWindow &window, QMimeData *mime)
    {
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(100, 100), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &dropped);
        ASSERT_TRUE(dropped.isAccepted());
    }

    // Entries stored for targets under `name`, whichever folder links them.
    qint64 indexed_under(const QString &name) const
    {
        return db->connection([&](core::Connection &conn) {
            return conn.query_one(QStringLiteral("SELECT COUNT(*) AS n FROM indexed_files WHERE original_path LIKE ?"),
                                  {QDir(dir).filePath(name) + QStringLiteral("/%")})
                ->value(u"n")
                .toLongLong();
        });
    }
};

// Holds the worker at the `turn`-th ask of `step` until the window's close
// tells it to stop; `reached` is released as it gets there. With
// `wait_for_stop` false it only says it got there and goes on.
struct Hold
{
    DropStep step = DropStep::Begin;
    int turn = 1;
    bool wait_for_stop = true;
};

VirtualFolderWindow::DropGate holding_gate(const Hold &hold, QSemaphore &reached)
{
    auto turns = std::make_shared<std::atomic<int>>(0);
    return [hold, &reached, turns](DropStep step, const std::function<bool()> &stop) {
        if (step != hold.step || ++*turns != hold.turn)
            return;
        reached.release();
        // The close sets the stop and joins the worker: nothing else is
        // waited for here.
        while (hold.wait_for_stop && !stop())
            std::this_thread::yield();
    };
}

TEST_F(FolderWindowClose, ADropIsWrittenAndAnnouncedOrNotWrittenWhenEverTheWindowCloses)
{
    struct Case
    {
        const char *name;
        std::optional<Hold> hold;
        bool written;
    };
    const Case cases[] = {
        {"before the worker begins", Hold{DropStep::Begin}, false},
        {"while its targets are read", Hold{DropStep::Target, kDroppedFiles / 2}, false},
        {"at the last target's turn", Hold{DropStep::Target, kDroppedFiles + 2}, false},
        {"once its links are written", Hold{DropStep::Written}, true},
        {"with its answer on the way", Hold{DropStep::Answered, 1, false}, true},
        {"after its answer was shown", std::nullopt, true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        const QString name = QString::fromLatin1(each.name).replace(QLatin1Char(' '), QLatin1Char('_'));
        folder = *engine->create_virtual_folder(workspace, name).id;
        QMimeData mime;
        mime.setUrls(drop_of(name));
        VirtualFolderWindow &window = open();
        fetched.clear();
        QSignalSpy updated(&window, &VirtualFolderWindow::folder_updated);
        QSemaphore reached;
        if (each.hold)
            window.set_drop_gate(holding_gate(*each.hold, reached));

        send_drop(window, &mime);
        if (each.hold)
            ASSERT_TRUE(reached.tryAcquire(1, 60000)) << "the worker reached its step";
        else
            ASSERT_TRUE(run_events_until([&window] { return window.pending_drops() == 0; }, 60000));
        EXPECT_EQ(updated.size(), each.hold ? 0 : 1) << "nothing announced before the close";
        window.reject();
        EXPECT_EQ(window.pending_drops(), 0) << "the close ended the drop";

        const qsizetype linked = engine->get_files_in_virtual_folder(folder).size();
        if (each.written) {
            EXPECT_EQ(linked, kDroppedFiles + 1);
            EXPECT_EQ(updated.size(), 1) << "announced once";
            EXPECT_EQ(fetched.join(u' ').toStdString(), QStringLiteral("https://example.net/%1").arg(name).toStdString())
                << "its web link's icon is fetched";
        } else {
            EXPECT_EQ(linked, 0);
            EXPECT_EQ(indexed_under(name), 0) << "nothing of the drop stored";
            EXPECT_EQ(updated.size(), 0);
            EXPECT_TRUE(fetched.isEmpty());
        }
        // Nothing reaches the closed window afterwards.
        QCoreApplication::processEvents();
        EXPECT_EQ(updated.size(), each.written ? 1 : 0);
    }
}

// A drop queued behind one still being read never starts once the window
// closes.
TEST_F(FolderWindowClose, ADropQueuedBehindAnotherIsNotWrittenEither)
{
    QMimeData first;
    first.setUrls(drop_of(QStringLiteral("first")));
    QMimeData second;
    second.setUrls({QUrl::fromLocalFile(file(QStringLiteral("second/one.txt")))});
    VirtualFolderWindow &window = open();
    QSignalSpy updated(&window, &VirtualFolderWindow::folder_updated);
    QSemaphore reached;
    window.set_drop_gate(holding_gate(Hold{DropStep::Target, 10}, reached));
    send_drop(window, &first);
    ASSERT_TRUE(reached.tryAcquire(1, 60000));
    send_drop(window, &second);
    EXPECT_EQ(window.pending_drops(), 2);
    window.reject();
    EXPECT_EQ(window.pending_drops(), 0);
    EXPECT_TRUE(engine->get_files_in_virtual_folder(folder).isEmpty());
    EXPECT_EQ(indexed_under(QStringLiteral("first")), 0);
    EXPECT_EQ(indexed_under(QStringLiteral("second")), 0);
    EXPECT_EQ(updated.size(), 0);
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
