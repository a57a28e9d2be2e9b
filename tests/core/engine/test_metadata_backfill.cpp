/*
 * Runs the back-fill service with batch callbacks supplied by the tests and checks how it ends and
 * how it copes with errors. Batches go in through submit() with a database in a temporary folder,
 * run on another thread, and leave their traces in local variables and in the fixture's captured
 * log.
 */
#include "core/engine/metadata_backfill.h"

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/logs/category_log.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::BackfillJob;
using kestrune::core::DatabaseManager;
using kestrune::core::MetadataBackfillService;

namespace {

class MetadataBackfill : public ::testing::Test
{
protected:
    QList<BackfillJob> batch(qint64 item_id) const { return {BackfillJob{item_id, QStringLiteral("/x"), {}, {}}}; }

    std::shared_ptr<DatabaseManager> m_db =
        std::make_shared<DatabaseManager>(kestrune::test::makeTempDir(QStringLiteral("backfill")) + "/k.db");
    kestrune::test::CategoryLog m_log{"kestrune.core.metadata_backfill"};
};

TEST_F(MetadataBackfill, ABatchThatOutlastsTheShutdownTimeOutIsStillJoined)
{
    // Both variables are declared outside the block because the batch refers to them until the
    // service's destructor has returned.
    QSemaphore began;
    std::atomic<bool> ended{false};
    {
        MetadataBackfillService service(
            [&](const QList<BackfillJob> &, const std::shared_ptr<DatabaseManager> &, const std::function<bool()> &) {
                // Without this signal the block could end before the batch had started, and no
                // running batch would be there to join.
                began.release();
                QThread::msleep(200); // one capture does not stop halfway
                // Set after 200 ms against a time-out of 1 ms: a destructor that gave up at the
                // time-out would leave this false at the check below.
                ended = true;
            },
            /*shutdown_timeout_ms=*/1);
        ASSERT_TRUE(service.submit(batch(1), m_db));
        ASSERT_TRUE(began.tryAcquire(1, 10000));
    } // must not return while the batch still runs on a pool thread
    EXPECT_TRUE(ended);
    ASSERT_EQ(m_log.captured().size(), 1);
    EXPECT_TRUE(m_log.captured().at(0).contains(QStringLiteral("waiting for it")));
}

TEST_F(MetadataBackfill, AFailingBatchIsLoggedAndLaterBatchesStillRun)
{
    QList<qint64> done;
    // Guards `done`, which is written off the test's thread. Both are declared before the service,
    // so they outlive it.
    QMutex mutex;
    MetadataBackfillService service(
        [&](const QList<BackfillJob> &jobs, const std::shared_ptr<DatabaseManager> &, const std::function<bool()> &) {
            ASSERT_EQ(jobs.size(), 1);
            if (jobs.at(0).item_id == 1)
                throw std::runtime_error("database is locked");
            const QMutexLocker lock(&mutex);
            done << jobs.at(0).item_id;
        });
    ASSERT_TRUE(service.submit(batch(1), m_db));
    // Makes sure that the first batch has already thrown when the second is submitted. The later
    // wait likewise lets `done` be read without the lock.
    ASSERT_TRUE(service.wait_for_idle(10000));
    ASSERT_TRUE(service.submit(batch(2), m_db));
    ASSERT_TRUE(service.wait_for_idle(10000));

    EXPECT_EQ(done, QList<qint64>{2});
    EXPECT_EQ(m_log.captured(), QStringList{QStringLiteral("Unhandled error in metadata back-fill : database is locked")});
    // Once shut down, batches are refused instead of queued.
    EXPECT_TRUE(service.shutdown());
    EXPECT_FALSE(service.submit(batch(3), m_db));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
