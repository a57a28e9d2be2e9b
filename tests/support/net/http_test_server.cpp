/*
 * Answers HTTP requests on loopback from a table of prepared replies and records each request it
 * could read. One thread accepts connections and starts a worker per connection, which reads the
 * request head, looks its target up, sends the reply and closes. Routes, recorded requests and the
 * worker list are shared under m_mutex, which is not held while a worker waits on its socket. Each
 * poll also watches the stop pipe, so the destructor can end idle and stalled connections at once.
 */
#include "support/net/http_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace kestrune::test {
namespace {

constexpr int kMaxHeadBytes = 64 * 1024;
constexpr int kMaxConnections = 256;
constexpr int kIdleMs = 10000; // a silent client is dropped after this

QByteArray reason_for(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Resets the caller's variable to -1, so a second call on it does nothing.
void close_fd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

RecordedRequest parse_head(const QByteArray &head)
{
    RecordedRequest request;
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    // Trimming removes the '\r' that splitting at '\n' leaves. Only the first colon separates, so
    // "Host: a:80" gives the value "a:80". A repeated header keeps its last value in `headers`,
    // while `header_names` lists each occurrence.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        request.header_names.append(name);
        request.headers.insert(name.toLower(), line.mid(colon + 1).trimmed());
    }
    return request;
}

} // namespace

HttpTestServer::HttpTestServer()
{
    if (::pipe2(m_stop_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    m_listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen_fd < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(m_listen_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
        || ::listen(m_listen_fd, 64) != 0
        || ::getsockname(m_listen_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("could not listen on loopback");
    // Set before the acceptor starts and not changed afterwards, so it is read without the lock.
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { accept_loop(); });
}

HttpTestServer::~HttpTestServer()
{
    // The flag goes up before the pipe is written, so a thread woken by the pipe finds it set. The
    // byte is never read: the pipe stays readable and wakes every thread that polls it, now or
    // later.
    m_stopping = true;
    const char wake = 'x';
    [[maybe_unused]] const auto written = ::write(m_stop_pipe[1], &wake, 1);
    if (m_acceptor.joinable())
        m_acceptor.join();
    // With the acceptor joined, no worker can be added any more. The list is swapped out because
    // serve() takes m_mutex itself: joining under the lock could deadlock.
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_mutex);
        workers.swap(m_workers);
    }
    for (auto &worker : workers)
        worker.join();
    // Closed last, since the threads poll these descriptors until they are joined.
    close_fd(m_listen_fd);
    close_fd(m_stop_pipe[0]);
    close_fd(m_stop_pipe[1]);
}

QString HttpTestServer::base_url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void HttpTestServer::route(const QByteArray &target, const HttpReply &reply)
{
    // Replaces an earlier reply for the same target. An exchange that has already looked its reply
    // up goes on with its own copy.
    std::lock_guard lock(m_mutex);
    m_routes[target] = reply;
}

void HttpTestServer::route(const QByteArray &target, int status, const QByteArray &body,
                           const QByteArray &content_type)
{
    HttpReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.append({"Content-Type", content_type});
    route(target, reply);
}

void HttpTestServer::redirect(const QByteArray &target, const QString &location, int status)
{
    HttpReply reply;
    reply.status = status;
    reply.headers.append({"Location", location.toUtf8()});
    route(target, reply);
}

void HttpTestServer::stall(const QByteArray &target)
{
    HttpReply reply;
    reply.stall = true;
    route(target, reply);
}

void HttpTestServer::remove_route(const QByteArray &target)
{
    std::lock_guard lock(m_mutex);
    m_routes.erase(target);
}

QList<RecordedRequest> HttpTestServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int HttpTestServer::request_count(const QByteArray &target) const
{
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (const auto &request : m_requests)
        count += request.target == target ? 1 : 0;
    return count;
}

int HttpTestServer::total_requests() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_requests.size());
}

void HttpTestServer::accept_loop()
{
    while (!m_stopping) {
        pollfd fds[2] = {{m_listen_fd, POLLIN, 0}, {m_stop_pipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0 || m_stopping)
            return;
        const int client = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::lock_guard lock(m_mutex);
        // Finished workers stay in the list until the destructor, so this counts all connections
        // served so far, not just the open ones.
        if (static_cast<int>(m_workers.size()) >= kMaxConnections) {
            ::close(client);
            continue;
        }
        m_workers.emplace_back([this, client] { serve(client); });
    }
}

bool HttpTestServer::wait_readable(int fd) const
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_stop_pipe[0], POLLIN, 0}};
    const int ready = ::poll(fds, 2, kIdleMs);
    // False on a timeout or a stop. A hang-up or error counts as readable, so that the caller's
    // recv() reports it.
    return ready > 0 && fds[1].revents == 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR));
}

