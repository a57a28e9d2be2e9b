// The answers of one channel connection on a pair of connected sockets:
// more than the system takes at once, a peer that goes away, and an owner
// that closes its descriptor while answers still wait.

#include "app/channel_answer_writer.h"

#include "app/channel_test_helpers.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <utility>

using namespace kestrune;
using test::pump_until;

namespace {

class AnswerWriter : public testing::Test
{
protected:
    void SetUp() override { open_pair(); }
    void TearDown() override { close_pair(); }

    void open_pair()
    {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_fds.data()), 0);
        m_writer = std::make_unique<app::ChannelAnswerWriter>(m_fds[0], nullptr);
    }

    void close_pair()
    {
        m_writer.reset();
        for (int &fd : m_fds)
            if (fd >= 0)
                ::close(std::exchange(fd, -1));
    }

    // Answers of `count` × `size` bytes, each its own, far more than the
    // system holds for a peer that does not read.
    QByteArray write_many(int count = 24, int size = 32 * 1024)
    {
        QByteArray all;
        for (int i = 0; i < count; ++i) {
            const QByteArray answer = "ERR|" + QByteArray::number(i) + QByteArray(size, 'a' + char(i % 26)) + "\n";
            m_writer->write(answer);
            all += answer;
        }
        return all;
    }

    // What the peer reads while this thread serves, until `bytes` came or
    // the peer's end reports nothing more.
    QByteArray read_at_peer(qsizetype bytes)
    {
        QByteArray got;
        pump_until([&] {
            char buffer[16384];
            ssize_t n = 0;
            while ((n = ::recv(m_fds[1], buffer, sizeof(buffer), MSG_DONTWAIT)) > 0)
                got.append(buffer, n);
            return got.size() >= bytes || n == 0;
        });
        return got;
    }

    std::array<int, 2> m_fds{-1, -1};
    std::unique_ptr<app::ChannelAnswerWriter> m_writer;
};

TEST_F(AnswerWriter, AnswersTheSystemCannotTakeAtOnceFollowInOrder)
{
    // A second time once all of the first have gone out.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QByteArray all = write_many();
        ASSERT_GT(m_writer->waiting(), 0) << "the system took everything: nothing had to wait";
        m_writer->write("OK\n");
        EXPECT_EQ(read_at_peer(all.size() + 3), all + "OK\n");
        EXPECT_EQ(m_writer->waiting(), 0);
    }
}

TEST_F(AnswerWriter, WaitingAnswersStillGoOutAfterTheOwnerClosedItsDescriptor)
{
    const QByteArray all = write_many();
    ASSERT_GT(m_writer->waiting(), 0);
    ::close(std::exchange(m_fds[0], -1));
    EXPECT_EQ(read_at_peer(all.size()), all);
}

TEST_F(AnswerWriter, APeerThatWentAwayEndsTheAnswersQuietly)
{
    struct Row
    {
        const char *name;
        bool answers_wait;
    };
    for (const Row &row : {Row{"nothing waits", false}, Row{"answers wait", true}}) {
        SCOPED_TRACE(row.name);
        close_pair();
        open_pair();
        if (row.answers_wait) {
            write_many();
            ASSERT_GT(m_writer->waiting(), 0);
        }
        ::close(std::exchange(m_fds[1], -1));
        // No SIGPIPE ends the test program, and what waits is let go.
        m_writer->write("OK\n");
        EXPECT_TRUE(pump_until([&] { return m_writer->waiting() == 0; }));
    }
}

} // namespace
