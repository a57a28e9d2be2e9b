// The inotify observer on real folders: what the kernel reports of
// creations, deletions and renames, how the observer turns the two halves
// of a rename into one move, which handler hears which folder's text, and
// how it stops. Records the kernel never queues on demand (a lost-events
// overflow, a rename's halves apart) go through the reader's test seam.

#include "platform/fswatch.h"

#include "support/logs/category_log.h"
#include "support/event_wait.h"
#include "support/thread_wait.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <system_error>

#include <sys/inotify.h>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using namespace kestrune::platform::fswatch;
using namespace std::chrono_literals;

namespace {

using Kind = FsEvent::Kind;

// What one handler heard, in order; "overflow" events have no paths.
struct Heard
{
    // Names the callback that ran, while the event carries its own kind. Comparing both catches an
    // event that is handed to the wrong callback.
    QString call;
    FsEvent event;

    // Compares the callback name and the whole event, so an expected value has to get the kind,
    // both paths and the folder flag right.
    bool operator==(const Heard &) const = default;
};

// GoogleTest finds this through the type's namespace and uses it in failure messages. A move
// prints as "moved(a/x -> b/y)", other events without the arrow, and folders end in ", dir".
void PrintTo(const Heard &heard, std::ostream *os)
{
    *os << heard.call.toStdString() << "(" << heard.event.src_path.toStdString();
    if (!heard.event.dest_path.isEmpty())
        *os << " -> " << heard.event.dest_path.toStdString();
    *os << (heard.event.is_directory ? ", dir)" : ")");
}

// Keeps what a handler hears for the test to examine. Callbacks arrive on the observer's thread
// while the test reads on its own, so the list is touched only under the mutex. All four callbacks
// pass through add, which gives the subclasses below a single place to throw or to block.
class Recorder : public FsEventHandler
{
public:
    void on_created(const FsEvent &event) override { add({QStringLiteral("created"), event}); }
    void on_deleted(const FsEvent &event) override { add({QStringLiteral("deleted"), event}); }
    void on_moved(const FsEvent &event) override { add({QStringLiteral("moved"), event}); }
    void on_overflow() override { add({QStringLiteral("overflow"), {}}); }

    // Waits (generously) until `done` holds for what was heard.
    bool wait_for(const std::function<bool(const QList<Heard> &)> &done)
    {
        // The condition runs with the mutex held, so it must not call heard(), which would lock
        // the same mutex again. If time runs out, the answer is what the condition says at that
        // moment.
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return done(m_heard); });
    }
    bool wait_for_count(qsizetype count)
    {
        // At least this many, not exactly: further events may have come in by the time the waiter
        // wakes. Tests that need the exact number compare the list afterwards.
        return wait_for([count](const QList<Heard> &heard) { return heard.size() >= count; });
    }
    // What was heard before the first event about `marker`, once it came.
    QList<Heard> heard_before(const QString &marker)
    {
        QList<Heard> before;
        const bool came = wait_for([&](const QList<Heard> &heard) {
            // The condition can run several times, and each run walks the list from its start, so
            // whatever an earlier run collected has to go first.
            before.clear();
            for (const Heard &one : heard) {
                // Only the source path is compared; a move that ends at the marker would not count
                // as its arrival.
                if (one.event.src_path == marker)
                    return true;
                before.append(one);
            }
            return false;
        });
        // A non-fatal check, as a fatal one cannot be used in a function that returns a value.
        // Without the marker the caller receives all that was heard so far, which makes the
        // comparison that follows easier to read.
        EXPECT_TRUE(came) << "the marker " << marker.toStdString() << " was never reported";
        return before;
    }
    QList<Heard> heard()
    {
        // Returns a copy taken under the lock, so the caller can go through it while more events
        // arrive.
        const std::lock_guard lock(m_mutex);
        return m_heard;
    }

