// Under the linux profile, on real files in the test's home folder: items
// whose files were renamed, moved, swapped or linked while the program was
// closed are relinked by the start-up comparison with the events the
// history stores, and the cases where following the inode would be wrong
// (another file system, an unrelated file on a reused inode, a walk cut at
// its limits) leave the item missing. A deletion the watcher could not pair
// is looked for the same way.

#include "core/sync/target_sync.h"

#include "core/engine/engine.h"
#include "platform/linux/file_identity.h"
#include "platform/linux/identity_walk.h"
#include "base/profile.h"
#include "support/worlds/engine_fixture.h"
#include "support/event_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::SyncPayload;
using core::TargetSyncService;
using platform::PlatformProfile;
using platform::ScopedProfile;
namespace win = platform::windows;

namespace {

// One target_event signal as the fixture received it, with the QVariant payload already turned
// into a SyncPayload, so a test can still read it after the service that sent it is gone.
struct SyncEvent
{
    QString kind;
    QString old_path;
    QString new_path;
    SyncPayload payload;
};

// A test tracks files, changes them on disk with no service alive, calls reconcile(), then reads
// m_events, m_walks and targetOf(). Paths are given relative to the home folder. The helpers are
// public because the scenario table's lambdas call them from outside the class.
class LinuxIdentity : public test::EngineFixture
{
public:
    // An empty relative path stays empty instead of becoming the home folder with a slash. A
    // "missing" event has no new path, so a row with an empty new_rel compares equal to it.
    QString home(const QString &relative) const
    {
        return relative.isEmpty() ? QString() : m_home + QLatin1Char('/') + relative;
    }

    // A file on disk and a desktop item on it, stored as the canvas stores
    // one: identity and fingerprint taken at once.
    qint64 track(const QString &relative, const QByteArray &bytes = "content")
    {
        EXPECT_TRUE(test::writeFile(home(relative), bytes));
        const auto item = m_engine.add_desktop_item(m_ws, QStringLiteral("FILE"), QFileInfo(relative).fileName(),
                                                    home(relative));
        // EXPECT and value_or, because a gtest ASSERT cannot be used in a function that returns a
        // value. If the insert failed, the test is marked as failed and goes on with id 0.
        EXPECT_TRUE(item.id);
        m_items.insert(relative, item.id.value_or(0));
        return item.id.value_or(0);
    }

