// Closing the virtual folder window while a drop is linked on its worker:
// whenever the close comes, a drop the window took is written and
// announced, and the window closes once it is; until then it says it is
// adding them and takes no new drop. A window taken down without a close
// (the program's end) finishes its drops before it goes, or, with no time
// left, writes none of a drop and leaves a note for the next start. The
// drop gate holds the worker at each step, so every timing is met for
// certain.

#include "support/event_wait.h"
#include "support/thread_wait.h"
#include "support/worlds/folder_window_world.h"
#include "ui/dialogs/folder_window/unfinished_drops.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <optional>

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

// Holds the worker at the `turn`-th ask of `step` until the window is asked
// to close; `reached` is released as it gets there. With `wait_for_close`
// false it only says it got there and goes on.
struct Hold
{
    DropStep step = DropStep::Begin;
    int turn = 1;
    bool wait_for_close = true;
};

VirtualFolderWindow::DropGate holding_gate(const Hold &hold, QSemaphore &reached)
{
    auto turns = std::make_shared<std::atomic<int>>(0);
    return [hold, &reached, turns](DropStep step, const std::function<bool()> &closing) {
        if (step != hold.step || ++*turns != hold.turn)
            return;
        reached.release();
        // The close is asked on the GUI thread while the worker waits here:
        // nothing else is waited for.
        if (hold.wait_for_close)
            test::sleep_until(closing, 120000);
    };
}

TEST_F(FolderWindowClose, ADropIsWrittenAndAnnouncedWhenEverTheWindowCloses)
{
    struct Case
    {
        const char *name;
        std::optional<Hold> hold;
    };
    const Case cases[] = {
        {"before the worker begins", Hold{DropStep::Begin}},
        {"while its targets are read", Hold{DropStep::Target, kDroppedFiles / 2}},
        {"at the last target's turn", Hold{DropStep::Target, kDroppedFiles + 2}},
        {"once its links are written", Hold{DropStep::Written}},
        {"with its answer on the way", Hold{DropStep::Answered, 1, false}},
        {"after its answer was shown", std::nullopt},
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
        QSignalSpy finished(&window, &QDialog::finished);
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
        if (each.hold) {
            EXPECT_EQ(finished.size(), 0) << "the close waits for the drop";
            EXPECT_TRUE(window.closing_after_drops());
            EXPECT_TRUE(window.status_label()->text().startsWith(QStringLiteral("Adding the dropped items")))
                << window.status_label()->text().toStdString();
            ASSERT_TRUE(run_events_until([&finished] { return finished.size() == 1; }, 60000))
                << "the window closes once the drop is in";
        }
        EXPECT_EQ(finished.size(), 1);
        EXPECT_EQ(finished.value(0).value(0).toInt(), int(QDialog::Rejected));
        EXPECT_EQ(window.pending_drops(), 0) << "the close came after the drop";

        EXPECT_EQ(engine->get_files_in_virtual_folder(folder).size(), kDroppedFiles + 1);
        EXPECT_EQ(indexed_under(name), kDroppedFiles) << "every dropped file stored";
        EXPECT_EQ(updated.size(), 1) << "announced once";
        EXPECT_EQ(fetched.join(u' ').toStdString(), QStringLiteral("https://example.net/%1").arg(name).toStdString())
            << "its web link's icon is fetched";
        // Nothing reaches the closed window afterwards.
        QCoreApplication::processEvents();
        EXPECT_EQ(updated.size(), 1);
        EXPECT_EQ(finished.size(), 1);
    }
}

// A drop queued behind one still being read is linked too before the window
// closes, and a window waiting to close takes no new drop.
TEST_F(FolderWindowClose, ADropQueuedBehindAnotherIsWrittenAndNoNewOneIsTaken)
{
    QMimeData first;
    first.setUrls(drop_of(QStringLiteral("first")));
    QMimeData second;
    second.setUrls({QUrl::fromLocalFile(file(QStringLiteral("second/one.txt")))});
    QMimeData late;
    late.setUrls({QUrl::fromLocalFile(file(QStringLiteral("late/one.txt")))});
    VirtualFolderWindow &window = open();
    QSignalSpy updated(&window, &VirtualFolderWindow::folder_updated);
    QSignalSpy finished(&window, &QDialog::finished);
    QSemaphore reached;
    window.set_drop_gate(holding_gate(Hold{DropStep::Target, 10}, reached));
    send_drop(window, &first);
    ASSERT_TRUE(reached.tryAcquire(1, 60000));
    send_drop(window, &second);
    EXPECT_EQ(window.pending_drops(), 2);
    window.accept();
    EXPECT_EQ(finished.size(), 0);

    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &late, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_FALSE(enter.isAccepted()) << "no drop is taken while the window waits to close";

    ASSERT_TRUE(run_events_until([&finished] { return finished.size() == 1; }, 60000));
    EXPECT_EQ(finished.value(0).value(0).toInt(), int(QDialog::Accepted));
    EXPECT_EQ(window.pending_drops(), 0);
    EXPECT_EQ(engine->get_files_in_virtual_folder(folder).size(), kDroppedFiles + 2);
    EXPECT_EQ(indexed_under(QStringLiteral("first")), kDroppedFiles);
    EXPECT_EQ(indexed_under(QStringLiteral("second")), 1);
    EXPECT_EQ(indexed_under(QStringLiteral("late")), 0);
    EXPECT_EQ(updated.size(), 2) << "each drop announced once";
}

