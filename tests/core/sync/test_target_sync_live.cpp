// Target sync end to end on the kernel's own reports: real folders watched
// through the inotify observer, real renames, deletions and writes, and
// what the service posts for them on the observer's thread. Where the
// inotify observer cannot start here, the cases are skipped.

#include "core/sync/target_sync.h"

#include "core/sync/target_sync_posts.h"
#include "support/event_wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::TargetSyncService;
using test::candidate;
using test::Expiry;
using test::moved;
using test::RawEvent;

namespace {

bool inotify_available()
{
    try {
        const std::unique_ptr<platform::fswatch::FsObserver> probe = platform::fswatch::make_inotify_observer();
        probe->start();
        probe->stop(TargetSyncService::STOP_WAIT_MS);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

class LiveSync : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!inotify_available())
            GTEST_SKIP() << "the inotify observer cannot start here";
        // The kernel reports paths as the watch was given: the canonical
        // form keeps them equal to what the test expects.
        m_root = QFileInfo(QDir::homePath()).canonicalFilePath() + QStringLiteral("/live");
        QDir().mkpath(m_root);
    }

    void TearDown() override { m_sync.reset(); }

    TargetSyncService &start(double window_sec, const QStringList &targets)
    {
        m_sync = std::make_unique<TargetSyncService>(nullptr, 300, window_sec);
        m_posts.attach(*m_sync);
        m_sync->sync_watched_paths(targets);
        EXPECT_FALSE(m_sync->watched_directories().isEmpty()) << "no folder is watched";
        return *m_sync;
    }

    QString path(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }

    QString file(const QString &relative, const QByteArray &bytes = "content")
    {
        const QString target = path(relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile out(target);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        return target;
    }

    // A whole file appearing at once, as a move from a folder nobody
    // watches: its size is final when the creation is reported.
    QString place(const QString &relative, const QByteArray &bytes)
    {
        const QString staged = file(QStringLiteral("staging/") + QFileInfo(relative).fileName(), bytes);
        const QString target = path(relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        EXPECT_EQ(std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()), 0);
        return target;
    }

    std::vector<RawEvent> raw() const { return m_posts.raw(); }
    std::vector<Expiry> expired() const { return m_posts.expired(); }

    // The posts made before a new file in `folder` was reported: the
    // observer delivers in order, so everything earlier has arrived. The
    // sentinel's own candidate is left out.
    std::vector<RawEvent> raw_until_sentinel(const QString &folder)
    {
        const QString sentinel = file(folder + QStringLiteral("/sentinel-%1.txt").arg(++m_sentinels));
        const RawEvent mark = candidate(sentinel);
        EXPECT_TRUE(test::run_events_until(
            [&] {
                const std::vector<RawEvent> seen = raw();
                return std::find(seen.begin(), seen.end(), mark) != seen.end();
            },
            20000))
            << "the sentinel was never reported";
        std::vector<RawEvent> before;
        for (const RawEvent &event : raw()) {
            if (event == mark)
                break;
            before.push_back(event);
        }
        return before;
    }

    bool wait_for_expiries(std::size_t count) const { return m_posts.wait_for_expiries(count); }

private:
    QString m_root;
    int m_sentinels = 0;
    // Before the service: it outlives the connections it records.
    test::PostRecorder m_posts;
    std::unique_ptr<TargetSyncService> m_sync;
};

TEST_F(LiveSync, ARenameWithinAFolderIsOneUnpairedMove)
{
    const QString a = file(QStringLiteral("one/a.txt"));
    TargetSyncService &sync = start(60, {a});
    ASSERT_TRUE(QFile::rename(a, path(QStringLiteral("one/b.txt"))));

    EXPECT_EQ(raw_until_sentinel(QStringLiteral("one")),
              std::vector<RawEvent>{moved(a, path(QStringLiteral("one/b.txt")), false)});
    EXPECT_TRUE(sync._targets_norm().contains(core::_norm_fs_path(path(QStringLiteral("one/b.txt")))));
}

TEST_F(LiveSync, AMoveBetweenTwoWatchedFoldersIsOneUnpairedMove)
{
    const QString a = file(QStringLiteral("one/a.txt"));
    const QString x = file(QStringLiteral("two/x.txt"));
    start(60, {a, x});
    ASSERT_TRUE(QFile::rename(a, path(QStringLiteral("two/a.txt"))));

    EXPECT_EQ(raw_until_sentinel(QStringLiteral("two")),
              std::vector<RawEvent>{moved(a, path(QStringLiteral("two/a.txt")), false)});
}

// A program that copies a document elsewhere and deletes the original.
TEST_F(LiveSync, ADeletionAndACreationElsewherePairIntoOneMove)
{
    const QString a = file(QStringLiteral("one/Report.pdf"), "twelve bytes");
    const QString x = file(QStringLiteral("two/x.txt"));
    start(60, {a, x});
    ASSERT_TRUE(QFile::remove(a));
    const QString created = place(QStringLiteral("two/report.PDF"), "twelve bytes");

    EXPECT_EQ(raw_until_sentinel(QStringLiteral("two")), std::vector<RawEvent>{moved(a, created, true)});
    EXPECT_TRUE(expired().empty());
}

TEST_F(LiveSync, ADeletionAndRecreationWithinTheWindowPostsNothing)
{
    const QString a = file(QStringLiteral("one/a.txt"));
    TargetSyncService &sync = start(60, {a});
    ASSERT_TRUE(QFile::remove(a));
    file(QStringLiteral("one/a.txt"), "new content");

    EXPECT_TRUE(raw_until_sentinel(QStringLiteral("one")).empty());
    EXPECT_TRUE(sync._pending_delete_keys().isEmpty());
}

TEST_F(LiveSync, ADeletionBeyondTheWindowExpiresAndTheReturnIsRestored)
{
    const QString a = file(QStringLiteral("one/a.txt"));
    TargetSyncService &sync = start(0.1, {a});
    ASSERT_TRUE(QFile::remove(a));
    ASSERT_TRUE(wait_for_expiries(1));
    EXPECT_EQ(expired(), (std::vector<Expiry>{{a, false}}));
    EXPECT_TRUE(sync._missing_targets_norm().contains(core::_norm_fs_path(a)));

    file(QStringLiteral("one/a.txt"));
    EXPECT_EQ(raw_until_sentinel(QStringLiteral("one")),
              (std::vector<RawEvent>{RawEvent{QStringLiteral("restored"), a, a, QVariantMap{}}}));
}

// Editors save by writing a temporary file and renaming it over the
// document, some after deleting the document first. Either way the
// document never goes missing and nothing is reported.
TEST_F(LiveSync, WriteThenRenameOverTheDocumentReportsNothing)
{
    const QString doc = file(QStringLiteral("one/doc.txt"));
    TargetSyncService &sync = start(1.0, {doc});

    const QString temp = file(QStringLiteral("one/doc.txt.tmp"), "saved once");
    ASSERT_EQ(std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(doc).constData()), 0);
    const QString temp2 = file(QStringLiteral("one/doc.txt.tmp"), "saved twice");
    ASSERT_TRUE(QFile::remove(doc));
    ASSERT_EQ(std::rename(QFile::encodeName(temp2).constData(), QFile::encodeName(doc).constData()), 0);

