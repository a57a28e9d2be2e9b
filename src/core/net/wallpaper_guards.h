#pragma once

// Where the content server is, what every request to it carries, and the two
// guards every downloaded catalog name and picture passes before it becomes
// part of an address, a local path or a cached file.

#include <QString>
#include <QtContainerFwd>
#include <QtGlobal>

#include <array>
#include <optional>

class QByteArray;
class QJsonValue;

namespace kestrune::core {

// Largest accepted bodies. A download reads at most the limit plus one byte
// and refuses anything longer; a body of exactly the limit is accepted.
inline constexpr qint64 MAX_CATALOG_BYTES = 2097152;  // 2 MiB
inline constexpr qint64 MAX_IMAGE_BYTES = 26214400;   // 25 MiB

// Decoded pictures may not need more memory than this. A small file can
// declare enormous dimensions, so the declared size is checked before any
// pixel is decoded and the image reader runs under the same limit.
inline constexpr int IMAGE_ALLOCATION_LIMIT_MIB = 256;
inline constexpr int IMAGE_MAX_SIDE_PIXELS = 16384;

struct ClientHeader
{
    const char *name;
    const char *value;
};

// Sent with every catalog, thumbnail, tier-picture and update request, in
// this order, and no other header of the program's own.
inline constexpr std::array<ClientHeader, 2> KESTRUNE_CLIENT_HEADERS{{
    {"User-Agent", "Kestrune-Client/1.6"},
    {"X-Kestrune-Client", "1"},
}};

// The production base address (an HTTPS address whose path is /_kz_cdn, no
// trailing "/"). It is a build setting, KESTRUNE_PROD_CDN_BASE_URL.
const QString &PROD_CDN_BASE_URL();

// The base addresses the program uses. Worked out once, on the first call:
// a development run may point them elsewhere with KESTRUNE_CDN_BASE_URL and
// KESTRUNE_WALLPAPER_URL; a packaged build never reads either variable.
const QString &DEFAULT_CDN_BASE_URL();
const QString &DEFAULT_WALLPAPER_BASE_URL();

struct ContentServerAddresses
{
    QString cdn_base;
    QString wallpaper_base;
};

// The rule behind the two defaults, for a given kind of build and the values
// of the two variables (absent when unset; a set but empty variable is used
// as it is).
ContentServerAddresses content_server_addresses(bool packaged,
                                                const std::optional<QString> &cdnBaseVariable,
                                                const std::optional<QString> &wallpaperBaseVariable);

// Test hook: the two defaults answer with `addresses` for this object's
// lifetime, whatever the environment said when they were first read; the
// previous answer comes back on destruction. Lets the tests of one process
// each point the defaults at their own loopback server.
class ScopedContentServerAddresses
{
public:
    explicit ScopedContentServerAddresses(ContentServerAddresses addresses);
    ~ScopedContentServerAddresses();
    ScopedContentServerAddresses(const ScopedContentServerAddresses &) = delete;
    ScopedContentServerAddresses &operator=(const ScopedContentServerAddresses &) = delete;

private:
    ContentServerAddresses m_addresses;
    const ContentServerAddresses *m_previous;
};

// Addresses below a base: every trailing "/" of the base is removed first,
// and a file name goes in percent-encoded as exactly one path segment, so a
// name holding "?", "#" or "%" cannot change which resource is fetched.
QString url_with_segment(const QString &base, const QString &segment);
// The text with every trailing "/" removed.
QString without_trailing_slashes(QString text);
QString wallpaper_catalog_url(const QString &wallpaperBase);
QString wallpaper_thumbnail_url(const QString &wallpaperBase, const QString &fileName);
QString wallpaper_tier_url(const QString &wallpaperBase, const QString &tier, const QString &fileName);

// CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9.
const QSet<QString> &RESERVED_WIN_NAMES();

// True when the name is one plain picture file name that stays a single path
// component on every system. Anything that is not text is refused.
bool _is_safe_wallpaper_filename(const QString &fname);
bool _is_safe_wallpaper_filename(const QJsonValue &fname);

// True when the bytes are a raster picture of acceptable size: at least
// `min_bytes`, at most MAX_IMAGE_BYTES, with sensible declared dimensions,
// decodable. Nothing is logged; the caller writes the bytes unchanged.
bool _validate_image_bytes(const QByteArray &data, qint64 min_bytes = 100);

} // namespace kestrune::core