protected:
    virtual void add(const Heard &heard)
    {
        {
            // The lock ends before the waiters are woken, so a woken thread need not wait for this
            // one to leave the mutex.
            const std::lock_guard lock(m_mutex);
            m_heard.append(heard);
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Only ever grows, which is why a position or size taken earlier still points at the same
    // events later.
    QList<Heard> m_heard;
};

// These three helpers build expected values; the callback name and the event's kind are set
// together so that they cannot disagree.
Heard created(const QString &path, bool dir = false)
{
    return {QStringLiteral("created"), FsEvent{Kind::Created, path, {}, dir}};
}
Heard deleted(const QString &path, bool dir = false)
{
    return {QStringLiteral("deleted"), FsEvent{Kind::Deleted, path, {}, dir}};
}
Heard moved(const QString &src, const QString &dest, bool dir = false)
{
    return {QStringLiteral("moved"), FsEvent{Kind::Moved, src, dest, dir}};
}

bool touch(const QString &path)
{
    // Making the file and writing into it must be heard as one creation, since the expected lists
    // hold no separate event for the write.
    return test::writeFile(path, "x");
}

bool rename_path(const QString &from, const QString &to)
{
    // Uses the plain rename call because QFile::rename may fall back to copying and deleting,
    // which the kernel would report as a creation and a deletion instead of the two halves of a
    // rename.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Two watched folders "a" and "b" (with "a/sub" inside "a"), an unwatched
// folder "out" beside them, and a started observer with one recorder on
// both watched folders.
class InotifyFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder has to exist already, as canonicalFilePath answers an empty string otherwise.
        // Expected paths are all built from this one root text.
        m_root = QFileInfo(test::makeTempDir(QStringLiteral("fswatch"))).canonicalFilePath();
        for (const char *folder : {"a", "a/sub", "b", "out"})
            ASSERT_TRUE(QDir().mkpath(path(QString::fromLatin1(folder))));
        // The folders are made before any watch exists, so "a/sub" is not heard as a creation. The
        // observer has to be started before schedule, which throws on one that is not running.
        m_observer = make_inotify_observer();
        m_observer->start();
        m_handle_a = m_observer->schedule(m_recorder, path(QStringLiteral("a")));
        m_handle_b = m_observer->schedule(m_recorder, path(QStringLiteral("b")));
    }

    void TearDown() override
    {
        // TearDown also runs when a fatal check ends SetUp early, and then no observer has been
        // made. A successful stop means the thread has ended before the fixture's members go away.
        if (m_observer) {
            EXPECT_TRUE(m_observer->stop(5000));
        }
    }

public:
    // Public because the lambdas in the row tables are not members and receive the fixture from
    // outside.
    QString path(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }

protected:
    // What the fixture's recorder heard since the last marker, up to a new
    // marker file made in `folder`.
    QList<Heard> heard_until_marker(const QString &folder = QStringLiteral("b"))
    {
        // The number gives each marker a name of its own; with a repeated name the search would
        // stop at the older marker. The kernel queues events in order, so once the marker is
        // heard, everything caused before it has been heard too, and a test can show that nothing
        // came without sleeping.
        const QString marker = path(folder + QStringLiteral("/zz-marker-%1").arg(++m_markers));
        EXPECT_TRUE(touch(marker));
        const QList<Heard> before = m_recorder->heard_before(marker);
        // Cuts off what earlier calls returned. With one event and then the first marker, before
        // has 1 entry and m_seen becomes 2; after another event and marker, before has 3 entries,
        // and mid(2) leaves just the new event. The extra 1 skips the marker itself.
        const QList<Heard> fresh = before.mid(m_seen);
        m_seen = before.size() + 1;
        return fresh;
    }

    QString m_root;
    std::unique_ptr<FsObserver> m_observer;
    std::shared_ptr<Recorder> m_recorder = std::make_shared<Recorder>();
    // Zero stands for no watch yet; a successful schedule is expected to answer something else.
    WatchHandle m_handle_a = 0;
    WatchHandle m_handle_b = 0;
    int m_markers = 0;
    qsizetype m_seen = 0;
};

struct KernelRow
{
    const char *name;
    // Made before the watches report anything the test looks at.
    QStringList files;
    QStringList folders;
    // Takes the fixture because the table is built before any root folder exists. The result tells
    // whether the file operation itself worked, so a failed rename ends the test and is not
    // mistaken for a missing event.
    std::function<bool(const InotifyFixture &)> act;
    // Relative paths of what the recorder hears, in order.
    std::function<QList<Heard>(const InotifyFixture &)> expected;
};

