#include "core/net/http_client.h"
#include "support/net/http_test_server.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHostAddress>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::HttpRequest;
using core::http_get;
using test::HttpTestServer;

namespace {

HttpRequest request_for(const HttpTestServer &server, const QByteArray &target, qint64 cap = 1024)
{
    HttpRequest request;
    request.url = server.base_url() + QString::fromUtf8(target);
    request.max_body_bytes = cap;
    request.connect_timeout = std::chrono::milliseconds(2000);
    request.total_timeout = std::chrono::milliseconds(5000);
    return request;
}

// Whether libcurl is mapped into this process now.
bool libcurl_mapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libcurl");
}

} // namespace

TEST(HttpClient, SendsTheCallersHeadersInOrderAndReturnsTheBody)
{
    HttpTestServer server;
    server.route("/hello", 200, "hi there", "text/plain");
    HttpRequest request = request_for(server, "/hello");
    request.headers = {{"User-Agent", "Kestrune-Client/1.6"}, {"X-Kestrune-Client", "1"}};

    const auto response = http_get(request);

    ASSERT_TRUE(response.ok) << response.error.toStdString();
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "hi there");
    EXPECT_EQ(response.final_url, server.base_url() + "/hello");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].headers.value("user-agent"), "Kestrune-Client/1.6");
    EXPECT_EQ(requests[0].headers.value("x-kestrune-client"), "1");
    const auto names = requests[0].header_names;
    EXPECT_LT(names.indexOf("User-Agent"), names.indexOf("X-Kestrune-Client"));
}

TEST(HttpClient, BodySizeAgainstTheCap)
{
    struct Row {
        const char *name;
        qint64 body_size;
        bool accepted;
    };
    const Row rows[] = {
        {"empty body", 0, true},
        {"one below the cap", 4095, true},
        {"exactly the cap", 4096, true},
        {"one byte over", 4097, false},
        {"far over", 3 * 1024 * 1024, false},
    };
    HttpTestServer server;
    for (const Row &row : rows) {
        server.route("/body", 200, QByteArray(row.body_size, 'a'));
        const auto response = http_get(request_for(server, "/body", 4096));
        EXPECT_EQ(response.ok, row.accepted) << row.name;
        EXPECT_EQ(response.body_too_large, !row.accepted) << row.name;
        EXPECT_EQ(response.body.size(), row.accepted ? row.body_size : 0) << row.name;
    }
}

TEST(HttpClient, ErrorStatusesFail)
{
    struct Row {
        int status;
        bool ok;
    };
    const Row rows[] = {{200, true}, {204, true}, {400, false}, {404, false}, {500, false}, {503, false}};
    HttpTestServer server;
    for (const Row &row : rows) {
        server.route("/s", row.status, "page");
        const auto response = http_get(request_for(server, "/s"));
        EXPECT_EQ(response.ok, row.ok) << row.status;
        EXPECT_EQ(response.status, row.status);
        if (!row.ok) {
            EXPECT_FALSE(response.error.isEmpty());
        }
    }
}

TEST(HttpClient, UnknownRouteIsAFailureWithItsStatus)
{
    HttpTestServer server;
    const auto response = http_get(request_for(server, "/missing"));
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.status, 404);
}

TEST(HttpClient, FollowsRedirectsHopByHop)
{
    HttpTestServer server;
    server.redirect("/a", server.base_url() + "/b", 301);
    server.redirect("/b", "/c", 307); // relative location
    server.route("/c", 200, "landed");

    const auto response = http_get(request_for(server, "/a"));

    ASSERT_TRUE(response.ok) << response.error.toStdString();
    EXPECT_EQ(response.body, "landed");
    EXPECT_EQ(response.final_url, server.base_url() + "/c");
    EXPECT_EQ(server.request_count("/a"), 1);
    EXPECT_EQ(server.request_count("/b"), 1);
    EXPECT_EQ(server.request_count("/c"), 1);
}