    // Within one file system a rename keeps the inode, which is what these tests rely on.
    // QFile::rename does not replace an existing file, so the destination must be free. A failed
    // ASSERT leaves this helper only, not the test that called it.
    void move(const QString &from, const QString &to)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(home(to)).absolutePath()));
        ASSERT_TRUE(QFile::rename(home(from), home(to))) << from.toStdString() << " -> " << to.toStdString();
    }

    // Gives the same inode a second name. link() fails across file systems, so both names have to
    // lie on the same one.
    void hardLink(const QString &existing, const QString &added)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(home(added)).absolutePath()));
        ASSERT_EQ(::link(QFile::encodeName(home(existing)).constData(), QFile::encodeName(home(added)).constData()),
                  0);
    }

    void remove(const QString &relative) { ASSERT_TRUE(QFile::remove(home(relative))); }

    // Names a folder as the desktop does for its user folders: userDir("MUSIC", "/x/tunes") writes
    // the line XDG_MUSIC_DIR="/x/tunes".
    void userDir(const char *name, const QString &folder)
    {
        ASSERT_TRUE(test::writeFile(home(QStringLiteral(".config/user-dirs.dirs")),
                                    QByteArray("XDG_") + name + "_DIR=\"" + QFile::encodeName(folder) + "\"\n"));
    }

    // The key is the path given to track(), even after the file has moved: the map leads to the
    // item's id, and the id to the path now stored.
    QString targetOf(const QString &relative)
    {
        return scalar(QStringLiteral("SELECT target_path FROM workspace_desktop_items WHERE id = ?"),
                      {m_items.value(relative)})
            .toString();
    }

    // A service as the next start builds it, comparing on the caller's thread.
    void reconcile()
    {
        TargetSyncService sync(&m_engine, 20, 2.5);
        listen(sync);
        // Without limits set by the test, the service keeps its own defaults.
        if (m_limits)
            sync._set_identity_walk_limits(*m_limits);
        // The counter belongs to no single service, so only the difference across the call tells
        // how many walks this comparison started.
        const std::uint64_t walks = platform::identity_walks_started();
        sync.reconcile_now();
        m_walks = static_cast<int>(platform::identity_walks_started() - walks);
    }

    // The service itself is the context object. The connection ends with it, and a signal emitted
    // on a worker is delivered on the thread the service lives in, so m_events needs no lock.
    void listen(TargetSyncService &sync)
    {
        QObject::connect(&sync, &TargetSyncService::target_event, &sync,
                         [this](const QString &kind, const QString &old_path, const QString &new_path,
                                const QVariant &payload) {
                             m_events.push_back({kind, old_path, new_path, core::sync_payload_of(payload)});
                         });
    }

    // Renders the summary's updated rows as "old > new @layer", in the order reported. With a home
    // of "/home/u", mid(8) turns "/home/u/Documents/a.txt" into "Documents/a.txt", so it suits
    // only paths below the home. The list is empty when the last event is not a summary, which
    // makes a comparison with expected lines fail instead of reading a wrong payload.
    QStringList summaryUpdated() const
    {
        QStringList lines;
        if (m_events.empty() || m_events.back().kind != QLatin1String("reconcile_summary"))
            return lines;
        for (const SyncPayload &row : m_events.back().payload["updated"])
            lines << QStringLiteral("%1 > %2 @%3")
                         .arg(QString::fromStdString(row["old_path"].get<std::string>()).mid(m_home.size() + 1),
                              QString::fromStdString(row["new_path"].get<std::string>()).mid(m_home.size() + 1))
                         .arg(row["layer"].get<int>());
        return lines;
    }

    // Declared first, so the profile is set before the members below are initialised and outlives
    // them.
    ScopedProfile m_profile{PlatformProfile::linux};
    // Cleaned, because this prefix is compared as text and its length is used to cut paths in
    // summaryUpdated().
    QString m_home = QDir::cleanPath(QDir::homePath());
    qint64 m_ws = addWorkspace(QStringLiteral("Desk"));
    // Item ids by the path they were first tracked under. Moving a file does not change its key.
    QHash<QString, qint64> m_items;
    // Grows over all services the test listens to. A test that compares more than once clears it
    // in between.
    std::vector<SyncEvent> m_events;
    std::optional<platform::IdentityWalkLimits> m_limits;
    // Walks started by the latest reconcile() alone, not a running total.
    int m_walks = 0;
};

// ---- one item, one change while closed ------------------------------------

struct Expected
{
    QString kind;
    QString old_rel;
    QString new_rel;
    // A negative layer means the row does not check it.
    int layer = -1;
};

// A row of the table: the file to track, what happens to it while no service runs, the single
// event expected at the next start, and the path the item must then hold. All paths are relative
// to the home.
struct Scenario
{
    const char *name;
    const char *tracked;
    std::function<void(LinuxIdentity &)> meanwhile;
    Expected event;
    const char *target_after;
};

