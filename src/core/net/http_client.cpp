#include "core/net/http_client.h"

#include <QHostAddress>
#include <QLibrary>
#include <QUrl>

#include <curl/curl.h>

#include <sys/socket.h>

#include <memory>
#include <mutex>
#include <optional>

namespace kestrune::core {
namespace {

using Clock = std::chrono::steady_clock;

// libcurl is opened for a request rather than linked: mapping and
// relocating it with the TLS, Kerberos and LDAP libraries it pulls in took
// about 20 ms of every start, and a run makes its first request, if any,
// long after its windows are up. It is closed again when the last request
// running has ended, which gives back the several megabytes those
// libraries hold for the hours until the next one. These are the entry
// points the client calls, resolved from the loaded library.
struct CurlLibrary {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_global_cleanup) global_cleanup = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
};

// The soname libcurl has kept since 7.16; the headers the client compiles
// against are of the same ABI.
constexpr int kCurlSoVersion = 4;

template<class F>
bool resolve_curl_entry(QLibrary &library, const char *name, F &slot)
{
    slot = reinterpret_cast<F>(library.resolve(name));
    return slot != nullptr;
}

bool resolve_curl(QLibrary &library, CurlLibrary &e)
{
    return resolve_curl_entry(library, "curl_global_init", e.global_init)
           && resolve_curl_entry(library, "curl_global_cleanup", e.global_cleanup)
           && resolve_curl_entry(library, "curl_easy_init", e.easy_init)
           && resolve_curl_entry(library, "curl_easy_cleanup", e.easy_cleanup)
           && resolve_curl_entry(library, "curl_easy_setopt", e.easy_setopt)
           && resolve_curl_entry(library, "curl_easy_perform", e.easy_perform)
           && resolve_curl_entry(library, "curl_easy_getinfo", e.easy_getinfo)
           && resolve_curl_entry(library, "curl_easy_strerror", e.easy_strerror)
           && resolve_curl_entry(library, "curl_slist_append", e.slist_append)
           && resolve_curl_entry(library, "curl_slist_free_all", e.slist_free_all)
           && resolve_curl_entry(library, "curl_multi_init", e.multi_init)
           && resolve_curl_entry(library, "curl_multi_cleanup", e.multi_cleanup)
           && resolve_curl_entry(library, "curl_multi_add_handle", e.multi_add_handle)
           && resolve_curl_entry(library, "curl_multi_remove_handle", e.multi_remove_handle)
           && resolve_curl_entry(library, "curl_multi_perform", e.multi_perform)
           && resolve_curl_entry(library, "curl_multi_poll", e.multi_poll)
           && resolve_curl_entry(library, "curl_multi_info_read", e.multi_info_read);
}

// The library, open while at least one request holds it (from any
// thread). The first holder opens and globally initialises it, the last
// one cleans it up and closes it; both happen under the lock, when no
// handle of the library exists, since curl_global_init and
// curl_global_cleanup are not thread-safe themselves.
class CurlUse
{
public:
    CurlUse() { m_library = acquire(&m_error); }
    ~CurlUse()
    {
        if (m_library)
            release();
    }
    CurlUse(const CurlUse &) = delete;
    CurlUse &operator=(const CurlUse &) = delete;

    // nullptr when the library could not be loaded; error() says why.
    const CurlLibrary *library() const { return m_library; }
    const QString &error() const { return m_error; }

private:
    struct Shared {
        std::mutex mutex;
        int users = 0;
        QLibrary library{QStringLiteral("curl"), kCurlSoVersion};
        CurlLibrary entries;
    };

    static Shared &shared()
    {
        // Never destroyed: a request may still end on a worker while the
        // process exits.
        static Shared *instance = new Shared;
        return *instance;
    }

    static const CurlLibrary *acquire(QString *why_missing)
    {
        Shared &s = shared();
        std::lock_guard lock(s.mutex);
        if (s.users == 0) {
            if (!s.library.load()) {
                *why_missing = QStringLiteral("libcurl could not be loaded: ") + s.library.errorString();
                return nullptr;
            }
            if (!resolve_curl(s.library, s.entries)) {
                *why_missing = QStringLiteral("libcurl lacks an entry point: ") + s.library.errorString();
                s.entries = {};
                s.library.unload();
                return nullptr;
            }
            s.entries.global_init(CURL_GLOBAL_DEFAULT);
        }
        ++s.users;
        return &s.entries;
    }

