/*
 * Exercises the checks on outbound addresses at four stages: a parsed IP literal, a whole URL with
 * its resolved addresses, the peer of a connection, and a chain of redirects. The URL and redirect
 * tests feed the checks through TableResolver, whose table must be filled before the check runs,
 * because a missing name counts as a failed lookup. One test asks the system network to resolve a
 * name instead, and the peer test uses that network's connect-time decision. In the table-driven
 * suites each row becomes a test of its own, named after the row.
 */
#include "core/net/http_client.h"
#include "core/web/web_guards.h"
#include "core/web/web_outbound.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QHostAddress>
#include <QStringList>

#include <stdexcept>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::core;

namespace {

// Answers names from a table and records what it was asked.
class TableResolver : public OutboundNetwork
{
public:
    QHash<QString, QStringList> table;
    // Mutable because resolve() is const in the interface and still has to record its calls.
    mutable QStringList asked;

    // The question is recorded before the lookup, so a name missing from the table still shows up
    // in asked.
    std::optional<QStringList> resolve(const QByteArray &ascii_host, quint16 port) const override
    {
        const QString host = QString::fromLatin1(ascii_host);
        asked.append(host + u':' + QString::number(port));
        // A missing name and a name with no addresses are different answers: the first gives
        // nullopt, the second an optional holding an empty list. The rows resolver_failure and
        // no_addresses need both.
        if (!table.contains(host))
            return std::nullopt;
        return table.value(host);
    }
};

// ---- address blocks ----------------------------------------------------------

struct IpCase
{
    // Becomes part of the test's name, so it must be unique within the suite and hold just
    // letters, digits and underscores.
    const char *name;
    const char *address;
    // True means the address must be turned away, the opposite sense to UrlCase::allowed.
    bool refused;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// IpCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const IpCase &c, std::ostream *os)
{
    *os << c.name;
}

class AddressBlocks : public ::testing::TestWithParam<IpCase>
{
};

TEST_P(AddressBlocks, RefuseWhatIsNotGloballyReachable)
{
    const auto ip = _parse_ip_literal(QString::fromLatin1(GetParam().address));
    // Must be an ASSERT: the next line dereferences the optional, which would be undefined if the
    // literal had not parsed.
    ASSERT_TRUE(ip.has_value()) << GetParam().address;
    EXPECT_EQ(_is_disallowed_ip(*ip), GetParam().refused);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AddressBlocks,
    ::testing::Values(
        IpCase{"v4_this_network", "0.1.2.3", true}, IpCase{"v4_ten", "10.255.0.1", true},
        IpCase{"v4_172_16", "172.16.0.1", true}, IpCase{"v4_172_31", "172.31.255.255", true},
        IpCase{"v4_172_32_public", "172.32.0.1", false}, IpCase{"v4_192_168", "192.168.10.1", true},
        IpCase{"v4_shared_space", "100.100.0.1", true}, IpCase{"v4_loopback", "127.8.8.8", true},
        IpCase{"v4_link_local", "169.254.1.1", true}, IpCase{"v4_protocol_assignment", "192.0.0.1", true},
        IpCase{"v4_anycast_10", "192.0.0.10", false}, IpCase{"v4_doc_1", "192.0.2.5", true},
        IpCase{"v4_doc_2", "198.51.100.5", true}, IpCase{"v4_doc_3", "203.0.113.5", true},
        IpCase{"v4_benchmarking", "198.19.255.1", true}, IpCase{"v4_benchmarking_above", "198.20.0.1", false},
        IpCase{"v4_multicast", "239.1.1.1", true}, IpCase{"v4_reserved", "250.0.0.1", true},
        IpCase{"v4_broadcast", "255.255.255.255", true}, IpCase{"v4_public", "8.8.8.8", false},
        IpCase{"v6_unspecified", "::", true}, IpCase{"v6_loopback", "::1", true},
        IpCase{"v6_compatible", "::1.2.3.4", true}, IpCase{"v6_translation", "64:ff9b::808:808", true},
        IpCase{"v6_translation_local", "64:ff9b:1::1", true}, IpCase{"v6_discard", "100::1", true},
        IpCase{"v6_reserved_200", "200::1", true}, IpCase{"v6_reserved_1000", "1000::1", true},
        IpCase{"v6_teredo", "2001:0:4136:e378::1", true}, IpCase{"v6_assignment", "2001:2::1", true},
        IpCase{"v6_assignment_exception_2", "2001:1::2", false},
        IpCase{"v6_assignment_exception_3", "2001:3::1", false},
        IpCase{"v6_assignment_exception_4_112", "2001:4:112::1", false},
        IpCase{"v6_assignment_exception_20", "2001:20::1", false},
        IpCase{"v6_assignment_exception_30", "2001:30::1", false},
        IpCase{"v6_documentation", "2001:db8:1::1", true}, IpCase{"v6_documentation_3fff", "3fff::1", true},
        IpCase{"v6_6to4", "2002:808:808::1", true}, IpCase{"v6_reserved_4000", "4000::1", true},
        IpCase{"v6_reserved_e000", "e000::1", true}, IpCase{"v6_reserved_fe00", "fe00::1", true},
        IpCase{"v6_unique_local", "fc00::1", true}, IpCase{"v6_link_local", "fe80::abcd", true},
        IpCase{"v6_multicast", "ff02::1", true}, IpCase{"v6_public", "2a00:1450:4001::1", false},
        IpCase{"v6_mapped_private", "::ffff:192.168.0.1", true},
        IpCase{"v6_mapped_public", "::ffff:8.8.8.8", false}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- whole addresses ------------------------------------------------------

struct UrlCase
{
    const char *name;
    QString url;
    bool allowed;
    // The resolver question the check asked, when one was asked.
    QString asked;
};

void PrintTo(const UrlCase &c, std::ostream *os)
{
    *os << c.name;
}

class ValidateResolvedUrl : public ::testing::TestWithParam<UrlCase>
{
};

TEST_P(ValidateResolvedUrl, ChecksSchemeHostPortAndEveryAddress)
{
    TableResolver resolver;
    resolver.table.insert(QStringLiteral("example.com"), {QStringLiteral("93.184.216.34")});
    resolver.table.insert(QStringLiteral("dual.example"),
                          {QStringLiteral("2606:2800:220:1::1"), QStringLiteral("93.184.216.34")});
    // The public address comes first, so a check that stopped at the first acceptable answer would
    // wrongly let this name through.
    resolver.table.insert(QStringLiteral("mixed.example"), {QStringLiteral("93.184.216.34"), QStringLiteral("10.0.0.1")});
    resolver.table.insert(QStringLiteral("scoped.example"), {QStringLiteral("fe80::1%eth0")});
    resolver.table.insert(QStringLiteral("empty.example"), {});
    // One blank entry, unlike the empty list above: the list has a member, but it does not parse
    // as an address.
    resolver.table.insert(QStringLiteral("blank.example"), {QString()});
    // Keyed by the ASCII form, so the bücher.example row passes only if the host is converted
    // before the resolver is asked.
    resolver.table.insert(QStringLiteral("xn--bcher-kva.example"), {QStringLiteral("93.184.216.34")});
    resolver.table.insert(QStringLiteral("8.8.8.8"), {QStringLiteral("8.8.8.8")});

    EXPECT_EQ(_validate_resolved_url(GetParam().url, resolver), GetParam().allowed);
    if (!GetParam().asked.isEmpty()) {
        // Exactly one lookup per URL is allowed. The ASSERT also protects first(), which must not
        // be called on an empty list.
        ASSERT_EQ(resolver.asked.size(), 1);
        EXPECT_EQ(resolver.asked.first(), GetParam().asked);
    }
}

// The port in the question comes from the URL or, when that is absent or 0, from the scheme: 443
// for https and 80 for http. Host capitals and user info do not reach the resolver.
INSTANTIATE_TEST_SUITE_P(
    Rows, ValidateResolvedUrl,
    ::testing::Values(
        UrlCase{"https_public", QStringLiteral("https://example.com/x"), true, QStringLiteral("example.com:443")},
        UrlCase{"http_default_port", QStringLiteral("http://example.com/"), true, QStringLiteral("example.com:80")},
        UrlCase{"port_zero_default", QStringLiteral("https://example.com:0/"), true, QStringLiteral("example.com:443")},
        UrlCase{"explicit_port", QStringLiteral("https://example.com:8443/"), true, QStringLiteral("example.com:8443")},
        UrlCase{"userinfo_ignored", QStringLiteral("https://u:p@example.com/"), true, QStringLiteral("example.com:443")},
        UrlCase{"capital_scheme", QStringLiteral("HTTPS://EXAMPLE.com/"), true, QStringLiteral("example.com:443")},
        UrlCase{"idn_resolved_as_ace", QString::fromUtf8("https://bücher.example/"), true,
                QStringLiteral("xn--bcher-kva.example:443")},
        UrlCase{"public_literal", QStringLiteral("https://8.8.8.8/"), true, QStringLiteral("8.8.8.8:443")},
        UrlCase{"every_address_public", QStringLiteral("https://dual.example/"), true, {}},
        UrlCase{"ftp_refused", QStringLiteral("ftp://example.com/"), false, {}},
        UrlCase{"no_scheme_refused", QStringLiteral("example.com/x"), false, {}},
        UrlCase{"no_host_refused", QStringLiteral("https:///x"), false, {}},
        UrlCase{"refused_name", QStringLiteral("https://printer.local/"), false, {}},
        UrlCase{"refused_literal", QStringLiteral("http://[::1]:8080/"), false, {}},
        UrlCase{"unbalanced_bracket", QStringLiteral("https://[::1/"), false, {}},
        UrlCase{"one_refused_address", QStringLiteral("https://mixed.example/"), false, {}},
        UrlCase{"scoped_link_local", QStringLiteral("https://scoped.example/"), false, {}},
        UrlCase{"no_addresses", QStringLiteral("https://empty.example/"), false, {}},
        UrlCase{"blank_address", QStringLiteral("https://blank.example/"), false, {}},
        UrlCase{"resolver_failure", QStringLiteral("https://unknown.example/"), false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A malformed port is reported by exception, not by a false result, so callers have to handle both
// outcomes. The instantiated rows register under a Rows/ prefix, which lets this plain test share
// the suite name.
TEST(ValidateResolvedUrl, AnUnreadablePortThrowsInsteadOfRefusing)
{
    TableResolver resolver;
    // The name resolves to a public address, so the port is the sole difference between the URLs
    // that throw and those that pass.
    resolver.table.insert(QStringLiteral("example.com"), {QStringLiteral("93.184.216.34")});
    for (const QString &url : {QStringLiteral("https://example.com:65536/"), QStringLiteral("https://example.com:8a/"),
                              QStringLiteral("https://example.com:-1/")})
        EXPECT_THROW(_validate_resolved_url(url, resolver), std::invalid_argument) << url.toStdString();
    // 65535 is the highest valid port, one below the first throwing row. A colon with nothing
    // after it is accepted as well.
    EXPECT_TRUE(_validate_resolved_url(QStringLiteral("https://example.com:65535/"), resolver));
    EXPECT_TRUE(_validate_resolved_url(QStringLiteral("https://example.com:/"), resolver));
}

// Performs a real lookup, so the outcome depends on the resolver of the machine that runs it.
TEST(ValidateResolvedUrl, TheSystemResolverRefusesANameThatDoesNotExist)
{
    // The .invalid top-level domain never resolves.
    EXPECT_FALSE(_validate_resolved_url(QStringLiteral("https://no-such-host.invalid/"), system_network()));
}

// ---- connection peers -----------------------------------------------------

TEST(PeerCheck, TheProductNetworkRefusesRefusedPeersAtConnectTime)
{
    struct Row
    {
        const char *address;
        bool allowed;
    };
    // The peer arrives as an address object instead of text, yet the same blocks apply: loopback,
    // private and link-local peers are refused, including loopback in its IPv4-mapped form.
    const Row rows[] = {{"127.0.0.1", false}, {"10.1.2.3", false},     {"::1", false},
                        {"::ffff:127.0.0.1", false}, {"fe80::1", false}, {"93.184.216.34", true},
                        {"2606:2800:220:1::1", true}};
    for (const Row &row : rows)
        EXPECT_EQ(system_network().peer_allowed(QHostAddress(QString::fromLatin1(row.address))), row.allowed)
            << row.address;
    // A default-constructed address is null, and a peer without an address is refused.
    EXPECT_FALSE(system_network().peer_allowed(QHostAddress()));
}

// ---- redirects -----------------------------------------------------------

class Redirects : public ::testing::Test
{
protected:
    // Runs before each test on a new fixture. The five ordinary names share one public address, so
    // a refusal among them comes from the redirect count and not from the address; evil.example is
    // the one that resolves to a private address.
    void SetUp() override
    {
        for (const char *host : {"a.example", "b.example", "c.example", "d.example", "e.example"})
            resolver.table.insert(QString::fromLatin1(host), {QStringLiteral("93.184.216.34")});
        resolver.table.insert(QStringLiteral("evil.example"), {QStringLiteral("192.168.1.1")});
    }
    TableResolver resolver;
};

TEST_F(Redirects, FourDistinctTargetsAreFollowedAndAFifthIsNot)
{
    // The handler remembers earlier targets, so one handler has to serve the whole chain. An empty
    // result means the redirect may be followed; a refusal carries its message.
    SafeRedirectHandler handler(resolver);
    for (const char *host : {"a", "b", "c", "d"})
        EXPECT_FALSE(handler.redirect_request(302, QStringLiteral("https://%1.example/").arg(QLatin1String(host))));
    // The status differs from the earlier 302 calls, which shows that the message quotes the code
    // of the redirect being refused.
    const auto refusal = handler.redirect_request(301, QStringLiteral("https://e.example/"));
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->contains(QLatin1String("301")));
    EXPECT_TRUE(refusal->contains(QLatin1String("redirect loop")));
}

TEST_F(Redirects, TwoAddressesRedirectingToEachOtherFailAtTheNinthRedirect)
{
    SafeRedirectHandler handler(resolver);
    const QString a = QStringLiteral("https://a.example/");
    const QString b = QStringLiteral("https://b.example/");
    // Odd redirects go to b and even ones to a, so after eight each has been visited four times.
    // Only two distinct targets exist, so the limit on distinct targets cannot end this chain; the
    // ninth call, b's fifth visit, is refused.
    for (int redirect = 1; redirect <= 8; ++redirect)
        EXPECT_FALSE(handler.redirect_request(302, redirect % 2 ? b : a)) << redirect;
    EXPECT_TRUE(handler.redirect_request(302, b));
}

TEST_F(Redirects, ARefusedTargetNamesTheTarget)
{
    struct Row
    {
        const char *name;
        QString target;
        // Compared as the whole text, so a change of wording in the handler has to be made here
        // too.
        QString refusal;
    };
    const Row rows[] = {
        {"private_literal", QStringLiteral("http://10.0.0.1/x"),
         QStringLiteral("Blocked unsafe favicon redirect to http://10.0.0.1/x")},
        {"resolves_private", QStringLiteral("https://evil.example/i.png"),
         QStringLiteral("Blocked unsafe favicon redirect to https://evil.example/i.png")},
        {"other_scheme", QStringLiteral("file:///etc/passwd"),
         QStringLiteral("Blocked unsafe favicon redirect to file:///etc/passwd")},
        {"bad_port", QStringLiteral("https://a.example:99999/"), QStringLiteral("Port out of range 0-65535")},
    };
    for (const Row &row : rows) {
        // A new handler per row keeps the targets of earlier rows from counting against later
        // ones. The bad_port row shows that the handler returns the port error as its refusal,
        // whereas _validate_resolved_url throws for such a port.
        SafeRedirectHandler handler(resolver);
        EXPECT_EQ(handler.redirect_request(302, row.target), row.refusal) << row.name;
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
