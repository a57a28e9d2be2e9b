#pragma once

// The network as the favicon requests see it: the name resolver the guard
// asks, the check every connection's real peer must pass, and one HTTP
// exchange. The product object is this class itself (the system resolver,
// the address guard, libcurl). Tests derive from it to reach a loopback
// server; nothing in the product can loosen the checks, since each request
// asks the object it was handed.

#include <QStringList>
#include <QtGlobal>

#include <optional>

class QByteArray;
class QHostAddress;

namespace kestrune::core {

struct HttpRequest;
struct HttpResponse;

class OutboundNetwork
{
public:
    virtual ~OutboundNetwork();

    // The addresses a host name resolves to for a stream connection, as
    // numeric text (an IPv6 address may carry "%zone"), in the resolver's
    // order. Nothing when the resolver fails, an unknown name included.
    virtual std::optional<QStringList> resolve(const QByteArray &ascii_host, quint16 port) const;

    // Whether a connection to this peer may be opened. Asked with the
    // address actually connected to, so a name that resolves differently
    // at connect time than during the guard's check still cannot reach a
    // refused address.
    virtual bool peer_allowed(const QHostAddress &peer) const;

    // One exchange; the caller decides about redirects.
    virtual HttpResponse exchange(const HttpRequest &request) const;
};

// The product network: the system resolver, the address guard, libcurl.
const OutboundNetwork &system_network();

} // namespace kestrune::core
