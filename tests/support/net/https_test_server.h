#pragma once

// HTTPS on 127.0.0.1 for tests: a TLS front (OpenSSL) over an
// HttpTestServer. Each connection is decrypted and passed to the plain
// server, whose routes, stalls and records then hold for HTTPS as they do
// for HTTP; a stalled plain reply stalls the encrypted one. The front
// listens on an ephemeral port and, when destroyed, drops its connections
// and joins its threads, also while a client still waits.

#include "support/net/test_certificates.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

struct ssl_ctx_st;
struct ssl_st;

namespace kestrune::test {

class HttpTestServer;

class HttpsTestServer
{
public:
    // Serves `backend` with the certificate of `identity`. The backend must
    // outlive this server. Throws std::runtime_error when TLS cannot start.
    HttpsTestServer(const HttpTestServer &backend, const TlsIdentity &identity);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer &) = delete;
    HttpsTestServer &operator=(const HttpsTestServer &) = delete;

    // "https://localhost:<port>", no trailing slash: the name the
    // certificates made for these tests carry.
    QString base_url() const;
    quint16 port() const { return m_port; }
    // Connections whose handshake the client broke off or failed.
    int failed_handshakes() const { return m_failed_handshakes; }

private:
    void accept_loop();
    void serve(int client);
    void relay(ssl_st *tls, int client, int backend);
    void track(int fd);
    void untrack(int fd);

    ssl_ctx_st *m_context = nullptr;
    quint16 m_backend_port = 0;
    int m_listen_fd = -1;
    int m_stop_pipe[2] = {-1, -1};
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_failed_handshakes{0};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::set<int> m_open_fds;
    std::vector<std::thread> m_workers;
};

} // namespace kestrune::test