    static void release()
    {
        Shared &s = shared();
        std::lock_guard lock(s.mutex);
        if (--s.users > 0)
            return;
        s.entries.global_cleanup();
        s.entries = {};
        s.library.unload();
    }

    const CurlLibrary *m_library = nullptr;
    QString m_error;
};

struct EasyDeleter {
    decltype(CurlLibrary::easy_cleanup) cleanup;
    void operator()(CURL *handle) const { cleanup(handle); }
};
struct ListDeleter {
    decltype(CurlLibrary::slist_free_all) free_all;
    void operator()(curl_slist *list) const { free_all(list); }
};
struct MultiDeleter {
    decltype(CurlLibrary::multi_cleanup) cleanup;
    void operator()(CURLM *handle) const { cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

// The longest wait on the network between two looks at the stop; well
// inside STOP_REACTION.
constexpr int kStopPollMs = 50;
static_assert(std::chrono::milliseconds(2 * kStopPollMs) < STOP_REACTION);
// Without a stop nobody needs waking; libcurl's own timers still bound
// each wait.
constexpr int kIdlePollMs = 1000;

bool stop_raised(const std::atomic<bool> *stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

struct BodySink {
    QByteArray bytes;
    qint64 cap = 0;
    qint64 received = 0;
    bool over_cap = false;
    bool cut_at_cap = false;
    // Streaming: the chunks go here; the status decides whether a body is
    // the answer's (2xx) or a redirect's or error's, which is dropped.
    HttpBodyReceiver *receiver = nullptr;
    const CurlLibrary *curl = nullptr;
    CURL *handle = nullptr;
    std::optional<QByteArray> content_length;
    bool started = false;
    bool stopped = false;
};

bool is_success_status(long status)
{
    return status >= 200 && status < 300;
}

long current_status(const BodySink &sink)
{
    long status = 0;
    sink.curl->easy_getinfo(sink.handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// The answer's headers are in: hands the start over once.
bool start_stream(BodySink &sink, long status)
{
    sink.started = true;
    if (sink.receiver->start && !sink.receiver->start({status, sink.content_length}))
        sink.stopped = true;
    return !sink.stopped;
}

size_t stream_body(BodySink &sink, const char *data, qint64 incoming)
{
    if (!sink.started) {
        const long status = current_status(sink);
        if (!is_success_status(status))
            return static_cast<size_t>(incoming); // a redirect's or an error's body
        if (!start_stream(sink, status))
            return 0;
    }
    if (sink.received + incoming > sink.cap) {
        sink.over_cap = true;
        return 0;
    }
    sink.received += incoming;
    if (sink.receiver->chunk && !sink.receiver->chunk(data, incoming)) {
        sink.stopped = true;
        return 0;
    }
    return static_cast<size_t>(incoming);
}

size_t write_body(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<BodySink *>(user);
    const qint64 incoming = static_cast<qint64>(size * count);
    if (sink->receiver)
        return stream_body(*sink, data, incoming);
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

// Keeps the "Content-Length" of the latest answer; a status line starts a
// new answer (after a 100 Continue or a redirect).
size_t read_header(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<BodySink *>(user);
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count));
    if (line.startsWith("HTTP/"))
        sink->content_length.reset();
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
        sink->content_length = line.mid(colon + 1).trimmed();
    return size * count;
}

// Watches the body for a stall: libcurl's own low-speed check averages
// over the last few seconds, so after a burst it let a silent server hold
// the transfer for the time-out and up to five seconds more. libcurl calls
// this at least once a second, also while nothing arrives, and after every
// piece of a busy transfer, where it also ends one whose stop was raised.
struct StallWatch {
    std::chrono::milliseconds limit{0};
    const std::atomic<bool> *stop = nullptr;
    Clock::time_point last_arrival = Clock::now();
    curl_off_t received = 0;
    bool stalled = false;
};

int watch_for_stall(void *user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t)
{
    auto *watch = static_cast<StallWatch *>(user);
    if (stop_raised(watch->stop))
        return 1; // aborts the transfer
    if (watch->limit.count() <= 0)
        return 0;
    const auto now = Clock::now();
    if (downloaded != watch->received) {
        watch->received = downloaded;
        watch->last_arrival = now;
        return 0;
    }
    if (now - watch->last_arrival < watch->limit)
        return 0;
    watch->stalled = true;
    return 1; // aborts the transfer
}

curl_socket_t open_checked_socket(void *user, curlsocktype, curl_sockaddr *address)
{
    const auto *check = static_cast<const std::function<bool(const QHostAddress &)> *>(user);
    if (*check && !(*check)(QHostAddress(&address->addr)))
        return CURL_SOCKET_BAD;
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

HeaderList build_headers(const CurlLibrary &curl, const HttpRequest &request)
{
    curl_slist *list = nullptr;
    for (const auto &[name, value] : request.headers) {
        const QByteArray line = name + ": " + value;
        curl_slist *grown = curl.slist_append(list, line.constData());
        if (!grown)
            break;
        list = grown;
    }
    return HeaderList(list, ListDeleter{curl.slist_free_all});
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

// The code the finished transfer of `easy` ended with.
CURLcode finished_code(const CurlLibrary &curl, CURLM *multi, CURL *easy)
{
    int left = 0;
    while (const CURLMsg *message = curl.multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            return message->data.result;
    }
    return CURLE_OK;
}

// Runs the transfer of `easy` to its end, or until the stop is raised
// (`stopped` set). The transfer goes through a multi handle of its own,
// rather than curl_easy_perform, so that no wait on the network outlasts
// kStopPollMs, whatever phase the transfer is in.
CURLcode perform_stoppable(const CurlLibrary &curl, CURL *easy, const std::atomic<bool> *stop, bool *stopped)
{
    const MultiHandle multi(curl.multi_init(), MultiDeleter{curl.multi_cleanup});
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    if (curl.multi_add_handle(multi.get(), easy) != CURLM_OK)
        return CURLE_FAILED_INIT;
    const int poll_ms = stop ? kStopPollMs : kIdlePollMs;
    CURLcode code = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl.multi_perform(multi.get(), &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            code = finished_code(curl, multi.get(), easy);
            break;
        }
        if (stop_raised(stop)) {
            *stopped = true;
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (curl.multi_poll(multi.get(), nullptr, 0, poll_ms, nullptr) != CURLM_OK) {
            code = CURLE_RECV_ERROR;
            break;
        }
    }
    curl.multi_remove_handle(multi.get(), easy);
    return code;
}

// One exchange with one address; no redirect is followed here.
struct Hop {
    CURLcode code = CURLE_OK;
    long status = 0;
    QString location;
    QString error;
    BodySink sink;
    bool stopped = false;
};

Hop perform_hop(const CurlLibrary &curl, const HttpRequest &request, const QString &url,
                std::chrono::milliseconds remaining)
{
    Hop hop;
    hop.sink.cap = request.max_body_bytes;
    hop.sink.cut_at_cap = request.cut_body_at_cap;
    hop.sink.receiver = request.receiver.get();
    hop.sink.curl = &curl;
    EasyHandle easy(curl.easy_init(), EasyDeleter{curl.easy_cleanup});
    if (!easy) {
        hop.code = CURLE_FAILED_INIT;
        hop.error = QStringLiteral("could not start a request");
        return hop;
    }
    char error_text[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();
    const HeaderList headers = build_headers(curl, request);
    const QByteArray ca_file = request.trusted_ca_file.toLocal8Bit();
    const auto connect_ms = std::min(request.connect_timeout, remaining).count();

    CURL *h = easy.get();
    hop.sink.handle = h;
    curl.easy_setopt(h, CURLOPT_URL, address.constData());
    curl.easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl.easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easy_setopt(h, CURLOPT_PROXY, "");
    curl.easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca_file.isEmpty()) {
        curl.easy_setopt(h, CURLOPT_CAINFO, ca_file.constData());
        // The folder of the system's store would be trusted beside the file.
        curl.easy_setopt(h, CURLOPT_CAPATH, static_cast<const char *>(nullptr));
    }
    curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // A transfer stopped while the name is still being looked up would
    // otherwise wait at its removal for the lookup to end; libcurl's lookup
    // thread is then left to finish on its own and frees itself.
    curl.easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
    curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<long long>(connect_ms, 1)));
    curl.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(remaining.count(), 1)));
    curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body);
    curl.easy_setopt(h, CURLOPT_WRITEDATA, &hop.sink);
    curl.easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    curl.easy_setopt(h, CURLOPT_HEADERFUNCTION, read_header);
    curl.easy_setopt(h, CURLOPT_HEADERDATA, &hop.sink);
    StallWatch stall_watch;
    stall_watch.stop = request.stop;
    if (request.stall_timeout.count() > 0 || request.stop) {
        stall_watch.limit = request.stall_timeout;
        curl.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, watch_for_stall);
        curl.easy_setopt(h, CURLOPT_XFERINFODATA, &stall_watch);
        curl.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }
    if (request.socket_check) {
        curl.easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, open_checked_socket);
        curl.easy_setopt(h, CURLOPT_OPENSOCKETDATA, &request.socket_check);
    }

