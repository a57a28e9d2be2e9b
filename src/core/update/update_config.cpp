/*
 * Turns build definitions into the allowed hosts, manifest address and signing key, joins them in
 * one configuration and applies the address rule. The accessors compute their values on first use
 * and keep them, so a later change to the environment has no effect, and they may call each other
 * without depending on start-up order.
 */
#include "core/update/update_config.h"

#include "base/runtime.h"
#include "base/textnum.h"
#include "core/net/http_client.h"
#include "core/net/wallpaper_guards.h"

#include <QUrl>

#ifndef KESTRUNE_UPDATE_HOSTS
#error "KESTRUNE_UPDATE_HOSTS comes from the build settings (src/CMakeLists.txt)"
#endif

namespace kestrune::core {

// The message is stored as UTF-8, so what() has to be read back as UTF-8.
InvalidUpdateError::InvalidUpdateError(const QString &message)
    : std::invalid_argument(message.toStdString())
{
}

const QStringList &ALLOWED_UPDATE_HOSTS()
{
    static const QStringList hosts = [] {
        QStringList names;
        // " A.example ,b.example," gives "a.example" and "b.example"; lower case matters because
        // the later lookup is case-sensitive.
        for (const QString &name : QStringLiteral(KESTRUNE_UPDATE_HOSTS).split(u',', Qt::SkipEmptyParts))
            names.append(name.trimmed().toLower());
        return names;
    }();
    return hosts;
}

const QString &PROD_UPDATE_MANIFEST_URL()
{
    static const QString url = QStringLiteral(KESTRUNE_PROD_UPDATE_MANIFEST_URL);
    return url;
}

const UpdateSigningKey &BUILT_IN_UPDATE_KEY()
{
    static const UpdateSigningKey key{QByteArrayLiteral(KESTRUNE_UPDATE_KEY_X), QByteArrayLiteral(KESTRUNE_UPDATE_KEY_Y),
                                      QByteArrayLiteral(KESTRUNE_UPDATE_SIGNING_PREFIX)};
    return key;
}

QString update_manifest_url(bool packaged, const std::optional<QString> &variable, const QString &cdn_base)
{
    // Tested first, so neither the variable nor the base can redirect a packaged build.
    if (packaged)
        return PROD_UPDATE_MANIFEST_URL();
    if (variable)
        return *variable;
    QString base = cdn_base;
    // Avoids a doubled slash: a base ending in "host//" becomes "host/u/version.json".
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/u/version.json");
}

const QString &DEFAULT_UPDATE_MANIFEST_URL()
{
    static const QString url = [] {
        const bool packaged = runtime::is_frozen();
        std::optional<QString> variable;
        // A separate test for being set keeps an empty variable apart from an absent one; the
        // empty address it yields is later refused by _validate_update_url.
        if (!packaged && qEnvironmentVariableIsSet("KESTRUNE_UPDATE_URL"))
            variable = qEnvironmentVariable("KESTRUNE_UPDATE_URL");
        return update_manifest_url(packaged, variable, packaged ? QString() : DEFAULT_CDN_BASE_URL());
    }();
    return url;
}

const UpdaterConfig &built_in_updater_config()
{
    static const UpdaterConfig config{ALLOWED_UPDATE_HOSTS(), DEFAULT_UPDATE_MANIFEST_URL(), BUILT_IN_UPDATE_KEY(), {}};
    return config;
}

void _validate_update_url(const QString &url, const QStringList &allowed_hosts)
{
    const QString trimmed = textnum::strip(url);
    if (trimmed.isEmpty())
        throw InvalidUpdateError(QStringLiteral("Empty or invalid update URL rejected."));
    const QUrl parsed(trimmed, QUrl::TolerantMode);
    if (!parsed.isValid())
        throw InvalidUpdateError(parsed.errorString());
    const QString scheme = parsed.scheme().toLower();
    const QString host = parsed.host(QUrl::FullyDecoded).toLower();
    // The whole host must match: with "b.example" allowed, "x.b.example" is refused.
    if (scheme != u"https" || host.isEmpty() || !allowed_hosts.contains(host))
        throw InvalidUpdateError(QStringLiteral("Untrusted update download URL rejected: ") + url);
}

} // namespace kestrune::core