void PrintTo(const KernelRow &row, std::ostream *os)
{
    *os << row.name;
}

class KernelEvents : public InotifyFixture, public ::testing::WithParamInterface<KernelRow>
{
};

TEST_P(KernelEvents, ReachTheHandlerAsOneEventEach)
{
    const KernelRow &row = GetParam();
    // Folders come before files, so a row may list a file that lies in one of its own folders.
    for (const QString &folder : row.folders)
        ASSERT_TRUE(QDir().mkpath(path(folder)));
    for (const QString &file : row.files)
        ASSERT_TRUE(touch(path(file)));
    // What setting up caused is heard first and set aside.
    (void)heard_until_marker(QStringLiteral("a"));

    ASSERT_TRUE(row.act(*this));

    // The marker goes into "b" and still closes the events of "a", because both watches feed the
    // one queue of the observer.
    EXPECT_EQ(heard_until_marker(), row.expected(*this));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KernelEvents,
    ::testing::Values(
        KernelRow{"file_created", {}, {},
                  [](const InotifyFixture &f) { return touch(f.path("a/new.txt")); },
                  [](const InotifyFixture &f) { return QList<Heard>{created(f.path("a/new.txt"))}; }},
        KernelRow{"folder_created", {}, {},
                  [](const InotifyFixture &f) { return QDir().mkdir(f.path("a/made")); },
                  [](const InotifyFixture &f) { return QList<Heard>{created(f.path("a/made"), true)}; }},
        KernelRow{"file_deleted", {"a/f.txt"}, {},
                  [](const InotifyFixture &f) { return QFile::remove(f.path("a/f.txt")); },
                  [](const InotifyFixture &f) { return QList<Heard>{deleted(f.path("a/f.txt"))}; }},
        KernelRow{"renamed_within_a_folder", {"a/f.txt"}, {},
                  [](const InotifyFixture &f) { return rename_path(f.path("a/f.txt"), f.path("a/g.txt")); },
                  [](const InotifyFixture &f) {
                      // The two halves arrive under the same watch and are joined, so no deletion
                      // or creation of either name may appear beside the move.
                      return QList<Heard>{moved(f.path("a/f.txt"), f.path("a/g.txt"))};
                  }},
        KernelRow{"folder_renamed", {}, {"a/dir"},
                  [](const InotifyFixture &f) { return rename_path(f.path("a/dir"), f.path("a/dir2")); },
                  [](const InotifyFixture &f) {
                      return QList<Heard>{moved(f.path("a/dir"), f.path("a/dir2"), true)};
                  }},
        KernelRow{"moved_across_two_watched_folders", {"a/f.txt"}, {},
                  [](const InotifyFixture &f) { return rename_path(f.path("a/f.txt"), f.path("b/f.txt")); },
                  [](const InotifyFixture &f) {
                      // Each watched folder reports one half, and the recorder listens on both,
                      // yet it has to hear the move once. A rename with only one end in a watched
                      // folder, as in the next rows, becomes a deletion or a creation.
                      return QList<Heard>{moved(f.path("a/f.txt"), f.path("b/f.txt"))};
                  }},
        KernelRow{"moved_out_to_an_unwatched_folder", {"a/f.txt"}, {},
                  [](const InotifyFixture &f) { return rename_path(f.path("a/f.txt"), f.path("out/f.txt")); },
                  [](const InotifyFixture &f) { return QList<Heard>{deleted(f.path("a/f.txt"))}; }},
        KernelRow{"moved_in_from_an_unwatched_folder", {"out/f.txt"}, {},
                  [](const InotifyFixture &f) { return rename_path(f.path("out/f.txt"), f.path("a/f.txt")); },
                  [](const InotifyFixture &f) { return QList<Heard>{created(f.path("a/f.txt"))}; }},
        KernelRow{"moved_into_a_subfolder_is_gone_from_the_folder", {"a/f.txt"}, {},
                  [](const InotifyFixture &f) { return rename_path(f.path("a/f.txt"), f.path("a/sub/f.txt")); },
                  [](const InotifyFixture &f) { return QList<Heard>{deleted(f.path("a/f.txt"))}; }},
        KernelRow{"file_in_a_subfolder_not_reported", {}, {},
                  [](const InotifyFixture &f) {
                      // Watches do not reach into subfolders. The file is removed again so that
                      // both a creation and a deletion would have had the chance to show up.
                      return touch(f.path("a/sub/deep.txt")) && QFile::remove(f.path("a/sub/deep.txt"));
                  },
                  [](const InotifyFixture &) { return QList<Heard>{}; }},
        KernelRow{"unwatched_folder_not_reported", {}, {},
                  [](const InotifyFixture &f) { return touch(f.path("out/x.txt")); },
                  [](const InotifyFixture &) { return QList<Heard>{}; }}),
    [](const auto &info) { return std::string(info.param.name); });