bool HttpTestServer::send_all(int fd, const QByteArray &bytes) const
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {m_stop_pipe[0], POLLIN, 0}};
        if (::poll(fds, 2, kIdleMs) <= 0 || fds[1].revents != 0 || (fds[0].revents & (POLLERR | POLLHUP)))
            return false;
        // MSG_DONTWAIT keeps the waiting in poll(), where a stop is noticed; MSG_NOSIGNAL turns a
        // write to a closed connection into an error instead of a SIGPIPE that would end the test
        // program. A short send just moves `sent` on.
        const ssize_t n = ::send(fd, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return false;
        }
        sent += n;
    }
    return true;
}

void HttpTestServer::serve(int client)
{
    QByteArray head;
    // The head may arrive in pieces. Only the head is parsed; a request body is not read for.
    while (!head.contains("\r\n\r\n")) {
        if (head.size() > kMaxHeadBytes || !wait_readable(client)) {
            ::close(client);
            return;
        }
        char buffer[4096];
        const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            ::close(client);
            return;
        }
        head.append(buffer, n);
    }
    const RecordedRequest request = parse_head(head.left(head.indexOf("\r\n\r\n")));

    HttpReply reply;
    bool known = false;
    {
        // Recorded before anything is sent, so a client that has its answer finds its request in
        // the list; unknown and stalled targets are recorded too. The reply is copied so that
        // sending needs no lock.
        std::lock_guard lock(m_mutex);
        m_requests.append(request);
        if (const auto found = m_routes.find(request.target); found != m_routes.end()) {
            reply = found->second;
            known = true;
        }
    }
    if (!known) {
        reply.status = 404;
        reply.body = "not found";
    }
    if (reply.stall) {
        hold_open(client);
        return;
    }

    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason_for(reply.status) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        response += name + ": " + value + "\r\n";
    // The full size is announced even if the body stalls midway: with 100 bytes and a stall after
    // 10, the client is told 100 and keeps waiting for 90.
    const qint64 body_size = reply.repeat_body_to > 0 ? reply.repeat_body_to : reply.body.size();
    if (!reply.omit_content_length)
        response += "Content-Length: " + QByteArray::number(body_size) + "\r\n";
    response += "Connection: close\r\n\r\n";
    if (reply.repeat_body_to > 0 && !reply.body.isEmpty()) {
        if (send_all(client, response))
            send_repeated(client, reply.body, reply.repeat_body_to);
        ::shutdown(client, SHUT_WR);
        ::close(client);
        return;
    }
    // A stall at or past the body's end is no stall: the reply is sent whole and closed. At 0,
    // only the headers go out.
    const bool partial = reply.stall_after_bytes >= 0 && reply.stall_after_bytes < reply.body.size();
    const QByteArray body = partial ? reply.body.left(reply.stall_after_bytes) : reply.body;
    if (send_all(client, response) && send_all(client, body) && partial) {
        hold_open(client);
        return;
    }
    ::shutdown(client, SHUT_WR);
    ::close(client);
}

bool HttpTestServer::send_repeated(int client, const QByteArray &pattern, qint64 total) const
{
    // A pattern of 4 bytes and a total of 10 sends 4, 4 and 2. The pattern must not be empty, or
    // `sent` would never grow; serve() checks that.
    for (qint64 sent = 0; sent < total; sent += pattern.size()) {
        if (!send_all(client, total - sent >= pattern.size() ? pattern : pattern.left(total - sent)))
            return false;
    }
    return true;
}

void HttpTestServer::hold_open(int client)
{
    // Until the client hangs up or we stop.
    while (!m_stopping) {
        char buffer[256];
        // A timeout only starts another wait, so a silent client is kept beyond kIdleMs here.
        // Bytes it sends are read and dropped.
        if (wait_readable(client) && ::recv(client, buffer, sizeof(buffer), 0) <= 0)
            break;
    }
    ::close(client);
}

} // namespace kestrune::test