    hop.code = perform_stoppable(curl, h, request.stop, &hop.stopped);
    curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &hop.status);
    if (hop.stopped || (hop.code == CURLE_ABORTED_BY_CALLBACK && stop_raised(request.stop))) {
        hop.stopped = true;
        hop.error = QStringLiteral("stopped");
        return hop;
    }
    if (hop.sink.stopped) {
        hop.error = QStringLiteral("stopped by the receiver");
        return hop;
    }
    if (hop.sink.over_cap) {
        if (!request.cut_body_at_cap)
            hop.error = QStringLiteral("reply body exceeds %1 bytes").arg(request.max_body_bytes);
        return hop;
    }
    if (stall_watch.stalled) {
        hop.error = QStringLiteral("nothing received for %1 s").arg(request.stall_timeout.count());
        return hop;
    }
    if (hop.code != CURLE_OK) {
        hop.error = QString::fromUtf8(error_text[0] ? error_text : curl.easy_strerror(hop.code));
        return hop;
    }
    const char *location = nullptr;
    if (curl.easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        hop.location = QString::fromUtf8(location);
    // An empty body never reaches write_body: the start still has to go out.
    if (hop.sink.receiver && !hop.sink.started && is_success_status(hop.status)
        && !start_stream(hop.sink, hop.status))
        hop.error = QStringLiteral("stopped by the receiver");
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
    const auto deadline = Clock::now() + request.total_timeout;
    QString current = request.url;
    if (!is_web_url(QUrl(current, QUrl::StrictMode)))
        return failure(0, current, QStringLiteral("not an http or https address"));
    // Every handle of this request is gone before `use` closes the library.
    const CurlUse use;
    const CurlLibrary *curl = use.library();
    if (!curl)
        return failure(0, current, use.error());

    for (int hops = 0;; ++hops) {
        if (stop_raised(request.stop)) {
            HttpResponse answer = failure(0, current, QStringLiteral("stopped"));
            answer.stopped = true;
            return answer;
        }
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (remaining.count() <= 0)
            return failure(0, current, QStringLiteral("timed out"));
        Hop hop = perform_hop(*curl, request, current, remaining);
        if (!hop.error.isEmpty()) {
            HttpResponse answer = failure(hop.status, current, hop.error, hop.sink.over_cap);
            answer.stopped_by_receiver = hop.sink.stopped;
            answer.stopped = hop.stopped;
            return answer;
        }
        if (hop.status >= 400)
            return failure(hop.status, current, QStringLiteral("HTTP status %1").arg(hop.status));
        if (hop.status >= 300) {
            if (!request.follow_redirects && is_redirect_status(hop.status) && !hop.location.isEmpty()) {
                HttpResponse answer = failure(hop.status, current, QStringLiteral("redirect not followed"));
                answer.redirect_location = hop.location;
                return answer;
            }
            if (!is_redirect_status(hop.status) || hop.location.isEmpty())
                return failure(hop.status, current, QStringLiteral("HTTP status %1 without a usable location").arg(hop.status));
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
        response.body_too_large = hop.sink.over_cap;
        response.status = hop.status;
        response.body = std::move(hop.sink.bytes);
        response.final_url = current;
        return response;
    }
}

} // namespace kestrune::core