    EXPECT_TRUE(raw_until_sentinel(QStringLiteral("one")).empty());
    EXPECT_TRUE(sync._pending_delete_keys().isEmpty());

    // Had the deletion stayed pending, it would have expired before a later
    // deletion of another tracked file.
    const QString other = file(QStringLiteral("one/other.txt"));
    sync.sync_watched_paths(QStringList{doc, other});
    ASSERT_TRUE(QFile::remove(other));
    ASSERT_TRUE(wait_for_expiries(1));
    EXPECT_EQ(expired(), (std::vector<Expiry>{{other, false}}));
}

TEST_F(LiveSync, OfficeOwnerFilesBesideATrackedFileAreIgnored)
{
    const QString doc = file(QStringLiteral("one/Report.docx"));
    start(60, {doc});
    const QString owner = file(QStringLiteral("one/~$Report.docx"));
    ASSERT_TRUE(QFile::remove(owner));
    EXPECT_TRUE(raw_until_sentinel(QStringLiteral("one")).empty());
}

// Removing a folder that holds tracked files: its files' deletions are
// withdrawn by the folder's own, which expires as a folder's.
TEST_F(LiveSync, DeletingAFolderAboveTrackedFilesExpiresAsTheFolder)
{
    const QString a = file(QStringLiteral("one/docs/a.txt"));
    const QString b = file(QStringLiteral("one/docs/b.txt"));
    const QString beside = file(QStringLiteral("one/beside.txt"));
    start(1.0, {a, b, beside});
    ASSERT_TRUE(QDir(path(QStringLiteral("one/docs"))).removeRecursively());
    ASSERT_TRUE(wait_for_expiries(1));
    EXPECT_EQ(expired().front(), (Expiry{path(QStringLiteral("one/docs")), true}));

    // Any further expiry of the folder's files would come before this one.
    ASSERT_TRUE(QFile::remove(beside));
    ASSERT_TRUE(test::run_events_until(
        [&] {
            const std::vector<Expiry> seen = expired();
            return std::find(seen.begin(), seen.end(), Expiry{beside, false}) != seen.end();
        },
        20000));
    EXPECT_EQ(expired(), (std::vector<Expiry>{{path(QStringLiteral("one/docs")), true}, {beside, false}}));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
