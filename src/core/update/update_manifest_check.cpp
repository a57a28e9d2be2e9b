#include "core/update/update_checks.h"

#include "base/textnum.h"
#include "core/net/http_client.h"
#include "core/update/manifest_json.h"
#include "core/update/update_config.h"
#include "core/update/update_fetch.h"
#include "core/update/update_manifest.h"
#include "core/update/update_signature.h"
#include "core/net/wallpaper_guards.h"

#include <chrono>

namespace kestrune::core {

namespace {

HttpRequest manifest_request(const QString &url, const UpdateCheckOptions &options)
{
    const int timeout_s = options.timeout_s;
    HttpRequest request;
    request.url = url;
    request.stop = options.stop;
    for (const ClientHeader &header : KESTRUNE_CLIENT_HEADERS)
        request.headers.append({QByteArray(header.name), QByteArray(header.value)});
    // One bound for the connection and one for the whole exchange, so a
    // server that trickles its reply cannot hold the worker longer.
    request.connect_timeout = std::chrono::seconds(timeout_s);
    request.total_timeout = std::chrono::seconds(timeout_s);
    // Whatever follows the cap is not read; the cut body then fails to
    // parse unless only white space was left out.
    request.max_body_bytes = MAX_MANIFEST_BYTES;
    request.cut_body_at_cap = true;
    return request;
}

QByteArray fetch_manifest_bytes(const QString &url, const UpdateCheckOptions &options, const UpdaterConfig &config)
{
    // Each hop passes the address rule as the first address did: a
    // manifest comes from the update hosts only, as a package does.
    const HttpResponse response = fetch_checking_hops(manifest_request(url, options), config.fetch,
                                                      [&config](const QString &hop) {
                                                          _validate_update_url(hop, config.allowed_hosts);
                                                      });
    if (response.stopped || (options.stop && options.stop->load()))
        throw UpdateCheckError("The update check was stopped.");
    if (!response.ok)
        throw UpdateCheckError(response.error.isEmpty() ? "The update manifest could not be fetched."
                                                        : response.error.toStdString());
    if (response.status < 200 || response.status > 299)
        throw UpdateCheckError(QStringLiteral("HTTP status %1").arg(response.status).toStdString());
    return response.body;
}

} // namespace

UpdateInfo check_for_updates(const UpdateCheckOptions &options, const UpdaterConfig &config)
{
    if (is_store_managed_updates())
        throw UpdateCheckError("Updates are managed by the Microsoft Store.");
    if (options.stop && options.stop->load())
        throw UpdateCheckError("The update check was stopped.");
    const QString url = options.manifest_url.value_or(config.manifest_url);
    _validate_update_url(url, config.allowed_hosts);

    const QByteArray bytes = fetch_manifest_bytes(textnum::strip(url), options, config);
    const JsonValue manifest = parse_manifest_json(decode_strict_utf8(bytes));
    if (!verify_manifest_signature(manifest, config.key))
        throw InvalidUpdateError(QStringLiteral("Update manifest signature verification failed."));

    UpdateInfo info = resolve_manifest_for_platform(manifest, options.current_version, options.platform_key);
    info.from_verified_manifest = true;
    return info;
}

} // namespace kestrune::core