// gtest finds this by argument-dependent lookup and prints the row's name in messages instead of
// the bytes of the struct.
void PrintTo(const Scenario &row, std::ostream *os)
{
    *os << row.name;
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in ::testing::Test a
// second time beside the one the fixture already derives from.
class WhileClosed : public LinuxIdentity, public ::testing::WithParamInterface<Scenario>
{
};

TEST_P(WhileClosed, TheNextStartRelinksOrReportsTheItem)
{
    const Scenario &row = GetParam();
    track(QLatin1String(row.tracked));
    row.meanwhile(*this);
    // A failed ASSERT in move(), hardLink() or remove() returns only from that helper. Without
    // this check the comparison would run on a half-made change and fail for a misleading reason.
    ASSERT_FALSE(HasFatalFailure());

    reconcile();

    ASSERT_EQ(m_events.size(), 1u) << (m_events.empty() ? "" : m_events.back().kind.toStdString());
    const SyncEvent &event = m_events.front();
    EXPECT_EQ(event.kind, row.event.kind);
    EXPECT_EQ(event.old_path, home(row.event.old_rel));
    EXPECT_EQ(event.new_path, home(row.event.new_rel));
    if (row.event.layer >= 0) {
        // The fallback of -1 makes an event without a layer fail here, since the expected value is
        // at least 0.
        EXPECT_EQ(event.payload.value("layer", -1), row.event.layer);
    }
    EXPECT_EQ(targetOf(QLatin1String(row.tracked)), home(QLatin1String(row.target_after)));
    // The deleted file costs a walk too: that its path is gone does not tell whether the file
    // lives on elsewhere.
    EXPECT_EQ(m_walks, 1);
}

// The kind depends on the folder: a new name in the same folder is "renamed", while a file found
// in another folder is "moved", even if its name is unchanged.
const Scenario kWhileClosed[] = {
    {"renamed", "Documents/report.txt",
     [](LinuxIdentity &t) { t.move("Documents/report.txt", "Documents/report-final.txt"); },
     {"renamed", "Documents/report.txt", "Documents/report-final.txt", 2}, "Documents/report-final.txt"},
    {"moved_into_a_subfolder", "Documents/report.txt",
     [](LinuxIdentity &t) { t.move("Documents/report.txt", "Documents/2026/Q1/report.txt"); },
     {"moved", "Documents/report.txt", "Documents/2026/Q1/report.txt", 2}, "Documents/2026/Q1/report.txt"},
    {"moved_to_the_music_folder", "Documents/song.ogg",
     [](LinuxIdentity &t) { t.move("Documents/song.ogg", "Music/song.ogg"); },
     {"moved", "Documents/song.ogg", "Music/song.ogg", 2}, "Music/song.ogg"},
    // The link that stays is the same file: its data, edited through either name.
    {"hard_link_left_behind", "Documents/report.txt",
     [](LinuxIdentity &t) {
         // The link has to be made before the removal. It needs the old name to exist, and it
         // keeps the inode alive once that name is gone.
         t.hardLink("Documents/report.txt", "Shared/report.txt");
         t.remove("Documents/report.txt");
     },
     {"moved", "Documents/report.txt", "Shared/report.txt", 2}, "Shared/report.txt"},
    {"deleted", "Documents/report.txt", [](LinuxIdentity &t) { t.remove("Documents/report.txt"); },
     {"missing", "Documents/report.txt", "", 2}, "Documents/report.txt"},
};

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Linux, WhileClosed, ::testing::ValuesIn(kWhileClosed),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- user folders, other file systems, reused inodes ------------------------

TEST_F(LinuxIdentity, UserFolderOutsideTheHomeIsSearched)
{
    // This folder must share a file system with the home. QFile::rename falls back to copying when
    // it cannot rename, and a copy would have a new inode that the walk could not match.
    const QString tunes = QDir::cleanPath(test::makeTempDir(QStringLiteral("tunes")));
    userDir("MUSIC", tunes);
    track(QStringLiteral("Documents/song.ogg"));
    ASSERT_TRUE(QFile::rename(home(QStringLiteral("Documents/song.ogg")), tunes + QStringLiteral("/song.ogg")));

    reconcile();

    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events.front().kind, QStringLiteral("moved"));
    EXPECT_EQ(m_events.front().new_path, tunes + QStringLiteral("/song.ogg"));
    EXPECT_EQ(targetOf(QStringLiteral("Documents/song.ogg")), tunes + QStringLiteral("/song.ogg"));
}

