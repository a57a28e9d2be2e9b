// The channel's answers while the running instance is busy. A launch must
// be told "handed over" exactly when its item was stored: a launch whose
// answer time ran out withdraws its request, and an instance that reaches
// it only then drops it; an answer is written as soon as the item is
// stored, not left in a buffer behind the work the store queued; and a
// whole request that waited past the idle time while the GUI thread was
// busy is still read and handled.

#include "app/single_instance.h"

#include "app/channel_test_helpers.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QThread>
#include <QTimer>

#include <memory>
#include <vector>

#include <unistd.h>

using namespace kestrune;

namespace {

// The work each stored item queues on the GUI thread, longer than the
// launches below wait for their answer.
constexpr int kBusyAfterEachMs = 1500;

// Each store keeps the GUI thread this long, as a canvas rebuild after
// every send did; the later launches of a burst give up meanwhile.
constexpr int kSlowStoreMs = 300;
constexpr int kSenders = 12;

TEST(ChannelBurst, ALaunchIsToldHandedOverExactlyWhenItsItemIsStored)
{
    const QString name = QStringLiteral("Kestrune_Test_Burst");
    app::SingleInstanceServer server(name);
    QString error;
    ASSERT_TRUE(server.listen(&error)) << error.toStdString();
    QSet<QString> stored;
    QObject::connect(&server, &app::SingleInstanceServer::add_item_requested, &server,
                     [&](int, const QString &path, app::ChannelReply *) {
                         QThread::msleep(kSlowStoreMs);
                         stored.insert(path);
                     });
    app::ChannelTimings timings;
    timings.answer_ms = 1000;
    timings.retry_window_ms = 2000;
    std::vector<app::ChannelAnswer> answers(kSenders);
    std::vector<std::unique_ptr<QThread>> senders;
    for (int i = 0; i < kSenders; ++i) {
        senders.emplace_back(QThread::create([&answers, i, name, timings] {
            answers[size_t(i)] = app::request_running_instance(
                QStringLiteral("ADD_ITEM|1|/burst/%1\n").arg(i).toUtf8(), timings, name);
        }));
        senders.back()->start();
    }
    ASSERT_TRUE(test::pump_until(
        [&] {
            for (const auto &sender : senders)
                if (!sender->isFinished())
                    return false;
            return true;
        },
        60000));
    // Withdrawn requests the instance had not reached yet are read now.
    test::pump_for(2 * kSlowStoreMs);

    int handed_over = 0;
    for (int i = 0; i < kSenders; ++i) {
        SCOPED_TRACE(i);
        const app::ChannelAnswer &answer = answers[size_t(i)];
        const bool ok = answer.status == app::ChannelAnswer::Status::Answered && answer.ok;
        EXPECT_EQ(ok, stored.contains(QStringLiteral("/burst/%1").arg(i))) << answer.reason.toStdString();
        handed_over += ok ? 1 : 0;
    }
    EXPECT_GE(handed_over, 1);
    EXPECT_LT(handed_over, kSenders) << "no launch gave up: the burst did not test the withdrawal";
    for (const auto &sender : senders)
        sender->wait();
}

TEST(ChannelBurst, TheAnswerGoesOutBeforeTheWorkTheStoreQueued)
{
    const QString name = QStringLiteral("Kestrune_Test_Busy_After");
    app::SingleInstanceServer server(name);
    QString error;
    ASSERT_TRUE(server.listen(&error)) << error.toStdString();
    QStringList stored;
    int worked = 0;
    QObject::connect(&server, &app::SingleInstanceServer::add_item_requested, &server,
                     [&](int, const QString &path, app::ChannelReply *) {
                         stored << path;
                         QTimer::singleShot(0, &server, [&worked] {
                             QThread::msleep(kBusyAfterEachMs);
                             ++worked;
                         });
                     });
    app::ChannelTimings timings;
    timings.answer_ms = 700;
    timings.retry_window_ms = 3000;

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QString path = QStringLiteral("/busy/%1").arg(i);
        const app::ChannelAnswer answer = test::request_off_thread("ADD_ITEM|1|" + path.toUtf8() + "\n", name, timings);
        EXPECT_EQ(answer.status, app::ChannelAnswer::Status::Answered) << answer.reason.toStdString();
        EXPECT_TRUE(answer.ok) << answer.reason.toStdString();
        EXPECT_TRUE(stored.contains(path));
        // The work the store queued is done before the next launch asks,
        // however soon the wait above saw this launch end.
        ASSERT_TRUE(test::pump_until([&] { return worked == i + 1; }, 10000));
    }
}

// A whole request that arrived while the GUI thread was busy past the idle
// time is read and handled, not closed unread by the idle time-out that
// became due at the same time.
TEST(ChannelBurst, ARequestWaitingPastTheIdleTimeIsStillHandled)
{
    const QString name = QStringLiteral("Kestrune_Test_Late_Read");
    app::ChannelLimits limits;
    limits.idle_timeout_ms = 200;
    app::SingleInstanceServer server(name, nullptr, limits);
    ASSERT_TRUE(server.listen());
    QStringList stored;
    QObject::connect(&server, &app::SingleInstanceServer::add_item_requested, &server,
                     [&](int, const QString &path, app::ChannelReply *) { stored << path; });

    const int fd = test::raw_connect(server.socket_path());
    ASSERT_GE(fd, 0);
    // Accepted, then the thread is busy while the request arrives.
    ASSERT_TRUE(test::pump_until([&] { return server.connection_count() == 1; }));
    const QByteArray line = "ADD_ITEM|1|/late/one\n";
    ASSERT_EQ(::write(fd, line.constData(), size_t(line.size())), line.size());
    QThread::msleep(3 * limits.idle_timeout_ms);
    ASSERT_TRUE(test::pump_until([&] { return !stored.isEmpty() || server.connection_count() == 0; }));

    EXPECT_EQ(stored, QStringList{QStringLiteral("/late/one")});
    char answer[16] = {};
    EXPECT_EQ(::read(fd, answer, sizeof(answer) - 1), 3);
    EXPECT_STREQ(answer, "OK\n");
    ::close(fd);
}

} // namespace
