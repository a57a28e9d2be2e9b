#pragma once

// A blocking HTTP(S) GET for worker threads. It never runs on the GUI
// thread: every call waits for the network, bounded by the request's
// time-outs and its byte cap.
//
// What it guarantees, whatever the caller asks for:
// - certificate and host-name checks stay on;
// - no proxy is used, so the peer is the host of the address;
// - only http and https are spoken;
// - redirects are followed by this code, one hop at a time, each hop
//   checked again; an https address never leads to a plain http one;
// - the body is read up to the cap and a longer body is refused, however
//   the server announced its length;
// - a status of 400 or above is a failure;
// - a raised stop ends the request, whatever it waits for.

#include "base/plain_text.h" // loggable_url, for the callers that log addresses

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QHostAddress;
class QUrl;

namespace kestrune::core {

// What a streamed answer announced before its body: the status and the
// raw "Content-Length" value, when the header was sent.
struct HttpBodyStart {
    long status = 0;
    std::optional<QByteArray> content_length;
};

// Takes a body chunk by chunk instead of collecting it, so a large body
// never sits in memory. Only the body of the final answer arrives here,
// never that of a redirect or an error status. Either function may answer
// false to stop the transfer; the request then fails.
struct HttpBodyReceiver {
    // Once, before the first chunk (also for an empty body).
    std::function<bool(const HttpBodyStart &)> start;
    std::function<bool(const char *data, qint64 size)> chunk;
};

struct HttpRequest {
    QString url;
    // Sent in this order. Only these are added to what libcurl always sends
    // (Host, and Accept).
    QList<QPair<QByteArray, QByteArray>> headers;
    std::chrono::milliseconds connect_timeout{4000};
    // Bounds the whole request, redirects included.
    std::chrono::milliseconds total_timeout{4000};
    // Longest body accepted; one byte more fails the request.
    qint64 max_body_bytes = 0;
    int max_redirects = 5;
    // Off: a redirect answer is handed back as it is (see
    // HttpResponse::redirect_location) so the caller can judge each hop.
    bool follow_redirects = true;
    // On: a body longer than max_body_bytes is cut at the cap and the
    // request still succeeds (body_too_large is set); nothing more is read.
    bool cut_body_at_cap = false;
    // Asked with the peer's address before each connection is opened; a
    // false answer refuses the connection. Empty: every peer is allowed.
    std::function<bool(const QHostAddress &)> socket_check;
    // Set: the body goes to the receiver and HttpResponse::body stays
    // empty; max_body_bytes still bounds what is handed over.
    std::shared_ptr<HttpBodyReceiver> receiver;
    // Above zero: a transfer that receives nothing for this long fails,
    // however long the whole request may take (whole seconds).
    std::chrono::seconds stall_timeout{0};
    // Empty: the server's certificate must chain to the system's store.
    // Set: a PEM file whose authorities are the only ones trusted, the
    // system's store left out (a test's own authority). Either way the
    // certificate and the host name are checked.
    QString trusted_ca_file;
    // Set: raised from another thread to end the request. Whatever the
    // transfer is waiting for (a name, a connection, a handshake, a server
    // that sends nothing) it ends within STOP_REACTION of the flag being
    // raised, and the request fails with `stopped` set. The flag must
    // outlive the call.
    const std::atomic<bool> *stop = nullptr;
};

// How long a raised stop may take to end a transfer, at most.
inline constexpr std::chrono::milliseconds STOP_REACTION{200};

struct HttpResponse {
    bool ok = false;
    long status = 0;   // the last status received, 0 when none arrived
    QByteArray body;   // empty unless ok
    QString error;     // why the request failed; empty when ok
    // The body went past max_body_bytes; reading stopped there. Callers
    // that drop oversized bodies silently tell this failure from others.
    bool body_too_large = false;
    QString final_url; // the address the body came from
    // With follow_redirects off: the absolute target of a redirect answer
    // (its Location joined to the address asked for); ok is false then.
    QString redirect_location;
    // A receiver answered false; its own state says why.
    bool stopped_by_receiver = false;
    // The request's stop was raised before it ended.
    bool stopped = false;
};

// Performs the request on the calling thread.
HttpResponse http_get(const HttpRequest &request);

// Whether a redirect from one address to the next may be followed: the
// target must be an http or https address, and https may not lead to http.
bool redirect_allowed(const QUrl &from, const QUrl &to);

} // namespace kestrune::core