TEST_F(LinuxIdentity, FileMovedToAnotherFileSystemStaysMissing)
{
    // Two paths lie on the same file system when their st_dev values are equal. In that case a
    // move would keep the inode and there would be nothing to test, so the test is skipped.
    struct stat homeInfo {};
    struct stat shmInfo {};
    if (::stat("/dev/shm", &shmInfo) != 0 || ::stat(QFile::encodeName(m_home).constData(), &homeInfo) != 0
        || shmInfo.st_dev == homeInfo.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    // A writable array, because mkdtemp replaces the X characters in place with the name it made.
    char shmTemplate[] = "/dev/shm/kestrune-identity-XXXXXX";
    ASSERT_NE(::mkdtemp(shmTemplate), nullptr);
    const QString shm = QString::fromLocal8Bit(shmTemplate);
    userDir("MUSIC", shm); // even a user folder there is not entered
    track(QStringLiteral("Documents/report.txt"));
    // Across file systems a move copies: the file there is a new inode.
    ASSERT_TRUE(QFile::copy(home(QStringLiteral("Documents/report.txt")), shm + QStringLiteral("/report.txt")));
    remove(QStringLiteral("Documents/report.txt"));

    reconcile();
    // Cleared before the first ASSERT, since a failing one returns at once and would leave the
    // folder behind in shared memory.
    QDir(shm).removeRecursively();

    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events.front().kind, QStringLiteral("missing"));
    EXPECT_EQ(targetOf(QStringLiteral("Documents/report.txt")), home(QStringLiteral("Documents/report.txt")));
}

// An inode number freed by a deletion names the next new file: the stored
// identity then points at an unrelated one. Played here by storing another
// file's identity on the item.
TEST_F(LinuxIdentity, UnrelatedFileOnTheStoredInodeIsRefusedByTheFingerprint)
{
    // The two contents differ in length, 17 bytes here and 23 in new.txt, so the fingerprints
    // cannot agree on size.
    const qint64 item = track(QStringLiteral("Documents/report.txt"), "quarterly figures");
    ASSERT_TRUE(test::writeFile(home(QStringLiteral("Documents/new.txt")), "something else entirely"));
    const auto other = win::get_file_id(home(QStringLiteral("Documents/new.txt")));
    ASSERT_TRUE(other);
    remove(QStringLiteral("Documents/report.txt"));

    struct Row
    {
        const char *name;
        bool keep_fingerprint;
        const char *kind;
        const char *target_after;
    };
    // Without a fingerprint the identity and the kind are all there is, as
    // under windows: the item follows them.
    const Row rows[] = {{"with a fingerprint", true, "missing", "Documents/report.txt"},
                        {"without one", false, "renamed", "Documents/new.txt"}};
    // The order of the rows matters: the second removes the stored fingerprint and nothing puts it
    // back, so the row that needs it has to run first.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Sets path and identity anew for each row, as a comparison may have changed them. The
        // casts are there because SQLite stores signed 64-bit integers.
        exec(QStringLiteral("UPDATE workspace_desktop_items SET target_path = ?, vol_serial = ?, file_index = ? "
                            "WHERE id = ?"),
             {home(QStringLiteral("Documents/report.txt")), qint64(other->vol_serial), qint64(other->file_index),
              item});
        if (!row.keep_fingerprint)
            exec(QStringLiteral("UPDATE workspace_desktop_items SET dna = NULL WHERE id = ?"), {item});
        m_events.clear();
        reconcile();
        ASSERT_EQ(m_events.size(), 1u);
        EXPECT_EQ(m_events.front().kind, QLatin1String(row.kind));
        EXPECT_EQ(targetOf(QStringLiteral("Documents/report.txt")), home(QLatin1String(row.target_after)));
    }
}

