/*
 * Fetches one URL with HTTP GET through libcurl and follows redirects itself instead of leaving
 * them to libcurl. http_get sets one deadline for the whole fetch and loops: each turn gives
 * perform_hop the current address and the time left, then decides from the returned Hop whether to
 * answer, fail or go on to the next address. While a hop runs, libcurl calls back into write_body,
 * which fills the hop's BodySink, and into open_checked_socket if the caller supplied a check.
 * Each hop has its own curl handle, so no connection or option carries over from one address to
 * the next.
 */
#include "core/http_client.h"

#include <QHostAddress>
#include <QUrl>

#include <curl/curl.h>

#include <sys/socket.h>

#include <memory>
#include <mutex>

namespace kestrune::core {
namespace {

using Clock = std::chrono::steady_clock;

void ensure_curl_initialised()
{
    // curl_global_init is not thread-safe itself; the first worker to get
    // here does it for all.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// Reaches write_body through CURLOPT_WRITEDATA. over_cap records that more arrived than cap
// allows; cut_at_cap decides whether the part that still fits is kept.
struct BodySink {
    QByteArray bytes;
    qint64 cap = 0;
    bool over_cap = false;
    bool cut_at_cap = false;
};

size_t write_body(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<BodySink *>(user);
    const qint64 incoming = static_cast<qint64>(size * count);
    // A body of exactly cap bytes passes. With a cap of 10 and 8 bytes held, a chunk of 5 would
    // make 13 and trips it; cut_at_cap then keeps the first 2 bytes of the chunk, so the body ends
    // at 10.
    if (sink->bytes.size() + incoming > sink->cap) {
        // Returning short makes libcurl stop reading: the rest of an
        // oversized body never reaches memory.
        sink->over_cap = true;
        if (sink->cut_at_cap)
            sink->bytes.append(data, sink->cap - sink->bytes.size());
        return 0;
    }
    sink->bytes.append(data, incoming);
    return size * count;
}

// libcurl calls this after the name lookup, so the check sees the numeric address about to be
// connected to, not the host name. CURL_SOCKET_BAD makes that connection attempt fail.
curl_socket_t open_checked_socket(void *user, curlsocktype, curl_sockaddr *address)
{
    const auto *check = static_cast<const std::function<bool(const QHostAddress &)> *>(user);
    if (*check && !(*check)(QHostAddress(&address->addr)))
        return CURL_SOCKET_BAD;
    // Since this callback replaces libcurl's own socket creation, it must return a usable socket
    // itself. SOCK_CLOEXEC keeps the descriptor out of programs started with exec.
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

HeaderList build_headers(const HttpRequest &request)
{
    curl_slist *list = nullptr;
    for (const auto &[name, value] : request.headers) {
        const QByteArray line = name + ": " + value;
        // On failure the append returns null and leaves the old list as it was, so the result goes
        // into a second pointer first; assigning it straight to list would lose the entries
        // already built.
        curl_slist *grown = curl_slist_append(list, line.constData());
        if (!grown)
            break;
        list = grown;
    }
    return HeaderList(list);
}

bool is_web_url(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool is_redirect_status(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One exchange with one address; no redirect is followed here.
struct Hop {
    // code alone does not mark a failed hop: a body cut on purpose leaves a libcurl write error
    // here with an empty error text. http_get therefore tests error.
    CURLcode code = CURLE_OK;
    long status = 0;
    QString location;
    QString error;
    BodySink sink;
};

Hop perform_hop(const HttpRequest &request, const QString &url, std::chrono::milliseconds remaining)
{
    Hop hop;
    hop.sink.cap = request.max_body_bytes;
    hop.sink.cut_at_cap = request.cut_body_at_cap;
    EasyHandle easy(curl_easy_init());
    if (!easy) {
        hop.code = CURLE_FAILED_INIT;
        hop.error = QStringLiteral("could not start a request");
        return hop;
    }
    char error_text[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();
    // libcurl keeps a pointer to this list instead of copying it, so it has to live until
    // curl_easy_perform has returned.
    const HeaderList headers = build_headers(request);
    const auto connect_ms = std::min(request.connect_timeout, remaining).count();

    CURL *h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // To libcurl a zero here means its default connect timeout, and a zero total timeout means no
    // limit at all, so both values are raised to at least 1 ms.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<long long>(connect_ms, 1)));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(remaining.count(), 1)));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &hop.sink);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    if (request.socket_check) {
        curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, open_checked_socket);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &request.socket_check);
    }

    hop.code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &hop.status);
    // Tested before the result code, because the short return from write_body makes libcurl report
    // a write error that would otherwise hide the real cause.
    if (hop.sink.over_cap) {
        if (!request.cut_body_at_cap)
            hop.error = QStringLiteral("reply body exceeds %1 bytes").arg(request.max_body_bytes);
        return hop;
    }
    if (hop.code != CURLE_OK) {
        // libcurl does not fill the error buffer for every failure; the generic text for the code
        // stands in when it is empty.
        hop.error = QString::fromUtf8(error_text[0] ? error_text : curl_easy_strerror(hop.code));
        return hop;
    }
    const char *location = nullptr;
    // libcurl gives the target as an absolute URL, already resolved against the current address,
    // so a relative Location header needs no work here.
    if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        hop.location = QString::fromUtf8(location);
    return hop;
}

HttpResponse failure(long status, const QString &url, const QString &error, bool too_large = false)
{
    HttpResponse response;
    response.body_too_large = too_large;
    response.status = status;
    response.final_url = url;
    response.error = error;
    return response;
}

} // namespace

// Both ends may use the same scheme, and http may move up to https, but https to http is refused.
// A target that is not a web address with a host is refused first.
bool redirect_allowed(const QUrl &from, const QUrl &to)
{
    if (!is_web_url(to))
        return false;
    const bool from_secure = from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const bool to_secure = to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    return to_secure || !from_secure;
}

HttpResponse http_get(const HttpRequest &request)
{
    ensure_curl_initialised();
    const auto deadline = Clock::now() + request.total_timeout;
    QString current = request.url;
    if (!is_web_url(QUrl(current, QUrl::StrictMode)))
        return failure(0, current, QStringLiteral("not an http or https address"));

    for (int hops = 0;; ++hops) {
        // The time left shrinks with every hop: with a total of 10 s and 4 s spent on the first
        // address, the second gets 6 s. Less than a full millisecond rounds down to 0 and counts
        // as timed out.
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (remaining.count() <= 0)
            return failure(0, current, QStringLiteral("timed out"));
        Hop hop = perform_hop(request, current, remaining);
        if (!hop.error.isEmpty())
            return failure(hop.status, current, hop.error, hop.sink.over_cap);
        if (hop.status >= 400)
            return failure(hop.status, current, QStringLiteral("HTTP status %1").arg(hop.status));
        if (hop.status >= 300) {
            // A caller that does not follow redirects still gets the target, in redirect_location,
            // on an answer that is otherwise a failure.
            if (!request.follow_redirects && is_redirect_status(hop.status) && !hop.location.isEmpty()) {
                HttpResponse answer = failure(hop.status, current, QStringLiteral("redirect not followed"));
                answer.redirect_location = hop.location;
                return answer;
            }
            if (!is_redirect_status(hop.status) || hop.location.isEmpty())
                return failure(hop.status, current, QStringLiteral("HTTP status %1 without a usable location").arg(hop.status));
            // With max_redirects at 3, hops 0, 1 and 2 may move on and a redirect from the fourth
            // request fails; at 0 the first redirect already does.
            if (hops >= request.max_redirects)
                return failure(hop.status, current, QStringLiteral("too many redirects"));
            if (!redirect_allowed(QUrl(current), QUrl(hop.location)))
                return failure(hop.status, current, QStringLiteral("redirect to %1 refused").arg(loggable_url(hop.location)));
            current = hop.location;
            continue;
        }
        if (hop.status < 200)
            return failure(hop.status, current, QStringLiteral("no HTTP reply"));
        HttpResponse response;
        response.ok = true;
        // Only a body cut on request gets here with over_cap set: the answer is ok, and this flag
        // tells the caller that the body is incomplete.
        response.body_too_large = hop.sink.over_cap;
        response.status = hop.status;
        response.body = std::move(hop.sink.bytes);
        response.final_url = current;
        return response;
    }
}

} // namespace kestrune::core
