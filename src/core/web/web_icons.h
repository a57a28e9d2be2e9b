#pragma once

// Web links: the stored form of an address, the domain under which its
// favicon is kept, a suggested display title, the popular websites the
// add-website dialog offers, and the favicon cache on disk with the switch
// that allows fetching favicons online.
//
// The address functions are pure text functions: no network, no disk, no
// shared state, and no input makes them throw. A refusal is always the empty
// text. The guards live in web_guards.h, the fetching in
// web_favicon_fetch.h and web_favicon_worker.h.

#include <QLatin1String>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <utility>

class QImage;

namespace kestrune::core {

// A fetched or cached favicon this small or smaller is a placeholder, not
// a picture.
inline constexpr qint64 MIN_FAVICON_BYTES = 100;

// Display titles of well-known services, keyed by their lower-case host
// without "www.". Looked up by exact key only.
extern const std::array<std::pair<QLatin1String, QLatin1String>, 34> WELL_KNOWN_TITLES;

// The title stored under exactly that key, or nothing.
std::optional<QString> well_known_title(const QString &key);

// The trimmed address when it is http(s) (kept as typed), "https://" put in
// front of a bare address, and the empty text for an empty value or any
// other scheme (also a host with a port that starts with a letter: the part
// before the colon reads as a scheme).
QString normalize_url(const QString &url);

// The lower-case host without one leading "www.", or the empty text when
// there is no host or the host guard refuses it. The host keeps its script
// (no punycode form is returned).
QString extract_domain(const QString &url);

// A title from the address's last path segment, else the well-known title,
// else the capitalised first label of the domain. Empty when there is no
// domain.
QString suggest_title_from_url(const QString &url);

// ---- popular websites ---------------------------------------------------------

struct PopularWebsite
{
    QLatin1String name;
    QLatin1String url;
    QLatin1String category;
};

// The websites the add-website dialog offers, in display order.
extern const std::array<PopularWebsite, 22> POPULAR_WEBSITES;

struct WebsiteSuggestion
{
    QString name;
    QString url;
    QString category;

    bool operator==(const WebsiteSuggestion &) const = default;
};

// The rows whose name, address or category holds the trimmed, lower-cased
// query (at least two characters), in table order. `timeout` is accepted for
// callers that pass one; the search never touches the network.
QList<WebsiteSuggestion> search_website_suggestions(const QString &query, double timeout = 3.0);

// The live website search is wired but inert: it returns at once and starts
// and emits nothing.
void async_search_websites(const QString &query);

// ---- favicon cache --------------------------------------------------------------

// The domain a favicon is kept under: extract_domain of text holding a dot,
// else the text lower-cased and trimmed.
QString favicon_domain(const QString &url_or_domain);

// <data folder>/favicons_v2, created with its parents on every call; throws
// std::filesystem::filesystem_error when it cannot be made.
QString get_favicons_dir();

// The cache file of a domain, whether or not it exists, named from the
// domain as written when it is ASCII, else from its IDNA ASCII form (as
// written when IDNA cannot encode it): characters outside A-Z, a-z, 0-9,
// "_", "-" and "." become "_", a name of more than 120 characters is cut
// to 80 plus "_" and 16 hex digits of that text's SHA-1, and ".png" is
// added whatever the picture's format.
QString _favicon_cache_path(const QString &domain);

// The cached favicon file of an address or domain when it exists and holds
// more than 100 bytes.
std::optional<QString> get_cached_favicon_path(const QString &url_or_domain);

// Loads a cached favicon as a raster picture; a null image when it cannot
// be loaded. Such a file (damaged, cut short, not a raster format) is
// deleted, so that the next request fetches the favicon again instead of
// trusting the broken file for ever.
QImage load_cached_favicon(const QString &path);

// The process-wide switch for fetching favicons online; on at start. While
// off nothing is downloaded, but cached favicons are still used.
void set_favicon_fetching_enabled(bool enabled);
bool is_favicon_fetching_enabled();

} // namespace kestrune::core