// The reverse side of the fingerprint check. The content grows from 5 to 22 bytes after the
// rename, so the file at the new name no longer matches what was stored, and the item is left
// missing rather than tied to a file that might be another one.
TEST_F(LinuxIdentity, FileEditedAfterItsMoveNeedsTheFingerprintsSizeAndTime)
{
    track(QStringLiteral("Documents/report.txt"), "short");
    move(QStringLiteral("Documents/report.txt"), QStringLiteral("Documents/renamed.txt"));
    ASSERT_TRUE(test::writeFile(home(QStringLiteral("Documents/renamed.txt")), "a good deal longer now"));

    reconcile();

    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events.front().kind, QStringLiteral("missing"))
        << "renamed and rewritten, nothing but the inode says it is the same file";
}

// ---- several items at once ----------------------------------------------------

TEST_F(LinuxIdentity, FilesThatSwappedNamesEachFollowTheirOwn)
{
    // The contents differ in length, 5 and 11 bytes, so each fingerprint fits only its own file.
    track(QStringLiteral("Documents/a.txt"), "first");
    track(QStringLiteral("Documents/b.txt"), "second file");
    // The detour through a third name is needed because neither rename may land on an existing
    // file. Afterwards both stored paths exist again, so a check for existence alone would see no
    // change; only the identities show that the files traded places.
    move(QStringLiteral("Documents/a.txt"), QStringLiteral("Documents/tmp"));
    move(QStringLiteral("Documents/b.txt"), QStringLiteral("Documents/a.txt"));
    move(QStringLiteral("Documents/tmp"), QStringLiteral("Documents/b.txt"));

    reconcile();

    EXPECT_EQ(targetOf(QStringLiteral("Documents/a.txt")), home(QStringLiteral("Documents/b.txt")));
    EXPECT_EQ(targetOf(QStringLiteral("Documents/b.txt")), home(QStringLiteral("Documents/a.txt")));
    // Two items changed in one comparison give a single summary event, where a single change is
    // reported as an event of its own kind.
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events.front().kind, QStringLiteral("reconcile_summary"));
    EXPECT_EQ(summaryUpdated(), (QStringList{QStringLiteral("Documents/a.txt > Documents/b.txt @2"),
                                             QStringLiteral("Documents/b.txt > Documents/a.txt @2")}));
    EXPECT_TRUE(m_events.front().payload["missing"].empty());
    EXPECT_EQ(m_walks, 1);

    // The next start finds each where it is now: nothing to report.
    m_events.clear();
    reconcile();
    // front() on the empty list is not reached when the check passes: gtest evaluates the streamed
    // message only on failure.
    EXPECT_TRUE(m_events.empty()) << m_events.front().kind.toStdString();
    EXPECT_EQ(m_walks, 0) << "the stored identities match their paths again";
}

TEST_F(LinuxIdentity, FileReplacedByANewOneKeepsItsItemAndItsNewIdentity)
{
    // An editor that saves by writing a new file over the old name.
    track(QStringLiteral("Documents/notes.txt"), "draft");
    // Removed first, so that the write creates a new file instead of changing the old one in
    // place. The file system may hand out the same inode number again; the checks below hold
    // either way, because they compare with the identity the file has now.
    remove(QStringLiteral("Documents/notes.txt"));
    ASSERT_TRUE(test::writeFile(home(QStringLiteral("Documents/notes.txt")), "saved"));

    reconcile();
    EXPECT_TRUE(m_events.empty()) << m_events.front().kind.toStdString();
    EXPECT_EQ(targetOf(QStringLiteral("Documents/notes.txt")), home(QStringLiteral("Documents/notes.txt")));
    const auto now = win::get_file_id(home(QStringLiteral("Documents/notes.txt")));
    ASSERT_TRUE(now);
    EXPECT_EQ(scalar(QStringLiteral("SELECT file_index FROM workspace_desktop_items WHERE id = ?"),
                     {m_items.value(QStringLiteral("Documents/notes.txt"))})
                  .toULongLong(),
              now->file_index)
        << "the identity is taken again, so the next start does not walk";
    reconcile();
    EXPECT_EQ(m_walks, 0);
}

