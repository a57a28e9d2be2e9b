// The favicon provider chain.

#include "core/web/web_favicon_fetch.h"

#include "base/atomic_file.h"
#include "core/net/http_client.h"
#include "core/net/wallpaper_guards.h"
#include "core/web/web_guards.h"
#include "core/web/web_icons.h"
#include "core/web/web_log.h"
#include "core/web/web_outbound.h"

#include <QHostAddress>
#include <QImage>
#include <QUrl>

#include <chrono>
#include <stdexcept>

namespace kestrune::core {

namespace {


// Why one candidate gave no favicon. An empty reason is a quiet miss (the
// guard refused it, a status other than 200, a body too small or not a
// picture); a reason is worth a debug line.
struct CandidateResult
{
    std::optional<QString> path;
    QString failure;
};

// The flag is optional: without one the fetch runs to its end.
bool stopRequested(const FaviconFetchConfig &config)
{
    return config.stop && config.stop->load();
}

HttpRequest hopRequest(const QString &url, const FaviconFetchConfig &config, const OutboundNetwork &network)
{
    // Fractions of a millisecond are cut off: 6.0 becomes 6000, 0.0005 becomes 0.
    const auto timeout = std::chrono::milliseconds(qint64(config.timeout * 1000.0));
    HttpRequest request;
    request.url = url;
    request.headers = favicon_request_headers();
    request.connect_timeout = timeout;
    request.total_timeout = timeout;
    request.max_body_bytes = FAVICON_MAX_BODY_BYTES;
    request.cut_body_at_cap = true;
    // Redirects come back to tryCandidate, which checks each target before anything connects to
    // it.
    request.follow_redirects = false;
    // A name can resolve differently now than it did in _validate_resolved_url, so the connected
    // peer is judged as well. The lambda holds a reference: the network must outlive the request.
    request.socket_check = [&network](const QHostAddress &peer) { return network.peer_allowed(peer); };
    return request;
}

// Walks one candidate through its redirects, a request per hop, and writes the cache file only
// once the final answer has passed every check.
CandidateResult tryCandidate(const QString &url, const QString &domain, const QString &cachePath,
                             const FaviconFetchConfig &config, const OutboundNetwork &network)
{
    try {
        if (!_validate_resolved_url(url, network))
            return {};
    } catch (const std::invalid_argument &error) {
        // Thrown for a port that is no number or out of range. Caught here, it costs this
        // candidate only and the chain goes on.
        return {std::nullopt, QString::fromUtf8(error.what())};
    }

    // One handler serves the whole redirect chain, because it counts the targets seen; a new one
    // per hop would never notice a loop.
    SafeRedirectHandler redirects(network);
    QString current = url;
    HttpResponse response;
    for (;;) {
        if (stopRequested(config))
            return {std::nullopt, QStringLiteral("shutting down")};
        response = network.exchange(hopRequest(current, config, network));
        if (response.redirect_location.isEmpty())
            break;
        if (const auto refusal = redirects.redirect_request(response.status, response.redirect_location))
            return {std::nullopt, *refusal};
        // Reached only when the handler had no objection, so an unchecked address never becomes
        // the next request.
        current = response.redirect_location;
    }
    if (!response.ok)
        return {std::nullopt, response.error};
    if (response.status != 200)
        return {};
    // The limit matches get_cached_favicon_path, which ignores files of MIN_FAVICON_BYTES or less;
    // a body of exactly that size would be stored and then never found.
    if (response.body.size() <= MIN_FAVICON_BYTES || !_validate_image_bytes(response.body, MIN_FAVICON_BYTES + 1))
        return {};

    QString writeError;
    if (!write_file_atomically(cachePath, response.body, &writeError))
        return {std::nullopt, writeError};
    qCInfo(lcWebIcons).noquote() << QStringLiteral("[web_icons] Successfully fetched favicon for %1 (%2 bytes)")
                                        .arg(domain)
                                        .arg(response.body.size());
    return {cachePath, {}};
}

// A cached file counts only when it still loads; a broken one is removed so
// that this fetch replaces it.
std::optional<QString> usableCachedFavicon(const QString &domain)
{
    // load_cached_favicon deletes a file it cannot decode, so the path is handed out only after a
    // successful load.
    const auto cached = get_cached_favicon_path(domain);
    if (cached && !load_cached_favicon(*cached).isNull())
        return cached;
    return std::nullopt;
}

} // namespace

QStringList favicon_candidates(const QString &domain, const FaviconSources &sources)
{
    const QString site = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("https://") + domain));
    return {
        sources.favicon_service + QStringLiteral("/s2/favicons?domain_url=") + site + QStringLiteral("&sz=128"),
        sources.static_favicon_service +
            QStringLiteral("/faviconV2?client=SOCIAL&type=FAVICON&fallback_opts=TYPE,SIZE,URL&url=") + site +
            QStringLiteral("&size=128"),
        sources.icon_service + QStringLiteral("/ip3/") + domain + QStringLiteral(".ico"),
        QStringLiteral("https://") + domain + QStringLiteral("/favicon.ico"),
    };
}

QList<QPair<QByteArray, QByteArray>> favicon_request_headers()
{
    return {
        {"User-Agent", "Kestrune/" KESTRUNE_VERSION " (+https://kestrune.app)"},
        {"Accept", "image/avif,image/webp,image/apng,image/svg+xml,image/*,*/*;q=0.8"},
    };
}

std::optional<QString> fetch_favicon(const QString &url_or_domain, const FaviconFetchConfig &config)
{
    if (!url_or_domain.contains(u'.'))
        return std::nullopt;
    const QString domain = extract_domain(url_or_domain);
    if (domain.isEmpty())
        return std::nullopt;
    if (const auto cached = usableCachedFavicon(domain))
        return cached;
    if (!is_favicon_fetching_enabled())
        return std::nullopt;

    // The file is named after the domain, not the candidate, so whichever source answers fills the
    // same cache entry.
    const QString cachePath = _favicon_cache_path(domain);
    const OutboundNetwork &network = config.network ? *config.network : system_network();
    for (const QString &candidate : favicon_candidates(domain, config.sources)) {
        // tryCandidate asks again before each request, but only after resolving the name; asking
        // here spares that lookup once a stop is set.
        if (stopRequested(config))
            break;
        const CandidateResult result = tryCandidate(candidate, domain, cachePath, config, network);
        if (result.path)
            return result.path;
        if (!result.failure.isEmpty())
            qCDebug(lcWebIcons).noquote() << QStringLiteral("[web_icons] Favicon candidate %1 failed: %2")
                                                 .arg(loggable_url(candidate), result.failure);
    }
    return std::nullopt;
}

} // namespace kestrune::core
