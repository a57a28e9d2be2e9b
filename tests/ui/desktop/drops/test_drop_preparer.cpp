// The drop worker's queue: drops are read one after the other, each carried
// out on the GUI thread, and a drop that goes on in a second step (its
// write) keeps the head of the queue until that step is carried out too, so
// the next drop reads what it wrote. An owner that goes has the drops it
// names read to their end, within a time, and no apply runs any more.

#include "support/event_wait.h"
#include "ui/desktop/drops/drop_preparer.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QSignalSpy>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <memory>
#include <mutex>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::desktop::DropPreparer;

// What the steps of the drops did, in order, from whichever thread.
class StepLog
{
public:
    void add(const QString &step)
    {
        const std::lock_guard lock(m_mutex);
        m_steps << step;
    }
    QStringList steps() const
    {
        const std::lock_guard lock(m_mutex);
        return m_steps;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_steps;
};

TEST(DropPreparerSteps, AFollowUpKeepsTheDropAtTheHeadUntilItsSecondStepIsCarriedOut)
{
    DropPreparer preparer;
    QSignalSpy carried(&preparer, &DropPreparer::carried_out);
    auto log = std::make_shared<StepLog>();
    QThread *const gui = QThread::currentThread();
    bool waiting_in_second_step = true;
    qsizetype pending_in_second_step = 0;
    quint64 first = 0;

    first = preparer.submit<int>(
        [log](const auto &) {
            log->add(QStringLiteral("read 1"));
            return 1;
        },
        [&, log](const int &) {
            log->add(QStringLiteral("apply 1"));
            preparer.follow_up<int>(
                [log, gui](const auto &) {
                    log->add(QThread::currentThread() == gui ? QStringLiteral("write 1 on the GUI thread")
                                                             : QStringLiteral("write 1"));
                    return 2;
                },
                [&, log](const int &written) {
                    log->add(QStringLiteral("shown 1 of %1").arg(written));
                    waiting_in_second_step = preparer.is_waiting(first);
                    pending_in_second_step = preparer.pending();
                });
        });
    const quint64 second = preparer.submit<int>(
        [log](const auto &) {
            log->add(QStringLiteral("read 2"));
            return 3;
        },
        [log](const int &) { log->add(QStringLiteral("apply 2")); });

    ASSERT_TRUE(test::run_events_until([&] { return preparer.pending() == 0; }));
    EXPECT_EQ(log->steps(), (QStringList{"read 1", "apply 1", "write 1", "shown 1 of 2", "read 2", "apply 2"}));
    EXPECT_FALSE(waiting_in_second_step) << "a drop past its first apply is no longer waiting";
    EXPECT_EQ(pending_in_second_step, 2) << "both drops stay pending until the first is done";
    ASSERT_EQ(carried.size(), 2) << "one notice per drop, not per step";
    EXPECT_EQ(carried[0][0].toULongLong(), first);
    EXPECT_EQ(carried[1][0].toULongLong(), second);
}

TEST(DropPreparerSteps, AFollowUpAskedOutsideAnApplyIsIgnored)
{
    DropPreparer preparer;
    bool ran = false;
    preparer.follow_up<int>([&](const auto &) { return 1; }, [&](const int &) { ran = true; });
    EXPECT_EQ(preparer.pending(), 0);

    QSignalSpy carried(&preparer, &DropPreparer::carried_out);
    preparer.submit<int>([](const auto &) { return 1; }, [](const int &) {});
    ASSERT_TRUE(carried.wait(5000));
    EXPECT_EQ(preparer.pending(), 0);
    EXPECT_FALSE(ran);
}

// ---- finishing as the owner goes -------------------------------------------

TEST(DropPreparerFinish, TheDropsNamedAreReadToTheirEndAndNoneIsApplied)
{
    auto log = std::make_shared<StepLog>();
    int applied = 0;
    DropPreparer preparer;
    QList<quint64> named;
    for (int drop = 1; drop <= 3; ++drop) {
        const quint64 id = preparer.submit<int>(
            [log, drop](const auto &stop) {
                log->add(QStringLiteral("read %1%2").arg(drop).arg(stop() ? " stopped" : ""));
                return drop;
            },
            [&applied](const int &) { ++applied; });
        if (drop != 2)
            named << id;
    }

    preparer.finish_reads(named, std::chrono::seconds(60));

    EXPECT_EQ(log->steps().join(u',').toStdString(), "read 1,read 3") << "in order; the drop not named is left unread";
    EXPECT_EQ(preparer.pending(), 0);
    // A result that reached the event loop before the end finds nothing to
    // carry out.
    ASSERT_TRUE(test::run_posted_events());
    EXPECT_EQ(applied, 0);
}

TEST(DropPreparerFinish, PastItsTimeTheReadUnderWayIsStoppedAndThoseBehindAreLeftUnread)
{
    auto log = std::make_shared<StepLog>();
    auto started = std::make_shared<QSemaphore>();
    DropPreparer preparer;
    QList<quint64> named;
    // A read that would go on until it is told to stop, asleep between looks.
    named << preparer.submit<int>(
        [log, started](const auto &stop) {
            log->add(QStringLiteral("read 1"));
            started->release();
            while (!stop())
                QThread::msleep(1);
            log->add(QStringLiteral("read 1 stopped"));
            return 1;
        },
        [](const int &) {});
    named << preparer.submit<int>(
        [log](const auto &) {
            log->add(QStringLiteral("read 2"));
            return 2;
        },
        [](const int &) {});
    ASSERT_TRUE(started->tryAcquire(1, 5000)) << "the first read is under way";

    preparer.finish_reads(named, std::chrono::milliseconds(0));

    EXPECT_EQ(log->steps().join(u',').toStdString(), "read 1,read 1 stopped");
}

} // namespace
} // namespace kestrune