TEST_F(LinuxIdentity, FolderOfTwoHundredTrackedFilesMovedIsFoundInOneWalk)
{
    // Padded to three digits, img000 to img199, so that order by name equals order by number and
    // the first summary row can be predicted.
    for (int i = 0; i < 200; ++i)
        track(QStringLiteral("Documents/Shoot/img%1.raw").arg(i, 3, 10, QLatin1Char('0')));
    // One rename of the folder: the files inside keep their inodes, and all 200 stored paths
    // become invalid at once.
    move(QStringLiteral("Documents/Shoot"), QStringLiteral("Pictures/2026/Shoot"));

    reconcile();

    // The lost items share one walk. A walk for each would read the same folders 200 times.
    EXPECT_EQ(m_walks, 1);
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("img%1.raw").arg(i, 3, 10, QLatin1Char('0'));
        // ASSERT, so that a broken relink stops at the first file instead of printing 200
        // failures.
        ASSERT_EQ(targetOf(QStringLiteral("Documents/Shoot/") + name), home(QStringLiteral("Pictures/2026/Shoot/") + name));
    }
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events.front().kind, QStringLiteral("reconcile_summary"));
    const QStringList updated = summaryUpdated();
    ASSERT_EQ(updated.size(), 200);
    EXPECT_EQ(updated.front(), QStringLiteral("Documents/Shoot/img000.raw > Pictures/2026/Shoot/img000.raw @2"));
}

// ---- where the walk stops ----------------------------------------------------------

TEST_F(LinuxIdentity, WalkCutAtItsLimitsLeavesTheItemMissing)
{
    track(QStringLiteral("Documents/report.txt"));
    // With the folder Deeper made by the move below, Big holds 51 entries against the limit of 20
    // set further down, so a walk under that limit cannot read them all.
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(test::writeFile(home(QStringLiteral("Documents/Big/f%1").arg(i)), "x"));
    move(QStringLiteral("Documents/report.txt"), QStringLiteral("Documents/Big/Deeper/report.txt"));

    struct Row
    {
        const char *name;
        platform::IdentityWalkLimits limits;
    };
    platform::IdentityWalkLimits fewEntries;
    fewEntries.max_entries = 20;
    platform::IdentityWalkLimits slowClock;
    // Each look at the clock finds another second gone.
    auto tick = std::make_shared<int>(0);
    // The time limit is reached after a few looks, with no real waiting: the clock reads 1 s, then
    // 2 s, then 3 s. The counter is shared because the limits are copied into the row, into
    // m_limits and on to the service; a counter held by value would start afresh in each copy.
    slowClock.clock = [tick] { return std::chrono::steady_clock::time_point(std::chrono::seconds(++*tick)); };
    const Row rows[] = {{"entries", fewEntries}, {"time", slowClock}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_events.clear();
        m_limits = row.limits;
        reconcile();
        ASSERT_EQ(m_events.size(), 1u);
        EXPECT_EQ(m_events.front().kind, QStringLiteral("missing"));
        // The stored path is unchanged after a cut walk, so the second row and the last comparison
        // start from the same state as the first.
        EXPECT_EQ(targetOf(QStringLiteral("Documents/report.txt")), home(QStringLiteral("Documents/report.txt")));
    }
    m_events.clear();
    // The same item, already reported missing twice, is looked for again under the default limits.
    // A cut walk therefore does not settle its fate.
    m_limits.reset();
    reconcile();
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events.front().kind, QStringLiteral("moved")) << "within the default limits it is found";
}

// ---- off the GUI thread ---------------------------------------------------------------

