#pragma once

// A network for favicon tests that sends every request to the loopback test
// server while the request code believes it talks to public hosts. Names are
// resolved from a table; a connection's real peer is 127.0.0.1, so the
// product peer check refuses it unless the test lets loopback peers through
// explicitly. Redirect targets the server gives relative to itself are
// mapped back to the public address the request asked for.

#include "core/net/http_client.h"
#include "core/web/web_favicon_fetch.h"
#include "core/web/web_outbound.h"
#include "support/net/http_test_server.h"

#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace kestrune::test {

class LoopbackNetwork : public core::OutboundNetwork
{
public:
    enum class Peers { product_check, loopback_allowed };

    explicit LoopbackNetwork(const HttpTestServer &server, Peers peers = Peers::loopback_allowed)
        : m_base(server.base_url()), m_peers(peers)
    {
    }

    // Every name not in the table resolves to these; empty: unknown names
    // fail to resolve.
    void resolve_all_to(const QStringList &addresses) { m_default = addresses; }
    void set_addresses(const QString &host, const QStringList &addresses) { m_table.insert(host, addresses); }

    std::optional<QStringList> resolve(const QByteArray &ascii_host, quint16 port) const override
    {
        {
            const QMutexLocker locker(&m_mutex);
            m_lookups.append(QString::fromLatin1(ascii_host) + u':' + QString::number(port));
        }
        const QString host = QString::fromLatin1(ascii_host);
        if (m_table.contains(host))
            return m_table.value(host);
        if (!QHostAddress(host).isNull())
            return QStringList{host};
        if (m_default.isEmpty())
            return std::nullopt;
        return m_default;
    }

    bool peer_allowed(const QHostAddress &peer) const override
    {
        {
            const QMutexLocker locker(&m_mutex);
            m_peers_seen.append(peer.toString());
        }
        if (m_peers == Peers::loopback_allowed && peer.isLoopback())
            return true;
        return core::OutboundNetwork::peer_allowed(peer);
    }

    core::HttpResponse exchange(const core::HttpRequest &request) const override
    {
        const QUrl asked(request.url);
        const QString origin = asked.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
        {
            const QMutexLocker locker(&m_mutex);
            m_urls.append(request.url);
        }
        core::HttpRequest local = request;
        local.url = m_base + request.url.mid(origin.size());
        core::HttpResponse response = core::http_get(local);
        if (response.redirect_location.startsWith(m_base))
            response.redirect_location = origin + response.redirect_location.mid(m_base.size());
        return response;
    }

    QStringList requested_urls() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_urls;
    }
    QStringList lookups() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_lookups;
    }
    QStringList peers_seen() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_peers_seen;
    }

private:
    QString m_base;
    Peers m_peers;
    QStringList m_default{QStringLiteral("93.184.216.34")};
    QHash<QString, QStringList> m_table;
    mutable QMutex m_mutex;
    mutable QStringList m_urls;
    mutable QStringList m_lookups;
    mutable QStringList m_peers_seen;
};

// A favicon configuration whose three services have public-looking names
// (the requests all reach the loopback server through `network`).
inline core::FaviconFetchConfig loopback_favicon_config(std::shared_ptr<const LoopbackNetwork> network)
{
    core::FaviconFetchConfig config;
    config.network = std::move(network);
    config.sources.favicon_service = QStringLiteral("https://s2.favicons.example");
    config.sources.static_favicon_service = QStringLiteral("https://static.favicons.example");
    config.sources.icon_service = QStringLiteral("https://icons.search.example");
    config.timeout = 3.0;
    return config;
}

} // namespace kestrune::test
