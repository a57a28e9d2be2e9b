#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests that talk to a content
// server. It listens on an ephemeral port, answers on threads of its own,
// one exchange per connection, and stops and joins everything when it is
// destroyed, also while a client still waits on a stalled reply.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrune::test {

struct HttpReply {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Accept the request and then send nothing until the client gives up or
    // the server stops.
    bool stall = false;
    // Send the headers and this many bytes of the body, then hold the
    // connection open without sending more (-1: send it all).
    qint64 stall_after_bytes = -1;
    // Leave the Content-Length header out; the end of the body is then the
    // closing of the connection.
    bool omit_content_length = false;
    // Above zero: the body is `body` sent again and again up to this many
    // bytes, so a large body needs no large buffer.
    qint64 repeat_body_to = 0;
};

struct RecordedRequest {
    QByteArray method;
    QByteArray target; // the request target exactly as sent (still encoded)
    QMap<QByteArray, QByteArray> headers; // names lower-cased
    QList<QByteArray> header_names;       // in the order sent, as sent
};

class HttpTestServer {
public:
    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer &) = delete;
    HttpTestServer &operator=(const HttpTestServer &) = delete;

    // "http://127.0.0.1:<port>", no trailing slash.
    QString base_url() const;
    quint16 port() const { return m_port; }

    // Registers the reply for a request target (the path as sent, including
    // any query). Unknown targets get 404.
    void route(const QByteArray &target, const HttpReply &reply);
    void route(const QByteArray &target, int status, const QByteArray &body,
               const QByteArray &content_type = "application/octet-stream");
    void redirect(const QByteArray &target, const QString &location, int status = 302);
    void stall(const QByteArray &target);
    void remove_route(const QByteArray &target);

    QList<RecordedRequest> requests() const;
    int request_count(const QByteArray &target) const;
    int total_requests() const;

private:
    void accept_loop();
    void serve(int client);
    void hold_open(int client);
    bool send_repeated(int client, const QByteArray &pattern, qint64 total) const;
    bool wait_readable(int fd) const;
    bool send_all(int fd, const QByteArray &bytes) const;

    int m_listen_fd = -1;
    int m_stop_pipe[2] = {-1, -1};
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::map<QByteArray, HttpReply> m_routes;
    QList<RecordedRequest> m_requests;
    std::vector<std::thread> m_workers;
};

} // namespace kestrune::test
