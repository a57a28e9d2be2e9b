/*
 * Resolves host names through getaddrinfo, puts a connection's peer address to the address guard
 * and hands HTTP requests on to http_get. Resolving judges nothing: it gives back numeric text for
 * the caller to test. The class holds no state, so one shared instance serves all callers of
 * system_network.
 */
#include "core/web/web_outbound.h"

#include "core/net/http_client.h"
#include "core/web/web_guards.h"

#include <QByteArray>
#include <QHostAddress>

#include <netdb.h>
#include <sys/socket.h>

#include <memory>

namespace kestrune::core {

namespace {

struct AddrInfoDeleter
{
    void operator()(addrinfo *list) const { freeaddrinfo(list); }
};

std::optional<IpAddress> toIpAddress(const QHostAddress &peer)
{
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    IpAddress ip;
    if (isV4 && peer.protocol() == QAbstractSocket::IPv4Protocol) {
        ip.bytes[0] = quint8(v4 >> 24);
        ip.bytes[1] = quint8(v4 >> 16);
        ip.bytes[2] = quint8(v4 >> 8);
        ip.bytes[3] = quint8(v4);
        return ip;
    }
    if (peer.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    const Q_IPV6ADDR v6 = peer.toIPv6Address();
    ip.is_v6 = true;
    for (int i = 0; i < 16; ++i)
        ip.bytes[i] = v6[i];
    return ip;
}

} // namespace

OutboundNetwork::~OutboundNetwork() = default;

std::optional<QStringList> OutboundNetwork::resolve(const QByteArray &ascii_host, quint16 port) const
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type getaddrinfo would repeat each address for stream, datagram and raw
    // sockets.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray service = QByteArray::number(port);
    if (getaddrinfo(ascii_host.constData(), service.constData(), &hints, &found) != 0)
        return std::nullopt;
    const std::unique_ptr<addrinfo, AddrInfoDeleter> list(found);

    QStringList addresses;
    for (const addrinfo *entry = list.get(); entry; entry = entry->ai_next) {
        char text[NI_MAXHOST] = {};
        // An entry without a readable address counts as an empty one, which
        // the guard refuses.
        if (!entry->ai_addr ||
            getnameinfo(entry->ai_addr, entry->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) {
            addresses.append(QString());
            continue;
        }
        addresses.append(QString::fromLatin1(text));
    }
    return addresses;
}

bool OutboundNetwork::peer_allowed(const QHostAddress &peer) const
{
    const auto ip = toIpAddress(peer);
    // A peer that is neither IPv4 nor IPv6 gives no address here and is refused.
    return ip && !_is_disallowed_ip(*ip);
}

HttpResponse OutboundNetwork::exchange(const HttpRequest &request) const
{
    return http_get(request);
}

const OutboundNetwork &system_network()
{
    static const OutboundNetwork network;
    return network;
}

} // namespace kestrune::core
