// Stopping a request from another thread: whatever the transfer waits for
// (a connection the peer never completes, a TLS handshake it never answers,
// an answer that never comes, the rest of a body) it ends once the stop is
// raised, and says it was stopped. Every request here would otherwise run
// for half a minute; the waits below are only guards against a hang.

#include "core/net/http_client.h"
#include "support/net/http_test_server.h"

#include <gtest/gtest.h>

#include <QFile>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::HttpRequest;
using core::HttpResponse;
using test::HttpTestServer;

namespace {

constexpr std::chrono::seconds kNetworkLimit{30};
constexpr std::chrono::seconds kGuard{20};

HttpRequest long_request(const QString &url)
{
    HttpRequest request;
    request.url = url;
    request.max_body_bytes = qint64(1) << 40;
    request.connect_timeout = kNetworkLimit;
    request.total_timeout = kNetworkLimit;
    return request;
}

// Polls `done` until it holds or the guard runs out.
bool eventually(const std::function<bool()> &done, std::chrono::seconds guard = kGuard)
{
    const auto deadline = std::chrono::steady_clock::now() + guard;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// One request on a thread of its own, stopped from the test's thread.
class RequestOnAThread
{
public:
    explicit RequestOnAThread(HttpRequest request)
        : m_request(std::move(request))
    {
        m_request.stop = &m_stop;
        m_thread = std::thread([this] {
            HttpResponse response = core::http_get(m_request);
            const std::lock_guard lock(m_mutex);
            m_response = std::move(response);
            m_ended.notify_all();
        });
    }
    ~RequestOnAThread()
    {
        m_stop = true;
        m_thread.join();
    }

    void stop() { m_stop = true; }

    // The response once the request has ended; none while it still runs.
    std::optional<HttpResponse> ended()
    {
        std::unique_lock lock(m_mutex);
        m_ended.wait_for(lock, kGuard, [this] { return m_response.has_value(); });
        return m_response;
    }

private:
    HttpRequest m_request;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::optional<HttpResponse> m_response;
    std::thread m_thread;
};

void expect_stopped(const std::optional<HttpResponse> &response)
{
    ASSERT_TRUE(response.has_value()) << "the request did not end after its stop";
    EXPECT_FALSE(response->ok);
    EXPECT_TRUE(response->stopped) << response->error.toStdString();
    EXPECT_EQ(response->error, QStringLiteral("stopped"));
}

int loopback_listener(int backlog, quint16 *port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(fd, backlog) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return -1;
    *port = ntohs(address.sin_port);
    return fd;
}

// A loopback port whose connections never complete: the one place in its
// queue is taken and never accepted, so the kernel drops every later SYN
// and a client stays in its connect.
class UnansweredPort
{
public:
    UnansweredPort()
    {
        m_listener = loopback_listener(0, &m_port);
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(m_port);
        m_filled = ::connect(m_filler, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~UnansweredPort()
    {
        ::close(m_filler);
        ::close(m_listener);
    }
    bool ready() const { return m_listener >= 0 && m_filled; }
    quint16 port() const { return m_port; }

    // Whether a connection to the port waits for its SYN to be answered.
    bool attempt_pending() const
    {
        QFile table(QStringLiteral("/proc/net/tcp"));
        if (!table.open(QIODevice::ReadOnly))
            return false;
        const QByteArray remote = ":" + QByteArray::number(m_port, 16).toUpper().rightJustified(4, '0');
        for (const QByteArray &line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // sl local remote state ...; state 02 is SYN_SENT.
            if (fields.size() > 3 && fields[2].endsWith(remote) && fields[3] == "02")
                return true;
        }
        return false;
    }

private:
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
    bool m_filled = false;
};

// A loopback peer that takes a connection and the client's first bytes
// (its TLS hello) and never answers.
class SilentPeer
{
public:
    SilentPeer() { m_listener = loopback_listener(4, &m_port); }
    ~SilentPeer()
    {
        if (m_client >= 0)
            ::close(m_client);
        ::close(m_listener);
    }
    bool ready() const { return m_listener >= 0; }
    quint16 port() const { return m_port; }

    // Accepts the connection and waits for the client's hello.
    bool hello_received()
    {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, int(std::chrono::milliseconds(kGuard).count())) != 1)
            return false;
        m_client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        pollfd hello{m_client, POLLIN, 0};
        char byte = 0;
        return m_client >= 0 && ::poll(&hello, 1, int(std::chrono::milliseconds(kGuard).count())) == 1
               && ::recv(m_client, &byte, 1, MSG_PEEK) == 1;
    }

private:
    int m_listener = -1;
    int m_client = -1;
    quint16 m_port = 0;
};

} // namespace

TEST(HttpStop, EndsAConnectionThePeerNeverCompletes)
{
    UnansweredPort port;
    ASSERT_TRUE(port.ready());
    RequestOnAThread request(long_request(QStringLiteral("http://127.0.0.1:%1/x").arg(port.port())));
    ASSERT_TRUE(eventually([&] { return port.attempt_pending(); }));

    request.stop();

    expect_stopped(request.ended());
}

TEST(HttpStop, EndsATlsHandshakeThePeerNeverAnswers)
{
    SilentPeer peer;
    ASSERT_TRUE(peer.ready());
    RequestOnAThread request(long_request(QStringLiteral("https://127.0.0.1:%1/x").arg(peer.port())));
    ASSERT_TRUE(peer.hello_received());

    request.stop();

    expect_stopped(request.ended());
}

TEST(HttpStop, EndsTheWaitForAnAnswerThatNeverComes)
{
    HttpTestServer server;
    server.stall("/silent");
    RequestOnAThread request(long_request(server.base_url() + QStringLiteral("/silent")));
    ASSERT_TRUE(eventually([&] { return server.request_count("/silent") == 1; }));

    request.stop();

    expect_stopped(request.ended());
}

// A body that stops coming, streamed to a receiver as a download is, and
// one that keeps coming fast: the stop ends both, and no more is handed on.
TEST(HttpStop, EndsABodyThatStallsAndOneThatKeepsComing)
{
    for (const bool stalls : {true, false}) {
        SCOPED_TRACE(stalls ? "stalls" : "keeps coming");
        HttpTestServer server;
        test::HttpReply reply;
        if (stalls) {
            reply.body = QByteArray(4 * 1024 * 1024, 'b');
            reply.stall_after_bytes = 1024 * 1024;
        } else {
            reply.body = QByteArray(64 * 1024, 'b');
            reply.repeat_body_to = 64LL * 1024 * 1024 * 1024;
        }
        const qint64 whole = stalls ? reply.body.size() : reply.repeat_body_to;
        server.route("/body", reply);
        std::atomic<qint64> received{0};
        auto receiver = std::make_shared<core::HttpBodyReceiver>();
        receiver->chunk = [&received](const char *, qint64 size) {
            received += size;
            return true;
        };
        HttpRequest asked = long_request(server.base_url() + QStringLiteral("/body"));
        asked.receiver = receiver;
        asked.stall_timeout = kNetworkLimit;
        RequestOnAThread request(asked);
        ASSERT_TRUE(eventually([&] { return received >= 1024 * 1024; }));

        request.stop();

        expect_stopped(request.ended());
        EXPECT_LT(received, whole);
    }
}

TEST(HttpStop, AStopRaisedBeforehandSendsNothing)
{
    HttpTestServer server;
    server.route("/x", 200, "answer");
    std::atomic<bool> stop{true};
    HttpRequest request = long_request(server.base_url() + QStringLiteral("/x"));
    request.stop = &stop;

    const HttpResponse response = core::http_get(request);

    expect_stopped(response);
    EXPECT_EQ(server.total_requests(), 0);
}

TEST(HttpStop, ARequestWhoseStopStaysDownRunsAsBefore)
{
    HttpTestServer server;
    server.route("/x", 200, "answer");
    std::atomic<bool> stop{false};
    HttpRequest request = long_request(server.base_url() + QStringLiteral("/x"));
    request.stop = &stop;

    const HttpResponse response = core::http_get(request);

    ASSERT_TRUE(response.ok) << response.error.toStdString();
    EXPECT_FALSE(response.stopped);
    EXPECT_EQ(response.body, "answer");
}

} // namespace KESTRUNE_TEST_FILE