// Losing the folder, by rename or by removal, is told as a deletion of the folder's own path with
// the folder flag set.
TEST_F(InotifyFixture, TheWatchedFolderGoingIsADeletionOfTheFolderItself)
{
    ASSERT_TRUE(rename_path(path("b"), path("out/b-renamed")));
    EXPECT_TRUE(m_recorder->wait_for_count(1));
    EXPECT_EQ(m_recorder->heard().constFirst(), deleted(path("b"), true));

    // Emptying "a" also removes "a/sub", so other deletions can come first. The wait therefore
    // looks for the folder's event anywhere in the list and not at a fixed position.
    ASSERT_TRUE(QDir(path("a")).removeRecursively());
    EXPECT_TRUE(
        m_recorder->wait_for([&](const QList<Heard> &heard) { return heard.contains(deleted(path("a"), true)); }));

    // The kernel ended the deleted folder's watch: removing it is harmless,
    // and a folder made again under the name is watched afresh.
    m_observer->unschedule(m_handle_a);
    ASSERT_TRUE(QDir().mkpath(path("a")));
    const WatchHandle again = m_observer->schedule(m_recorder, path("a"));
    EXPECT_NE(again, m_handle_a);
    // The list keeps its old events, so the first new one will sit at the index equal to this
    // size.
    const qsizetype before = m_recorder->heard().size();
    ASSERT_TRUE(touch(path("a/new.txt")));
    EXPECT_TRUE(m_recorder->wait_for_count(before + 1));
    EXPECT_EQ(m_recorder->heard().at(before), created(path("a/new.txt")));
}

TEST_F(InotifyFixture, HandlersOfOneFolderEachHearItInTheirOwnFolderText)
{
    // The link lies in the unwatched folder "out", so making it is not heard by any handler.
    ASSERT_TRUE(QFile::link(path("a"), path("out/link-to-a")));
    auto same_path = std::make_shared<Recorder>();
    auto via_link = std::make_shared<Recorder>();
    const WatchHandle same_handle = m_observer->schedule(same_path, path("a"));
    // The same inode: the kernel hands out the descriptor of "a" again.
    const WatchHandle link_handle = m_observer->schedule(via_link, path("out/link-to-a/"));

    ASSERT_TRUE(touch(path("a/one.txt")));
    // The path follows the text given to schedule, not the real folder, and the slash that ended
    // this text is not doubled. An empty list means that this was the first event heard.
    EXPECT_EQ(via_link->heard_before(path("out/link-to-a/one.txt")), QList<Heard>{});
    EXPECT_EQ(same_path->heard_before(path("a/one.txt")), QList<Heard>{});
    EXPECT_TRUE(m_recorder->wait_for_count(1));

    // Ending two of the three watches of the descriptor keeps the third.
    m_observer->unschedule(m_handle_a);
    m_observer->unschedule(same_handle);
    ASSERT_TRUE(touch(path("a/two.txt")));
    // The single earlier event is one.txt, so the remaining watch missed nothing while the other
    // two were ended.
    EXPECT_EQ(via_link->heard_before(path("out/link-to-a/two.txt")).size(), 1);
    m_observer->unschedule(link_handle);
    m_observer->unschedule(link_handle); // twice: an unknown handle is ignored
    ASSERT_TRUE(touch(path("a/three.txt")));

    // The marker lies in "b", which this recorder still watches. It was made after three.txt, so
    // the absence of two.txt and three.txt here is certain and not a matter of waiting too
    // briefly.
    const QList<Heard> recorder = heard_until_marker();
    EXPECT_EQ(recorder, QList<Heard>{created(path("a/one.txt"))});
    EXPECT_EQ(same_path->heard(), QList<Heard>{created(path("a/one.txt"))});
    EXPECT_EQ(via_link->heard(),
              (QList<Heard>{created(path("out/link-to-a/one.txt")), created(path("out/link-to-a/two.txt"))}));
}

