#pragma once

// Bringing one web site's favicon into the favicon cache: four sources in a
// fixed order (a favicon service, the same company's static favicon
// service, a privacy search engine's icon service, the site itself), the
// first answer that is a raster picture of more than 100 bytes wins. Every
// address and every redirect target passes the request guards, and every
// connection's real peer is checked again. Blocks; worker threads only.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace kestrune::core {

class OutboundNetwork;

// Where the three favicon services live (base addresses without a trailing
// "/"), and who the requests say they come from.
struct FaviconSources
{
    QString favicon_service = QStringLiteral("https://www.google.com");
    QString static_favicon_service = QStringLiteral("https://t1.gstatic.com");
    QString icon_service = QStringLiteral("https://icons.duckduckgo.com");
};

struct FaviconFetchConfig
{
    // The network every request goes through; the product network when
    // empty.
    std::shared_ptr<const OutboundNetwork> network;
    FaviconSources sources;
    // Seconds each request may take to connect and to complete.
    double timeout = 6.0;
    // Set when the owner shuts down: no further request is started.
    const std::atomic<bool> *stop = nullptr;
};

inline constexpr qint64 FAVICON_MAX_BODY_BYTES = 2097152;

// The four candidate addresses for a domain, in the order they are tried.
QStringList favicon_candidates(const QString &domain, const FaviconSources &sources);

// The two headers every favicon request carries, in order.
QList<QPair<QByteArray, QByteArray>> favicon_request_headers();

// The cache file that now holds the favicon of the address's or domain's
// site, or nothing. A cached file is returned at once, also while fetching
// is switched off; with the switch off nothing is requested. Text without a
// dot is never fetched. Problems of a single source are logged at debug
// level and the next source is tried; only a cache folder that cannot be
// made throws (std::filesystem::filesystem_error).
std::optional<QString> fetch_favicon(const QString &url_or_domain, const FaviconFetchConfig &config = {});

} // namespace kestrune::core
