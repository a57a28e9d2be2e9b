/*
 * Decides whether an http or https address may be requested, judging first the text of its host
 * and then the addresses the name resolves to. _validate_resolved_url splits the address, passes
 * the host to _is_disallowed_host and resolves only what that lets through; SafeRedirectHandler
 * sends each redirect target down the same path and bounds the chain. The block tests, literal
 * parsers and IDNA conversion beneath them keep no state; the handler alone remembers something,
 * the targets it has let through. A bad port is reported by a thrown std::invalid_argument, not by
 * false, so callers must be ready to catch it.
 */
#include "core/web/web_guards.h"

#include "base/textnum.h"
#include "core/web/url_split.h"
#include "core/web/web_outbound.h"

#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <idna.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace kestrune::core {

namespace {

const std::array<QLatin1String, 2> kRefusedNames{QLatin1String("localhost"), QLatin1String("localhost.localdomain")};

// The leading dot ties each ending to a whole label: "nas.lan" matches ".lan", "mylan" does not.
const std::array<QLatin1String, 11> kRefusedEndings{
    QLatin1String(".local"),    QLatin1String(".localhost"), QLatin1String(".localdomain"),
    QLatin1String(".internal"), QLatin1String(".intranet"),  QLatin1String(".corp"),
    QLatin1String(".lan"),      QLatin1String(".home"),      QLatin1String(".home.arpa"),
    QLatin1String(".arpa"),     QLatin1String(".private")};

// The comparison is case-sensitive and exact, so the name must arrive lower-cased and without
// trailing dots.
bool isLocalOnlyName(const QString &name)
{
    for (const QLatin1String refused : kRefusedNames) {
        if (name == refused)
            return true;
    }
    for (const QLatin1String ending : kRefusedEndings) {
        if (name.endsWith(ending))
            return true;
    }
    return false;
}

// ---- address blocks -------------------------------------------------------

quint32 ipv4Value(const IpAddress &ip, int offset = 0)
{
    return (quint32(ip.bytes[offset]) << 24) | (quint32(ip.bytes[offset + 1]) << 16) |
           (quint32(ip.bytes[offset + 2]) << 8) | quint32(ip.bytes[offset + 3]);
}

bool inV4(quint32 address, quint32 network, int prefix)
{
    const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
    return (address & mask) == (network & mask);
}

constexpr quint32 v4(int a, int b, int c, int d)
{
    return (quint32(a) << 24) | (quint32(b) << 16) | (quint32(c) << 8) | quint32(d);
}

bool isDisallowedV4(quint32 a)
{
    struct Block
    {
        quint32 network;
        int prefix;
    };
    static constexpr Block refused[] = {
        {v4(0, 0, 0, 0), 8},      {v4(10, 0, 0, 0), 8},     {v4(172, 16, 0, 0), 12},  {v4(192, 168, 0, 0), 16},
        {v4(100, 64, 0, 0), 10},  {v4(127, 0, 0, 0), 8},    {v4(169, 254, 0, 0), 16}, {v4(192, 0, 2, 0), 24},
        {v4(198, 51, 100, 0), 24}, {v4(203, 0, 113, 0), 24}, {v4(198, 18, 0, 0), 15},  {v4(224, 0, 0, 0), 4},
        {v4(240, 0, 0, 0), 4},
    };
    for (const Block &block : refused) {
        if (inV4(a, block.network, block.prefix))
            return true;
    }
    // The protocol-assignment block holds two globally reachable anycast
    // addresses.
    if (inV4(a, v4(192, 0, 0, 0), 24))
        return a != v4(192, 0, 0, 9) && a != v4(192, 0, 0, 10);
    return false;
}

// Whether the first `prefix` bits of the address equal those of `network`.
bool inV6(const std::array<quint8, 16> &address, const std::array<quint8, 16> &network, int prefix)
{
    for (int bit = 0; bit < prefix; bit += 8) {
        const int bits = std::min(8, prefix - bit);
        // The last byte may count only in part. For prefix 3 the mask is 0xE0, so first bytes 0x20
        // to 0x3F match 2000::/3; for prefix 23 the third byte is compared under 0xFE.
        const quint8 mask = quint8(0xFF << (8 - bits));
        if ((address[bit / 8] & mask) != (network[bit / 8] & mask))
            return false;
    }
    return true;
}

// Groups left out at the end are zero: {0x2001, 0x0db8} gives 20 01 0d b8 and twelve zero bytes.
// More than eight groups would write past the array.
std::array<quint8, 16> v6(std::initializer_list<quint16> groups)
{
    std::array<quint8, 16> bytes{};
    int i = 0;
    for (const quint16 group : groups) {
        bytes[i++] = quint8(group >> 8);
        bytes[i++] = quint8(group & 0xFF);
    }
    return bytes;
}

bool isV4Mapped(const std::array<quint8, 16> &b)
{
    for (int i = 0; i < 10; ++i) {
        if (b[i] != 0)
            return false;
    }
    return b[10] == 0xFF && b[11] == 0xFF;
}

// The exceptions inside 2001::/23, which isDisallowedV6 otherwise refuses; it asks only for
// addresses in that block. The two /28 tests cover 2001:20:: up to 2001:3f:: and what lies under
// them.
bool isGloballyReachableProtocolAssignment(const std::array<quint8, 16> &b)
{
    return b == v6({0x2001, 0x1, 0, 0, 0, 0, 0, 0x1}) || b == v6({0x2001, 0x1, 0, 0, 0, 0, 0, 0x2}) ||
           inV6(b, v6({0x2001, 0x3}), 32) || inV6(b, v6({0x2001, 0x4, 0x112}), 48) ||
           inV6(b, v6({0x2001, 0x20}), 28) || inV6(b, v6({0x2001, 0x30}), 28);
}

bool isDisallowedV6(const std::array<quint8, 16> &b)
{
    // Only 2000::/3 holds global unicast space; everything outside it is
    // reserved, unique-local, link-local or multicast.
    if (!inV6(b, v6({0x2000}), 3))
        return true;
    // This block ends at 2001:1ff, so 2001:db8 is outside it and needs its own test below.
    if (inV6(b, v6({0x2001}), 23))
        return !isGloballyReachableProtocolAssignment(b);
    return inV6(b, v6({0x2001, 0x0db8}), 32) || inV6(b, v6({0x3fff}), 20) || inV6(b, v6({0x2002}), 16);
}

// ---- literal parsing ------------------------------------------------------

std::optional<quint32> parseStrictV4(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part[0] == u'0'))
            return std::nullopt;
        int number = 0;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            number = number * 10 + (c.unicode() - u'0');
        }
        if (number > 255)
            return std::nullopt;
        value = (value << 8) | quint32(number);
    }
    return value;
}