TEST_F(InotifyFixture, AHandlerThatThrowsIsLoggedAndDeliveryGoesOn)
{
    class Throwing final : public Recorder
    {
    protected:
        void add(const Heard &heard) override
        {
            // Recorded before the throw, so the failing event is counted as well and the wait for
            // two events below can be met.
            Recorder::add(heard);
            if (heard.event.src_path.endsWith(QLatin1String("bad.txt")))
                throw std::runtime_error("handler broke");
        }
    };
    auto throwing = std::make_shared<Throwing>();
    m_observer->schedule(throwing, path("a"));
    test::CategoryLog log("kestrune.platform.fswatch");

    ASSERT_TRUE(touch(path("a/bad.txt")));
    ASSERT_TRUE(touch(path("a/good.txt")));

    // The second event can come only if the thread survived the exception. As events are delivered
    // one after another, it also means that the first one's log line is already written when the
    // log is read.
    EXPECT_TRUE(throwing->wait_for_count(2));
    // The fixture's recorder watches the same folder and still hears bad.txt, so one handler's
    // exception does not take the event from the others.
    EXPECT_EQ(m_recorder->heard_before(path("a/good.txt")), QList<Heard>{created(path("a/bad.txt"))});
    const QString lines = log.lines().join('\n');
    EXPECT_TRUE(lines.contains(QLatin1String("handler broke"))) << lines.toStdString();
}

TEST(InotifyObserver, RefusedFoldersThrowTheKernelsError)
{
    const QString root = test::makeTempDir(QStringLiteral("fswatch"));
    ASSERT_TRUE(touch(root + QStringLiteral("/file.txt")));
    const auto observer = make_inotify_observer();
    auto recorder = std::make_shared<Recorder>();

    EXPECT_THROW(observer->schedule(recorder, root), std::system_error) << "not started";
    observer->start();
    // Turns the outcome into a number: the error code of the exception, or 0 when the folder was
    // accepted, which no expected code equals.
    const auto code_of = [&](const QString &folder) {
        try {
            observer->schedule(recorder, folder);
        } catch (const std::system_error &error) {
            return error.code().value();
        }
        return 0;
    };
    EXPECT_EQ(code_of(root + QStringLiteral("/gone")), ENOENT);
    // inotify itself can watch a plain file, so this error shows that the observer accepts folders
    // only.
    EXPECT_EQ(code_of(root + QStringLiteral("/file.txt")), ENOTDIR);
    EXPECT_NE(observer->schedule(recorder, root), WatchHandle(0));
}

TEST(InotifyObserver, StopJoinsTheThreadAndRepeatsHarmlessly)
{
    const QString root = test::makeTempDir(QStringLiteral("fswatch"));
    const auto observer = make_inotify_observer();
    auto recorder = std::make_shared<Recorder>();
    EXPECT_FALSE(observer->is_alive());
    // Stopping what never ran counts as success, so a caller can stop without asking first whether
    // the observer is running.
    EXPECT_TRUE(observer->stop(100)) << "never started";

    observer->start();
    EXPECT_TRUE(observer->is_alive());
    observer->schedule(recorder, root);

    EXPECT_TRUE(observer->stop(5000));
    EXPECT_FALSE(observer->is_alive());
    EXPECT_TRUE(observer->stop(5000));
    // A stopped observer refuses new watches just like one that was never started.
    EXPECT_THROW(observer->schedule(recorder, root), std::system_error);
    ASSERT_TRUE(touch(root + QStringLiteral("/after-stop.txt")));
    // Can be read at once without a race: stop answered true, so no thread is left that could
    // still deliver.
    EXPECT_TRUE(recorder->heard().isEmpty());
    EXPECT_EQ(recorder.use_count(), 1) << "the stopped observer let go of its handlers";

    // Started again, it watches afresh.
    observer->start();
    EXPECT_TRUE(observer->is_alive());
    // Watches do not outlive a stop, so the folder has to be scheduled anew.
    observer->schedule(recorder, root);
    ASSERT_TRUE(touch(root + QStringLiteral("/again.txt")));
    EXPECT_TRUE(recorder->wait_for_count(1));
    EXPECT_TRUE(observer->stop(5000));
}