TEST(HttpClient, RedirectLoopStopsAfterTheHopLimit)
{
    HttpTestServer server;
    server.redirect("/loop", "/loop");
    HttpRequest request = request_for(server, "/loop");
    request.max_redirects = 3;

    const auto response = http_get(request);

    EXPECT_FALSE(response.ok);
    EXPECT_EQ(server.request_count("/loop"), 4);
}

TEST(HttpClient, RedirectWithoutLocationFails)
{
    HttpTestServer server;
    test::HttpReply reply;
    reply.status = 302;
    server.route("/nowhere", reply);
    EXPECT_FALSE(http_get(request_for(server, "/nowhere")).ok);
}

TEST(HttpClient, RedirectToAnotherSchemeIsNotFollowed)
{
    HttpTestServer server;
    server.redirect("/r", "file:///etc/passwd");
    const auto response = http_get(request_for(server, "/r"));
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(server.total_requests(), 1);
}

TEST(HttpClient, RedirectRule)
{
    struct Row {
        const char *from;
        const char *to;
        bool allowed;
    };
    const Row rows[] = {
        {"https://cdn.example/a", "https://other.example/b", true},
        {"https://cdn.example/a", "http://cdn.example/a", false},
        {"HTTPS://cdn.example/a", "HTTP://cdn.example/a", false},
        {"http://cdn.example/a", "https://cdn.example/a", true},
        {"http://cdn.example/a", "http://cdn.example/b", true},
        {"http://cdn.example/a", "ftp://cdn.example/b", false},
        {"https://cdn.example/a", "file:///etc/passwd", false},
        {"http://cdn.example/a", "http:///nohost", false},
        {"http://cdn.example/a", "", false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(core::redirect_allowed(QUrl(row.from), QUrl(row.to)), row.allowed) << row.from << " -> " << row.to;
}

// A reply that never comes is ended by the total time-out, which counts
// the hops before it too. Nothing else ends these requests: the connection
// is made at once and no stall limit is set; a guard ends the request
// through its stop after ten seconds, should the time-out not work.
TEST(HttpClient, StalledReplyEndsAtTheTotalTimeOut)
{
    HttpTestServer server;
    server.stall("/slow");
    server.redirect("/hop", "/slow", 302);
    for (const QByteArray target : {QByteArray("/slow"), QByteArray("/hop")}) {
        SCOPED_TRACE(target.toStdString());
        HttpRequest request = request_for(server, target);
        request.total_timeout = std::chrono::milliseconds(300);
        std::atomic<bool> stop{false};
        request.stop = &stop;
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::thread guard([&] {
            std::unique_lock lock(mutex);
            if (!ended.wait_for(lock, std::chrono::seconds(10), [&] { return done; }))
                stop = true;
        });
        const int stalled_before = server.request_count("/slow");
        const auto started = std::chrono::steady_clock::now();

        const auto response = http_get(request);

        const auto took = std::chrono::steady_clock::now() - started;
        {
            const std::lock_guard lock(mutex);
            done = true;
        }
        ended.notify_one();
        guard.join();
        EXPECT_FALSE(response.ok);
        EXPECT_FALSE(response.stopped) << "the total time-out did not end the request";
        EXPECT_TRUE(response.error.contains(QStringLiteral("timed out"), Qt::CaseInsensitive))
            << response.error.toStdString();
        EXPECT_EQ(response.status, 0);
        EXPECT_EQ(server.request_count("/slow"), stalled_before + 1);
        // Not before the time-out (a millisecond of rounding per hop aside).
        EXPECT_GE(took, request.total_timeout - std::chrono::milliseconds(2));
    }
}

TEST(HttpClient, RefusesAddressesThatAreNotWebAddresses)
{
    const char *rows[] = {"file:///etc/passwd", "ftp://127.0.0.1/x", "not an address", "", "http://"};
    for (const char *url : rows) {
        HttpRequest request;
        request.url = QString::fromUtf8(url);
        request.max_body_bytes = 10;
        EXPECT_FALSE(http_get(request).ok) << url;
    }
}

TEST(HttpClient, ClosedPortFails)
{
    QString url;
    {
        HttpTestServer server;
        url = server.base_url() + "/x";
    }
    HttpRequest request;
    request.url = url;
    request.max_body_bytes = 10;
    EXPECT_FALSE(http_get(request).ok);
}

TEST(HttpClient, EnvironmentProxyIsNotUsed)
{
    HttpTestServer server;
    server.route("/direct", 200, "direct");
    // A proxy that does not exist: using it would fail the request.
    setenv("http_proxy", "http://127.0.0.1:9", 1);
    setenv("HTTP_PROXY", "http://127.0.0.1:9", 1);
    const auto response = http_get(request_for(server, "/direct"));
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    ASSERT_TRUE(response.ok) << response.error.toStdString();
    EXPECT_EQ(response.body, "direct");
}

// libcurl and the libraries it pulls in stay only while a request runs: a
// request that ends while another runs leaves it to the other, the last
// one to end closes it, and the next request opens it again.
TEST(HttpClient, LibcurlIsOpenOnlyWhileARequestRuns)
{
    HttpTestServer outer_server;
    HttpTestServer inner_server;
    outer_server.route("/outer", 200, QByteArray(200000, 'o'));
    inner_server.route("/inner", 200, "inner");
    bool inner_ok = false;
    bool open_after_inner = false;
    HttpRequest outer = request_for(outer_server, "/outer", 200000);
    outer.receiver = std::make_shared<core::HttpBodyReceiver>();
    outer.receiver->start = [](const core::HttpBodyStart &) { return true; };
    outer.receiver->chunk = [&, ran = false](const char *, qint64) mutable {
        if (!ran) {
            ran = true;
            std::thread inner([&] { inner_ok = http_get(request_for(inner_server, "/inner")).ok; });
            inner.join();
            open_after_inner = libcurl_mapped();
        }
        return true;
    };

    const auto response = http_get(outer);

    ASSERT_TRUE(response.ok) << response.error.toStdString();
    EXPECT_TRUE(inner_ok);
    EXPECT_TRUE(open_after_inner);
    EXPECT_FALSE(libcurl_mapped());
    const auto again = http_get(request_for(inner_server, "/inner"));
    ASSERT_TRUE(again.ok) << again.error.toStdString();
    EXPECT_EQ(again.body, "inner");
    EXPECT_FALSE(libcurl_mapped());
}

TEST(HttpClient, SocketCheckSeesThePeerAndCanRefuseIt)
{
    HttpTestServer server;
    server.route("/p", 200, "peer");
    QList<QHostAddress> seen;
    HttpRequest request = request_for(server, "/p");
    request.socket_check = [&seen](const QHostAddress &peer) {
        seen.append(peer);
        return true;
    };
    EXPECT_TRUE(http_get(request).ok);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(seen.first().isLoopback());

    request.socket_check = [](const QHostAddress &) { return false; };
    EXPECT_FALSE(http_get(request).ok);
    EXPECT_EQ(server.request_count("/p"), 1);
}

TEST(HttpClient, LoggableUrlCutsCredentialsAndLineBreaks)
{
    EXPECT_EQ(core::loggable_url("https://user:secret@cdn.example/w/catalog.json"),
              "https://cdn.example/w/catalog.json");
    EXPECT_FALSE(core::loggable_url("http://h/a\nb").contains('\n'));
}

namespace {

// What a receiver was handed, in order.
struct StreamRecord {
    QList<core::HttpBodyStart> starts;
    QByteArray bytes;
    int chunks = 0;
};

std::shared_ptr<core::HttpBodyReceiver> recording_receiver(StreamRecord &record, qint64 stop_after = -1)
{
    auto receiver = std::make_shared<core::HttpBodyReceiver>();
    receiver->start = [&record](const core::HttpBodyStart &head) {
        record.starts.append(head);
        return true;
    };
    receiver->chunk = [&record, stop_after](const char *data, qint64 size) {
        record.bytes.append(data, size);
        ++record.chunks;
        return stop_after < 0 || record.bytes.size() < stop_after;
    };
    return receiver;
}

} // namespace

TEST(HttpClientStream, HandsTheFinalBodyOverInChunksAndKeepsNoCopy)
{
    HttpTestServer server;
    server.redirect("/from", "/to");
    const QByteArray body(300000, 'q');
    server.route("/to", 200, body);
    StreamRecord record;
    HttpRequest request = request_for(server, "/from", body.size());
    request.receiver = recording_receiver(record);

    const auto response = http_get(request);

    ASSERT_TRUE(response.ok) << response.error.toStdString();
    EXPECT_TRUE(response.body.isEmpty());
    EXPECT_EQ(record.bytes, body); // the redirect's own body is not part of it
    EXPECT_GT(record.chunks, 1);
    ASSERT_EQ(record.starts.size(), 1);
    EXPECT_EQ(record.starts[0].status, 200);
    EXPECT_EQ(record.starts[0].content_length, QByteArray::number(body.size()));
}

TEST(HttpClientStream, StartArrivesForAnEmptyBodyAndNotForAnError)
{
    HttpTestServer server;
    server.route("/empty", 200, QByteArray());
    server.route("/bad", 500, "error page");
    test::HttpReply unsized;
    unsized.body = "abc";
    unsized.omit_content_length = true;
    server.route("/unsized", unsized);
    struct Row {
        const char *target;
        bool ok;
        int starts;
        bool has_length;
    };
    const Row rows[] = {{"/empty", true, 1, true}, {"/bad", false, 0, false}, {"/unsized", true, 1, false}};
    for (const Row &row : rows) {
        StreamRecord record;
        HttpRequest request = request_for(server, row.target);
        request.receiver = recording_receiver(record);
        const auto response = http_get(request);
        EXPECT_EQ(response.ok, row.ok) << row.target;
        ASSERT_EQ(record.starts.size(), row.starts) << row.target;
        if (row.starts) {
            EXPECT_EQ(record.starts[0].content_length.has_value(), row.has_length) << row.target;
        }
        if (!row.ok) {
            EXPECT_TRUE(record.bytes.isEmpty()) << row.target;
        }
    }
}

TEST(HttpClientStream, AReceiverThatAnswersFalseStopsTheTransfer)
{
    HttpTestServer server;
    server.route("/big", 200, QByteArray(2 * 1024 * 1024, 'b'));
    StreamRecord record;
    HttpRequest request = request_for(server, "/big", 4 * 1024 * 1024);
    request.receiver = recording_receiver(record, 1);

    const auto response = http_get(request);

    EXPECT_FALSE(response.ok);
    EXPECT_TRUE(response.stopped_by_receiver);
    EXPECT_EQ(record.chunks, 1);
}

TEST(HttpClientStream, AStallEndsTheRequestWhateverTheTotalTimeOut)
{
    HttpTestServer server;
    test::HttpReply reply;
    reply.body = QByteArray(50000, 'w');
    reply.stall_after_bytes = 1000;
    server.route("/stuck", reply);
    StreamRecord record;
    HttpRequest request = request_for(server, "/stuck", reply.body.size());
    request.total_timeout = std::chrono::hours(1);
    request.stall_timeout = std::chrono::seconds(1);
    request.receiver = recording_receiver(record);

    const auto response = http_get(request);

    EXPECT_FALSE(response.ok);
    EXPECT_FALSE(response.stopped_by_receiver);
    EXPECT_EQ(record.bytes.size(), 1000);
}

} // namespace KESTRUNE_TEST_FILE
