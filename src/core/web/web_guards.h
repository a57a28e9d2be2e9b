#pragma once

// The host guard of web links: which host names and address literals must
// never be contacted nor shown as a web site's domain. It refuses names that
// only make sense on the local machine or network and address literals in
// the blocks that are not globally reachable, however the literal is
// written (short IPv4 forms, hexadecimal, octal, one whole number, IPv4
// carried inside IPv6). The host and address rules are pure functions over
// text; only the whole-address check asks a resolver.

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

namespace kestrune::core {

class OutboundNetwork;

// An IPv4 or IPv6 address. The zone of a scoped IPv6 literal plays no part
// in any test and is not kept.
struct IpAddress
{
    bool is_v6 = false;
    // IPv4 uses the first four bytes, in network order.
    std::array<quint8, 16> bytes{};

    bool operator==(const IpAddress &) const = default;
};

// IDNA 2003 ToASCII of a host name (AllowUnassigned on, STD3 rules off): a
// name of ASCII characters stands as it is once its labels pass the length
// rule, other labels go through nameprep and Punycode. Nothing when IDNA
// cannot encode the name.
std::optional<QString> idna_to_ascii(const QString &name);

// True when the address must not be contacted: private, loopback,
// link-local, multicast, reserved, unspecified, the shared address space,
// and IPv6 addresses that carry a refused IPv4 address (mapped, 6to4,
// Teredo).
bool _is_disallowed_ip(const IpAddress &ip);

// The address a host token denotes: the strict dotted IPv4 and RFC 4291
// IPv6 forms (with an optional zone), else the classic inet_aton forms
// (one to four parts, decimal, octal with a leading 0, hexadecimal with
// 0x). Anything else gives nothing.
std::optional<IpAddress> _parse_ip_literal(const QString &host_token);

// True when a host (no scheme, user-info or port) must not be contacted:
// empty, holding control characters or white space, local-only names and
// endings, a single label, a name IDNA cannot encode, or an address literal
// that _is_disallowed_ip refuses. Checked both as written (after NFKC) and
// in its IDNA ASCII form.
bool _is_disallowed_host(const QString &hostname);

// True when a whole address may be requested: http or https, a host the
// host guard allows, and every address the name resolves to allowed. A
// resolver failure or an empty answer refuses. The port (443 or 80 when
// absent or 0) must be ASCII digits up to 65535, otherwise
// std::invalid_argument is thrown.
bool _validate_resolved_url(const QString &url, const OutboundNetwork &network);

// Redirect policy of one request: each target is checked like the first
// address, then the chain is cut when a target has already been reached
// max_repeats times or max_redirections distinct targets have been reached.
class SafeRedirectHandler
{
public:
    static constexpr int max_redirections = 4;
    static constexpr int max_repeats = 4;

    explicit SafeRedirectHandler(const OutboundNetwork &network);

    // Judges a redirect answer (its status and its target, already joined
    // to the current address). Nothing when it may be followed, else why
    // the request fails.
    std::optional<QString> redirect_request(long status, const QString &target);

private:
    const OutboundNetwork &m_network;
    QHash<QString, int> m_visited;
};

} // namespace kestrune::core