TEST(InotifyObserver, AThreadBusyInAHandlerIsLetGoOfAndDeliversNothingMore)
{
    // Blocks in its first delivery until the test lets it return.
    class Blocking final : public Recorder
    {
    public:
        // A mutex apart from the recorder's own: while the delivery thread waits here, the test
        // can still take the recorder's mutex to look at the events.
        std::mutex gate;
        std::condition_variable opened;
        bool open = false;
        // Shared so that the count can still be read after the recorder has been destroyed, which
        // is the moment the test waits for.
        std::shared_ptr<std::atomic_int> calls = std::make_shared<std::atomic_int>(0);

    protected:
        void add(const Heard &heard) override
        {
            // Counted and recorded before blocking. Once the test has seen one event, the delivery
            // thread is therefore inside this function and stays there until the gate opens.
            ++*calls;
            Recorder::add(heard);
            std::unique_lock lock(gate);
            opened.wait(lock, [this] { return open; });
        }
    };
    const QString root = test::makeTempDir(QStringLiteral("fswatch"));
    const auto observer = make_inotify_observer();
    auto blocking = std::make_shared<Blocking>();
    observer->start();
    observer->schedule(blocking, root);
    ASSERT_TRUE(touch(root + QStringLiteral("/first.txt")));
    ASSERT_TRUE(touch(root + QStringLiteral("/second.txt")));
    ASSERT_TRUE(blocking->wait_for_count(1));
    test::CategoryLog log("kestrune.platform.fswatch");

    // The thread cannot end within 50 ms because its handler is still blocked. Stop then reports
    // failure, yet the observer no longer counts as alive.
    EXPECT_FALSE(observer->stop(50));
    EXPECT_FALSE(observer->is_alive());
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("warning: File watcher did not stop within 50 ms")});

    {
        // The flag changes under the mutex that the waiter checks it with; otherwise the change
        // could fall between its check and its sleep, and the wake-up would be lost.
        const std::lock_guard lock(blocking->gate);
        blocking->open = true;
    }
    blocking->opened.notify_all();
    // The thread let go of ends by itself, drops what it holds and
    // delivers nothing more: the second file is never heard.
    const std::shared_ptr<std::atomic_int> calls = blocking->calls;
    // A weak pointer observes the recorder without keeping it. It expires when the test and the
    // abandoned thread have both dropped their references.
    const std::weak_ptr<Blocking> watched = blocking;
    blocking.reset();
    ASSERT_TRUE(kestrune::test::sleep_until([&] { return watched.expired(); }, 10000))
        << "the thread let go of never ended";
    // The second file was already queued when the handler blocked, so a count of 1 shows that it
    // was discarded and not merely late.
    EXPECT_EQ(calls->load(), 1);
    // The thread object itself goes with the owner's next round of
    // deferred deletions, once its end has been announced.
    test::run_events_for(100);
    // Deferred deletions are asked for by type, with a null receiver standing for all objects of
    // this thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(InotifyObserver, RenamesQueuedAcrossManyReadsStillPairUp)
{
    // Holds the delivery thread on "block" while the kernel's queue fills,
    // so the renames arrive in several full reads.
    class Gate final : public Recorder
    {
    public:
        std::mutex gate;
        std::condition_variable opened;
        bool open = false;

    protected:
        void add(const Heard &heard) override
        {
            // The event is recorded before the wait, so the test can tell that the thread has
            // reached the gate. Only "block" waits; every later event passes straight through.
            Recorder::add(heard);
            if (!heard.event.src_path.endsWith(QLatin1String("/block")))
                return;
            std::unique_lock lock(gate);
            opened.wait(lock, [this] { return open; });
        }
    };
    // Gives 6000 halves of renames and one creation waiting in the queue. That stays below the
    // kernel's usual limit of 16384 events, past which events would be lost and an overflow
    // reported.
    constexpr int kRenames = 3000;
    const QString root = QFileInfo(test::makeTempDir(QStringLiteral("fswatch"))).canonicalFilePath();
    const auto name = [&root](char prefix, int i) {
        // Padding to five digits gives every name the same length, for example f00042, so the
        // records all have the same size.
        return root + u'/' + QLatin1Char(prefix) + QString::number(i).rightJustified(5, u'0');
    };
    // Made before the watch exists, so these 3000 creations are not heard.
    for (int i = 0; i < kRenames; ++i)
        ASSERT_TRUE(touch(name('f', i)));
    const auto observer = make_inotify_observer();
    auto gate = std::make_shared<Gate>();
    observer->start();
    observer->schedule(gate, root);

    ASSERT_TRUE(touch(root + QStringLiteral("/block")));
    ASSERT_TRUE(gate->wait_for_count(1));
    // One record before the pairs: a full read ends between two halves.
    ASSERT_TRUE(touch(root + QStringLiteral("/x")));
    // With its 16-byte header and the padded name each record takes 32 bytes, a pair 64. A read
    // buffer holding an even number of records would always end after a whole pair; the record for
    // "x" shifts that by one.
    for (int i = 0; i < kRenames; ++i)
        ASSERT_TRUE(rename_path(name('f', i), name('g', i)));
    {
        const std::lock_guard lock(gate->gate);
        gate->open = true;
    }
    gate->opened.notify_all();

    // The two extra events are "block" and "x". A pair that came apart would give two events in
    // place of one, so the comparison below would fail.
    ASSERT_TRUE(gate->wait_for_count(kRenames + 2));
    QList<Heard> expected{created(root + QStringLiteral("/block")), created(root + QStringLiteral("/x"))};
    for (int i = 0; i < kRenames; ++i)
        expected.append(moved(name('f', i), name('g', i)));
    EXPECT_EQ(gate->heard(), expected);
    EXPECT_TRUE(observer->stop(5000));
}

