/*
 * Accepts TLS connections on a loopback port and passes their decrypted bytes to and from a plain
 * HTTP backend, with one worker thread per connection. The acceptor registers each client
 * descriptor and starts a worker, which does the handshake, opens its own backend connection and
 * relays until one side ends. The threads share a stop flag, a pipe that wakes their polls, and a
 * mutex over the open descriptors and the worker list. Teardown depends on its order: flag and
 * pipe, acceptor, sockets, workers, and only then the shared handles.
 */
#include "support/net/https_test_server.h"

#include "support/net/http_test_server.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace kestrune::test {
namespace {

// Binds with port 0, so the kernel picks a free port, and getsockname reads the choice back.
// `*port` is written only on success; the caller owns the returned descriptor.
int listen_on_loopback(quint16 *port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || ::listen(fd, 64) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("could not listen on loopback");
    }
    *port = ntohs(address.sin_port);
    return fd;
}

int connect_to_loopback(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool write_all_tls(SSL *tls, const char *data, int size)
{
    while (size > 0) {
        const int n = SSL_write(tls, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool send_all_plain(int fd, const char *data, int size)
{
    // send() may take only part of the data: if 600 of 1000 bytes go out, the next round starts
    // 600 bytes further on with 400 left.
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= int(n);
    }
    return true;
}

} // namespace

HttpsTestServer::HttpsTestServer(const HttpTestServer &backend, const TlsIdentity &identity)
    : m_backend_port(backend.port())
{
    SSL_CTX *context = SSL_CTX_new(TLS_server_method());
    m_context = context;
    if (!context || SSL_CTX_use_certificate_chain_file(context, identity.certificate_file.toLocal8Bit().constData()) != 1
        || SSL_CTX_use_PrivateKey_file(context, identity.key_file.toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(context);
        throw std::runtime_error("the TLS front could not load its certificate");
    }
    if (::pipe2(m_stop_pipe, O_CLOEXEC) != 0) {
        SSL_CTX_free(context);
        throw std::runtime_error("pipe2 failed");
    }
    m_listen_fd = listen_on_loopback(&m_port);
    // Started last, because the new thread at once uses the listening socket, the stop pipe and
    // the TLS context.
    m_acceptor = std::thread([this] { accept_loop(); });
}

HttpsTestServer::~HttpsTestServer()
{
    m_stopping = true;
    // Nobody reads this byte, so the pipe stays readable and the one write wakes the acceptor and
    // every relay, including one that polls only later.
    const char wake = 'x';
    [[maybe_unused]] const auto written = ::write(m_stop_pipe[1], &wake, 1);
    if (m_acceptor.joinable())
        m_acceptor.join();
    // With the acceptor joined, no new worker can appear. The list is swapped out under the lock
    // but joined outside it, since a finishing worker needs the same mutex in untrack().
    std::vector<std::thread> workers;
    {
        // Wakes every worker blocked in a read or a handshake.
        const std::lock_guard lock(m_mutex);
        for (const int fd : m_open_fds)
            ::shutdown(fd, SHUT_RDWR);
        workers.swap(m_workers);
    }
    for (auto &worker : workers)
        worker.join();
    ::close(m_listen_fd);
    ::close(m_stop_pipe[0]);
    ::close(m_stop_pipe[1]);
    SSL_CTX_free(m_context);
}

QString HttpsTestServer::base_url() const
{
    return QStringLiteral("https://localhost:%1").arg(m_port);
}

void HttpsTestServer::track(int fd)
{
    const std::lock_guard lock(m_mutex);
    m_open_fds.insert(fd);
    // Covers a worker that connects to the backend after the destructor has gone through the set:
    // its socket is shut down here instead of being missed.
    if (m_stopping)
        ::shutdown(fd, SHUT_RDWR);
}

void HttpsTestServer::untrack(int fd)
{
    // Erasing and closing under one lock keeps the destructor from shutting down a descriptor
    // number that was already closed and reused for something else.
    const std::lock_guard lock(m_mutex);
    m_open_fds.erase(fd);
    ::close(fd);
}

void HttpsTestServer::accept_loop()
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
        // Registered before its worker exists, so teardown can interrupt even a handshake that has
        // just begun. track() takes the mutex itself, hence the separate lock after it.
        track(client);
        const std::lock_guard lock(m_mutex);
        m_workers.emplace_back([this, client] { serve(client); });
    }
}

void HttpsTestServer::serve(int client)
{
    // OpenSSL writes with write(), not send(MSG_NOSIGNAL): a client that
    // hung up would raise SIGPIPE and end the whole test program. Blocked
    // here, the signal stays with this thread and dies with it; the write
    // fails with EPIPE instead.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    SSL *tls = SSL_new(m_context);
    if (tls && SSL_set_fd(tls, client) == 1 && SSL_accept(tls) == 1) {
        const int backend = connect_to_loopback(m_backend_port);
        if (backend >= 0) {
            track(backend);
            relay(tls, client, backend);
            untrack(backend);
        }
        SSL_shutdown(tls);
    } else {
        ++m_failed_handshakes;
    }
    SSL_free(tls);
    ERR_clear_error();
    untrack(client);
}

void HttpsTestServer::relay(SSL *tls, int client, int backend)
{
    char buffer[65536];
    while (!m_stopping) {
        pollfd fds[3] = {{client, POLLIN, 0}, {backend, POLLIN, 0}, {m_stop_pipe[0], POLLIN, 0}};
        // Bytes OpenSSL already decrypted do not show on the socket.
        const int timeout = SSL_pending(tls) > 0 ? 0 : -1;
        // An interrupted poll leaves revents at zero, so the loop normally just comes round again.
        if (::poll(fds, 3, timeout) < 0 && errno != EINTR)
            return;
        if (fds[2].revents != 0)
            return;
        if (SSL_pending(tls) > 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const int n = SSL_read(tls, buffer, sizeof(buffer));
            if (n <= 0 || !send_all_plain(backend, buffer, n))
                return; // the client hung up: so does the backend's side
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(backend, buffer, sizeof(buffer), 0);
            if (n <= 0 || !write_all_tls(tls, buffer, int(n)))
                return; // the reply is complete, or the client is gone
        }
    }
}

} // namespace kestrune::test
