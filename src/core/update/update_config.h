#pragma once

// Where updates may come from and how a manifest is proven genuine. The
// program uses the build's settings; a test builds its own configuration
// (its own hosts, key, prefix and transport), so nothing here is read from
// the environment once the program runs.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace kestrune::core {

struct HttpRequest;
struct HttpResponse;

// The most of a manifest response that is read, and the size cap of a
// package download.
inline constexpr qint64 MAX_MANIFEST_BYTES = 1048576;
inline constexpr qint64 MAX_PACKAGE_BYTES = 524288000;

// An address, manifest, file name, size or checksum the updater refuses;
// the message is meant for the user.
class InvalidUpdateError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
    explicit InvalidUpdateError(const QString &message);
};

// The update server's public point on P-256 (big-endian hex, 64 digits
// each) and the 16 bytes it puts before the text it signs.
struct UpdateSigningKey
{
    QByteArray qx_hex;
    QByteArray qy_hex;
    QByteArray prefix;
};

struct UpdaterConfig
{
    // Host names, lower case, compared exactly.
    QStringList allowed_hosts;
    QString manifest_url;
    UpdateSigningKey key;
    // One GET; empty means the program's HTTPS client.
    std::function<HttpResponse(const HttpRequest &)> fetch;
};

// The build settings.
const QStringList &ALLOWED_UPDATE_HOSTS();
const QString &PROD_UPDATE_MANIFEST_URL();
const UpdateSigningKey &BUILT_IN_UPDATE_KEY();

// The manifest address of this run, worked out once: a packaged build
// always uses the production address; a development run takes
// KESTRUNE_UPDATE_URL when it is set (also when empty), else the content
// server's base with "/u/version.json".
const QString &DEFAULT_UPDATE_MANIFEST_URL();

// The rule behind the default, for a given kind of build, value of the
// variable (absent when unset) and content-server base.
QString update_manifest_url(bool packaged, const std::optional<QString> &variable, const QString &cdn_base);

// The configuration of the running program: the build's hosts and key, the
// default manifest address, the program's HTTPS client.
const UpdaterConfig &built_in_updater_config();

// Returns when `url` is an https address on one of `allowed_hosts`;
// throws InvalidUpdateError otherwise. Every manifest and package address
// passes here before anything is fetched from it.
void _validate_update_url(const QString &url, const QStringList &allowed_hosts);

} // namespace kestrune::core