// ---- records through the reader's seam ----------------------------------------

struct SeamRow
{
    const char *name;
    // Handles: 1 stands for the watch of "a", 2 for that of "b".
    QList<RawInotifyRecord> records;
    // Receives the fixture because the expected paths depend on the root folder made for each
    // test.
    std::function<QList<Heard>(const InotifyFixture &)> expected;
};

void PrintTo(const SeamRow &row, std::ostream *os)
{
    *os << row.name;
}

class SeamRecords : public InotifyFixture, public ::testing::WithParamInterface<SeamRow>
{
};

TEST_P(SeamRecords, PairByCookieOrStandAlone)
{
    // Works on a copy, since the parameter is shared and constant. Each handle is replaced in one
    // expression, so a real handle that happens to be 2 is not translated again.
    QList<RawInotifyRecord> records = GetParam().records;
    for (RawInotifyRecord &record : records)
        record.handle = record.handle == 1 ? m_handle_a : record.handle == 2 ? m_handle_b : record.handle;
    ASSERT_TRUE(_feed_inotify_records(*m_observer, records));
    // The fed records come before the marker, a real file, so hearing it means they have been
    // dealt with.
    EXPECT_EQ(heard_until_marker(), GetParam().expected(*this));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SeamRecords,
    ::testing::Values(
        SeamRow{"halves_with_one_cookie_are_one_move",
                {{1, IN_MOVED_FROM, 7, "x"}, {2, IN_MOVED_TO, 7, "y"}},
                [](const InotifyFixture &f) { return QList<Heard>{moved(f.path("a/x"), f.path("b/y"))}; }},
        SeamRow{"a_folder_move_keeps_its_folder_flag",
                {{1, IN_MOVED_FROM | IN_ISDIR, 7, "d"}, {1, IN_MOVED_TO | IN_ISDIR, 7, "e"}},
                [](const InotifyFixture &f) { return QList<Heard>{moved(f.path("a/d"), f.path("a/e"), true)}; }},
        SeamRow{"an_event_between_the_halves_keeps_its_place",
                {{1, IN_MOVED_FROM, 7, "x"}, {2, IN_CREATE, 0, "c"}, {2, IN_MOVED_TO, 7, "y"}},
                [](const InotifyFixture &f) {
                    // The move takes the place of its first half. The creation arrived before the
                    // second half but is still heard after the move.
                    return QList<Heard>{moved(f.path("a/x"), f.path("b/y")), created(f.path("b/c"))};
                }},
        SeamRow{"a_lone_from_is_a_deletion",
                {{1, IN_MOVED_FROM, 7, "x"}},
                [](const InotifyFixture &f) { return QList<Heard>{deleted(f.path("a/x"))}; }},
        SeamRow{"a_lone_to_is_a_creation",
                {{2, IN_MOVED_TO | IN_ISDIR, 7, "y"}},
                [](const InotifyFixture &f) { return QList<Heard>{created(f.path("b/y"), true)}; }},
        SeamRow{"other_cookies_do_not_pair",
                {{1, IN_MOVED_FROM, 7, "x"}, {2, IN_MOVED_TO, 8, "y"}},
                [](const InotifyFixture &f) {
                    // Cookies 7 and 8 differ, so each half is told on its own, in the order in
                    // which they came.
                    return QList<Heard>{deleted(f.path("a/x")), created(f.path("b/y"))};
                }},
        SeamRow{"a_to_before_its_from_does_not_pair",
                {{2, IN_MOVED_TO, 7, "y"}, {1, IN_MOVED_FROM, 7, "x"}},
                [](const InotifyFixture &f) {
                    // Pairing looks only forward from the first half, so an equal cookie in the
                    // wrong order joins nothing.
                    return QList<Heard>{created(f.path("b/y")), deleted(f.path("a/x"))};
                }},
        SeamRow{"the_folder_moved_away_itself",
                {{2, IN_MOVE_SELF, 0, ""}},
                [](const InotifyFixture &f) { return QList<Heard>{deleted(f.path("b"), true)}; }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(InotifyFixture, AnOverflowReachesEveryHandlerOnce)
{
    // This handler has two watches, and so does the fixture's recorder. Both must hear the
    // overflow once per handler, not once per watch.
    auto other = std::make_shared<Recorder>();
    m_observer->schedule(other, path("a"));
    m_observer->schedule(other, path("out"));

    // Handle 0 matches no watch: lost events concern the whole queue, so the record goes to
    // everyone.
    ASSERT_TRUE(_feed_inotify_records(*m_observer, {{0, IN_Q_OVERFLOW, 0, {}}}));

    const Heard overflow{QStringLiteral("overflow"), {}};
    EXPECT_EQ(heard_until_marker(), QList<Heard>{overflow});
    EXPECT_TRUE(other->wait_for_count(1));
    // The marker heard above was delivered after the overflow, so a second overflow for this
    // handler would already be in the list. The marker itself is missing here because "b" is not
    // among its folders.
    EXPECT_EQ(other->heard(), QList<Heard>{overflow});
}

TEST_F(InotifyFixture, AnIgnoredRecordEndsTheWatchesOfItsDescriptor)
{
    // The kernel sends this record when a watch has ended. It updates the observer's own list, and
    // the handler hears nothing of it.
    ASSERT_TRUE(_feed_inotify_records(*m_observer, {{m_handle_a, IN_IGNORED, 0, {}}}));
    EXPECT_TRUE(heard_until_marker().isEmpty());

    // Feeding answers false for a handle the observer does not know, which shows from outside that
    // the watch has been dropped.
    EXPECT_FALSE(_feed_inotify_records(*m_observer, {{m_handle_a, IN_CREATE, 0, "x"}})) << "the handle is gone";
    // A real file after the fed record: anything the kernel may still report for this folder must
    // find no handler. The marker in "b" proves it, as that watch is unaffected.
    ASSERT_TRUE(touch(path("a/unheard.txt")));
    EXPECT_TRUE(heard_until_marker().isEmpty());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
