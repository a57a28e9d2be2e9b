// The drop worker's queue: drops are read one after the other, each carried
// out on the GUI thread, and a drop that goes on in a second step (its
// write) keeps the head of the queue until that step is carried out too, so
// the next drop reads what it wrote.

#include "support/event_wait.h"
#include "ui/desktop/drops/drop_preparer.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>
#include <QThread>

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

} // namespace
} // namespace kestrune