TEST_F(LinuxIdentity, StartUpComparisonWalksOnItsWorker)
{
    track(QStringLiteral("Documents/report.txt"));
    move(QStringLiteral("Documents/report.txt"), QStringLiteral("Documents/old/report.txt"));

    // Written on the thread that walks and read on the test's, hence atomic. It is declared before
    // the service because the clock refers to it for as long as the service may walk.
    std::atomic<QThread *> walker{nullptr};
    platform::IdentityWalkLimits limits;
    // The walk asks this clock for the time, which reveals the thread it runs on. It returns the
    // real time, so the limit behaves as usual.
    limits.clock = [&walker] {
        walker = QThread::currentThread();
        return std::chrono::steady_clock::now();
    };
    TargetSyncService sync(&m_engine, 20, 2.5);
    listen(sync);
    sync._set_identity_walk_limits(limits);
    sync.start_startup_reconcile();
    // The event loop has to run here: what the worker finds reaches the service's own thread as
    // queued calls.
    ASSERT_TRUE(test::run_events_until([&sync] { return !sync.reconcile_running(); }, 30000));

    // Shows that a walk looked at the clock at all. Without this the next check would also pass on
    // a null pointer.
    EXPECT_NE(walker.load(), nullptr);
    EXPECT_NE(walker.load(), QCoreApplication::instance()->thread());
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events.front().kind, QStringLiteral("moved"));
    sync.stop();
}

// A deletion the watcher saw but could not pair with a creation: the file
// went to a folder nobody watches.
TEST_F(LinuxIdentity, UnpairedDeletionFindsTheFileInAnUnwatchedFolder)
{
    track(QStringLiteral("Documents/report.txt"));
    std::atomic<QThread *> walker{nullptr};
    platform::IdentityWalkLimits limits;
    limits.clock = [&walker] {
        walker = QThread::currentThread();
        return std::chrono::steady_clock::now();
    };
    TargetSyncService sync(&m_engine, 20, 0.2);
    listen(sync);
    sync._set_identity_walk_limits(limits);
    // Only folders of tracked items are watched, so Documents is and Music is not.
    sync.sync_watched_paths();
    move(QStringLiteral("Documents/report.txt"), QStringLiteral("Music/report.txt"));
    // Hands over the expired deletion directly instead of waiting for the watcher's window to
    // pass. The false says that the path was a file, not a folder.
    sync._handle_delete_expired_on_gui(home(QStringLiteral("Documents/report.txt")), false);

    // The call above returns before the search is done. The answer comes from another thread, so
    // the test has to wait for the event.
    ASSERT_TRUE(test::run_events_until([this] { return !m_events.empty(); }, 10000));
    EXPECT_EQ(m_events.front().kind, QStringLiteral("moved"));
    EXPECT_EQ(m_events.front().new_path, home(QStringLiteral("Music/report.txt")));
    EXPECT_EQ(m_events.front().payload.value("layer", -1), 2);
    EXPECT_EQ(targetOf(QStringLiteral("Documents/report.txt")), home(QStringLiteral("Music/report.txt")));
    EXPECT_NE(walker.load(), QCoreApplication::instance()->thread());
    sync.stop();
}

// The file is one rename away in the same folder and the query carries its stored identity, yet
// the answer is empty. The look-up gives up rather than hold the click for a search of the disk.
TEST_F(LinuxIdentity, QuickLookUpOnAClickNeverWalks)
{
    const qint64 item = track(QStringLiteral("Documents/report.txt"));
    move(QStringLiteral("Documents/report.txt"), QStringLiteral("Documents/renamed.txt"));
    core::QuickResolveQuery query;
    query.vol_serial = scalar(QStringLiteral("SELECT vol_serial FROM workspace_desktop_items WHERE id = ?"), {item})
                           .toLongLong();
    query.file_index = scalar(QStringLiteral("SELECT file_index FROM workspace_desktop_items WHERE id = ?"), {item})
                           .toLongLong();
    TargetSyncService sync(&m_engine, 20, 2.5);
    const std::uint64_t walks = platform::identity_walks_started();
    EXPECT_EQ(sync.try_quick_resolve_item(home(QStringLiteral("Documents/report.txt")), query), std::nullopt);
    // An empty answer alone could also come from a walk that found nothing, so the counter has to
    // show that none was started.
    EXPECT_EQ(platform::identity_walks_started(), walks);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