// ---- taken down without a close ------------------------------------------

// The program's end takes the window down with drops still being linked:
// each is written whole before the window is gone, and the next start has
// nothing to tell.
TEST_F(FolderWindowClose, DropsOpenWhenTheWindowGoesWithoutACloseAreWrittenWhole)
{
    struct Case
    {
        const char *name;
        Hold hold;
        // One more drop waits behind the held one.
        bool queued_behind = false;
        // A close was asked, and waits for the drop, before the window goes.
        bool close_asked = false;
    };
    const Case cases[] = {
        {"held before it begins", Hold{DropStep::Begin}},
        {"held while its targets are read", Hold{DropStep::Target, kDroppedFiles / 2}},
        {"with another drop queued behind it", Hold{DropStep::Target, kDroppedFiles / 2}, true},
        {"after a close that waits for it", Hold{DropStep::Target, kDroppedFiles / 2}, false, true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        const QString name = QString::fromLatin1(each.name).replace(QLatin1Char(' '), QLatin1Char('_'));
        folder = *engine->create_virtual_folder(workspace, name).id;
        QMimeData held;
        held.setUrls(drop_of(name));
        QMimeData behind;
        behind.setUrls({QUrl::fromLocalFile(file(name + QStringLiteral("/behind/one.txt")))});
        VirtualFolderWindow &window = open();
        QSemaphore reached;
        window.set_drop_gate(holding_gate(each.hold, reached));

        send_drop(window, &held);
        ASSERT_TRUE(reached.tryAcquire(1, 60000)) << "the worker reached its step";
        if (each.queued_behind)
            send_drop(window, &behind);
        if (each.close_asked) {
            window.reject();
            ASSERT_TRUE(window.closing_after_drops());
        }
        take_down_window();

        const qint64 behind_count = each.queued_behind ? 1 : 0;
        EXPECT_EQ(engine->get_files_in_virtual_folder(folder).size(), kDroppedFiles + 1 + behind_count);
        EXPECT_EQ(indexed_under(name), kDroppedFiles + behind_count) << "every dropped file stored";
        EXPECT_FALSE(ui::dialogs::take_unfinished_drops_notice(db->db_path())) << "nothing left to tell";
    }
}

// With no time to finish, the drop is stopped where it stands: none of its
// links are written, and the next start is told, once, which folder the
// drop was for.
TEST_F(FolderWindowClose, ADropThatCannotBeFinishedAsTheWindowGoesLeavesNothingButANote)
{
    QMimeData mime;
    mime.setUrls(drop_of(QStringLiteral("unfinished")));
    VirtualFolderWindow &window = open();
    window.set_drops_at_going_wait(std::chrono::milliseconds(0));
    QSemaphore reached;
    window.set_drop_gate(holding_gate(Hold{DropStep::Target, kDroppedFiles / 2}, reached));
    send_drop(window, &mime);
    ASSERT_TRUE(reached.tryAcquire(1, 60000)) << "the worker is halfway through the targets";

    take_down_window();

    EXPECT_TRUE(engine->get_files_in_virtual_folder(folder).isEmpty());
    EXPECT_EQ(indexed_under(QStringLiteral("unfinished")), 0) << "nothing half-done";
    const std::optional<ui::dialogs::UnfinishedDropsNotice> notice =
        ui::dialogs::take_unfinished_drops_notice(db->db_path());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->title.toStdString(), "Dropped Items Not Added");
    EXPECT_EQ(notice->message.toStdString(), "Kestrune quit before it had added the items dropped into 'Reading', "
                                             "so none of them were added. Drop them again to add them.");
    EXPECT_FALSE(ui::dialogs::take_unfinished_drops_notice(db->db_path())) << "told once";
}

// The note is written before the going window waits for its drops and
// taken back once they are in: a quit that ends the process during the
// wait (the restart's watchdog) still leaves the next start something to
// tell.
TEST_F(FolderWindowClose, WhileTheGoingWindowWaitsForItsDropsTheNoteIsAlreadyWritten)
{
    QMimeData mime;
    mime.setUrls(drop_of(QStringLiteral("waited_for")));
    VirtualFolderWindow &window = open();
    QSemaphore reached;
    std::atomic_bool noted_during_wait{false};
    const QString note = QFileInfo(db->db_path()).absoluteDir().filePath(QStringLiteral("unfinished_drops.json"));
    window.set_drop_gate([hold = holding_gate(Hold{DropStep::Target, kDroppedFiles / 2}, reached), &noted_during_wait,
                          note](DropStep step, const std::function<bool()> &closing) {
        hold(step, closing);
        if (closing() && QFile::exists(note))
            noted_during_wait = true;
    });
    send_drop(window, &mime);
    ASSERT_TRUE(reached.tryAcquire(1, 60000)) << "the worker is halfway through the targets";

    take_down_window();

    EXPECT_TRUE(noted_during_wait) << "the note was not on disk while the drop was finished";
    EXPECT_EQ(indexed_under(QStringLiteral("waited_for")), kDroppedFiles) << "every dropped file stored";
    EXPECT_FALSE(QFile::exists(note)) << "taken back once the drop was in";
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