std::optional<std::array<quint8, 16>> parseStrictV6(const QString &text)
{
    QString address = text;
    const qsizetype percent = text.indexOf(u'%');
    if (percent >= 0) {
        // The zone must be present after "%" but is then dropped: "fe80::1%eth0" yields the bytes
        // of fe80::1, and "fe80::1%" is no literal.
        const QString zone = text.mid(percent + 1);
        if (zone.isEmpty() || zone.contains(u'%'))
            return std::nullopt;
        address = text.left(percent);
    }
    // The C library's parser follows RFC 4291 section 2.2 exactly, the
    // dotted IPv4 tail included; it sees ASCII only.
    for (const QChar c : address) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
    }
    std::array<quint8, 16> bytes{};
    if (inet_pton(AF_INET6, address.toLatin1().constData(), bytes.data()) != 1)
        return std::nullopt;
    return bytes;
}

// One part of the classic inet_aton form: decimal, octal after a leading 0,
// hexadecimal after 0x or 0X ("0x" alone reads as 0, as the C library does).
std::optional<quint64> parseAtonPart(QStringView part)
{
    if (part.isEmpty() || part[0] < u'0' || part[0] > u'9')
        return std::nullopt;
    int base = 10;
    qsizetype pos = 0;
    // A lone "0" leaves no digits for the loop and yields 0. "08" is refused, since 8 is no octal
    // digit.
    if (part[0] == u'0') {
        pos = 1;
        if (pos < part.size() && (part[pos] == u'x' || part[pos] == u'X')) {
            base = 16;
            ++pos;
        } else {
            base = 8;
        }
    }
    quint64 value = 0;
    for (; pos < part.size(); ++pos) {
        const char16_t c = part[pos].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * quint64(base) + quint64(digit);
        // Checked after each digit, so value is at most 0xFFFFFFFF before it is multiplied by 16
        // or less, and 64 bits cannot overflow however long the text is.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return value;
}

// Accepts one to four parts, so "127.1" and "2130706433" both give 127.0.0.1.
std::optional<quint32> parseAtonV4(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.isEmpty() || parts.size() > 4)
        return std::nullopt;
    std::vector<quint64> values;
    for (const QString &part : parts) {
        const auto value = parseAtonPart(part);
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    // Every part but the last is one byte; the last fills the rest.
    quint32 address = 0;
    const int leading = int(values.size()) - 1;
    for (int i = 0; i < leading; ++i) {
        if (values[i] > 0xFF)
            return std::nullopt;
        address |= quint32(values[i]) << (24 - 8 * i);
    }
    // For "10.1.256" two leading parts leave 16 bits; 256 fits and the result is 10.1.1.0. With a
    // single part all 32 bits are left, and parseAtonPart has already kept the value within them.
    const int restBits = 32 - 8 * leading;
    const quint64 last = values.back();
    if (restBits < 32 && last >= (quint64(1) << restBits))
        return std::nullopt;
    return address | quint32(last);
}

IpAddress fromV4(quint32 value)
{
    IpAddress ip;
    ip.bytes[0] = quint8(value >> 24);
    ip.bytes[1] = quint8(value >> 16);
    ip.bytes[2] = quint8(value >> 8);
    ip.bytes[3] = quint8(value);
    return ip;
}

// ---- host text --------------------------------------------------------------

bool isLabelSeparator(char32_t c)
{
    return c == U'.' || c == U'\u3002' || c == U'\uFF0E' || c == U'\uFF61';
}

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

// IDNA 2003 ToASCII of a whole name (AllowUnassigned on, STD3 rules off).
// A name of ASCII characters is kept as it stands once its labels pass the
// length rule; other labels go through nameprep and Punycode.
std::optional<QString> idnaToAscii(const QString &name)
{
    if (isAscii(name)) {
        const QStringList labels = name.split(u'.');
        for (qsizetype i = 0; i < labels.size(); ++i) {
            const qsizetype length = labels[i].size();
            const bool last = i + 1 == labels.size();
            // Only the last label may be empty: "example.com." is kept with its dot, "a..b" is
            // refused.
            if (length > 63 || (!last && length == 0))
                return std::nullopt;
        }
        return name;
    }
    // Labels are split before encoding, because the ideographic and full-width dots separate them
    // too and come out as "." in the joined name.
    std::vector<std::vector<uint32_t>> labels(1);
    for (const char32_t c : name.toUcs4()) {
        if (isLabelSeparator(c))
            labels.emplace_back();
        else
            labels.back().push_back(uint32_t(c));
    }
    // One trailing separator is dropped here, unlike on the ASCII path: "bücher.de." becomes
    // "xn--bcher-kva.de".
    if (labels.size() > 1 && labels.back().empty())
        labels.pop_back();
    QStringList encoded;
    for (const auto &label : labels) {
        if (label.empty())
            return std::nullopt;
        // Room for the longest label, 63 characters, and the closing zero.
        char out[64] = {};
        if (idna_to_ascii_4i(label.data(), label.size(), out, IDNA_ALLOW_UNASSIGNED) != IDNA_SUCCESS)
            return std::nullopt;
        encoded.append(QString::fromLatin1(out));
    }
    return encoded.join(u'.');
}

QString removeTrailingDots(QString text)
{
    while (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// Takes any number of brackets off both ends, paired or not, and leaves those in the middle:
// "[[::1]]" becomes "::1".
QString removeBrackets(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto isBracket = [](QChar c) { return c == u'[' || c == u']'; };
    while (begin < end && isBracket(text[begin]))
        ++begin;
    while (end > begin && isBracket(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool holdsControlOrSpace(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x20 || textnum::is_space(c))
            return true;
    }
    return false;
}

// The port text of a network location: after the closing bracket of an IPv6
// literal, else after the first ":" of the host part. Empty when none.
QString portText(const QString &netloc)
{
    const QString hostPart = netloc.section(u'@', -1);
    const qsizetype open = hostPart.indexOf(u'[');
    if (open >= 0) {
        // Everything after the first "]" is kept: "[::1]:8080" leaves ":8080", and the port is
        // "8080". The colons inside the literal are never taken for a port mark.
        const QString afterBracket = hostPart.mid(open + 1).section(u']', 1);
        const qsizetype colon = afterBracket.indexOf(u':');
        return colon < 0 ? QString() : afterBracket.mid(colon + 1);
    }
    const qsizetype colon = hostPart.indexOf(u':');
    return colon < 0 ? QString() : hostPart.mid(colon + 1);
}

// An absent port and port 0 both yield the scheme's default, 443 for https and 80 otherwise. Text
// that is no number throws, so "h:80:90" fails on its second colon.
quint16 portToResolve(const QString &scheme, const QString &netloc)
{
    const QString text = portText(netloc);
    const quint16 fallback = scheme == QLatin1String("https") ? 443 : 80;
    if (text.isEmpty())
        return fallback;
    quint32 port = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            throw std::invalid_argument("Port could not be cast to integer value");
        port = port * 10 + quint32(c.unicode() - u'0');
        // Tested per digit, so a long run of digits throws before port can overflow.
        if (port > 65535)
            throw std::invalid_argument("Port out of range 0-65535");
    }
    return port == 0 ? fallback : quint16(port);
}

bool resolvedAddressAllowed(const QString &address)
{
    if (address.isEmpty())
        return false;
    // The zone is cut off before parsing. Text that is no literal counts as refused, so an odd
    // resolver answer cannot pass.
    const auto ip = _parse_ip_literal(address.section(u'%', 0, 0));
    return ip && !_is_disallowed_ip(*ip);
}

} // namespace

std::optional<QString> idna_to_ascii(const QString &name)
{
    return idnaToAscii(name);
}

bool _is_disallowed_ip(const IpAddress &ip)
{
    if (!ip.is_v6)
        return isDisallowedV4(ipv4Value(ip));
    if (isV4Mapped(ip.bytes))
        return isDisallowedV4(ipv4Value(ip, 12));
    // 6to4 and Teredo fall inside refused blocks already, so the carried
    // address cannot make them acceptable.
    return isDisallowedV6(ip.bytes);
}

// Tries the strict dotted form, then IPv6, then the looser inet_aton form, which picks up short,
// octal and hexadecimal spellings. Nothing means the text is a name.
std::optional<IpAddress> _parse_ip_literal(const QString &host_token)
{
    if (host_token.isEmpty())
        return std::nullopt;
    if (const auto value = parseStrictV4(host_token))
        return fromV4(*value);
    if (const auto bytes = parseStrictV6(host_token))
        return IpAddress{.is_v6 = true, .bytes = *bytes};
    if (host_token.contains(QChar(0)))
        return std::nullopt;
    if (const auto value = parseAtonV4(host_token))
        return fromV4(*value);
    return std::nullopt;
}

bool _is_disallowed_host(const QString &hostname)
{
    // NFKC turns full-width letters, digits and dots into ASCII, so it must run before the dots
    // are trimmed and the names compared.
    const QString host =
        removeTrailingDots(textnum::strip(hostname).normalized(QString::NormalizationForm_KC)).toLower();
    if (host.isEmpty() || holdsControlOrSpace(host) || isLocalOnlyName(host))
        return true;

    const QString bare = removeBrackets(host);
    const auto encoded = idnaToAscii(bare);
    if (!encoded)
        return true;
    const QString ascii = encoded->toLower();

    // Both spellings are tested because encoding can reveal a literal: "127。0。0。1" does not parse
    // as written, but its ASCII form is 127.0.0.1. The first candidate that is a literal settles
    // the answer.
    for (const QString &candidate : {bare, ascii}) {
        if (isLocalOnlyName(candidate))
            return true;
        if (const auto ip = _parse_ip_literal(candidate))
            return _is_disallowed_ip(*ip);
    }
    // A name without a dot, such as "router", is refused. Literals without one, such as
    // "2130706433" or an IPv6 address, have been decided in the loop.
    return !ascii.contains(u'.');
}

bool _validate_resolved_url(const QString &url, const OutboundNetwork &network)
{
    const auto parts = split_url(url);
    if (!parts || (parts->scheme != QLatin1String("http") && parts->scheme != QLatin1String("https")))
        return false;
    const auto hostname = url_hostname(*parts);
    if (!hostname)
        return false;
    const QString host = textnum::strip(*hostname);
    if (host.isEmpty() || _is_disallowed_host(host))
        return false;
    // The name is folded with NFKC as in _is_disallowed_host, so the resolver is not asked about a
    // spelling other than the one judged. The result is ASCII, and toLatin1 below loses nothing.
    const auto ascii = idnaToAscii(removeBrackets(host).normalized(QString::NormalizationForm_KC));
    if (!ascii)
        return false;
    // Can throw. It comes after the host checks, so a refused host gives false whatever its port,
    // and before the lookup, so a bad port costs no resolving.
    const quint16 port = portToResolve(parts->scheme, parts->netloc);

    const auto addresses = network.resolve(ascii->toLatin1(), port);
    // A failed lookup and an empty answer both refuse the address; the loop below would otherwise
    // let an empty list through.
    if (!addresses || addresses->isEmpty())
        return false;
    // One refused address is enough: the connection may pick any of them.
    for (const QString &address : *addresses) {
        if (!resolvedAddressAllowed(address))
            return false;
    }
    return true;
}

SafeRedirectHandler::SafeRedirectHandler(const OutboundNetwork &network)
    : m_network(network)
{
}

// Returns the reason for refusing a redirect, or nothing when it may be followed. The target is
// checked anew even when seen before, because its name may resolve differently by then.
std::optional<QString> SafeRedirectHandler::redirect_request(long status, const QString &target)
{
    try {
        if (!_validate_resolved_url(target, m_network))
            return QStringLiteral("Blocked unsafe favicon redirect to ") + target;
    } catch (const std::invalid_argument &error) {
        return QString::fromUtf8(error.what());
    }
    // A target not yet seen counts as 0, so each one passes max_repeats times and is refused on
    // the next. The size counts distinct targets; once it reaches max_redirections, repeats are
    // refused as well.
    if (m_visited.value(target) >= max_repeats || m_visited.size() >= max_redirections)
        return QStringLiteral("HTTP Error %1: redirect loop").arg(status);
    // Counted only after both tests, so refused targets leave no trace.
    ++m_visited[target];
    return std::nullopt;
}

} // namespace kestrune::core
