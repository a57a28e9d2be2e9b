/*
 * Follows typed text through normalize_url, extract_domain and suggest_title_from_url, then tests
 * the host guard and the IP literal parser directly. The stages build on one another: a host the
 * guard refuses gives an empty domain, and an address without a domain gives an empty title. No
 * resolver takes part, so hosts are judged by their text alone.
 */
#include "core/web/web_guards.h"
#include "core/web/web_icons.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::core;

namespace {

// Shared by the three conversion suites, which all map one string to another.
struct TextCase
{
    const char *name;
    QString input;
    // An empty expectation stands for a refusal. Null and empty QStrings compare equal, so the
    // rows do not tell the two apart.
    QString expected;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

// ---- normalize_url -----------------------------------------------------------

class NormalizeUrl : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(NormalizeUrl, GivesTheStoredForm)
{
    EXPECT_EQ(normalize_url(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NormalizeUrl,
    ::testing::Values(
        TextCase{"null", QString(), QString()}, TextCase{"empty", QStringLiteral(""), QString()},
        TextCase{"spaces_only", QStringLiteral("   \t "), QString()},
        TextCase{"bare_domain_with_path", QStringLiteral("  example.com/a/B  "),
                 QStringLiteral("https://example.com/a/B")},
        TextCase{"capitals_kept", QStringLiteral("HTTPS://Example.COM/Path"), QStringLiteral("HTTPS://Example.COM/Path")},
        TextCase{"http_kept", QStringLiteral("http://example.com"), QStringLiteral("http://example.com")},
        TextCase{"ftp_refused", QStringLiteral("ftp://example.com"), QString()},
        TextCase{"file_refused", QStringLiteral("file:///etc/passwd"), QString()},
        TextCase{"scheme_in_middle_refused", QStringLiteral("example.com/x://y"), QString()},
        TextCase{"mailto_refused", QStringLiteral("mailto:someone@example.com"), QString()},
        TextCase{"javascript_refused", QStringLiteral("javascript:alert(1)"), QString()},
        TextCase{"host_port_refused", QStringLiteral("localhost:8080"), QString()},
        TextCase{"domain_port_refused", QStringLiteral("example.com:8080"), QString()},
        TextCase{"ipv4_port_prefixed", QStringLiteral("93.184.216.34:8080"), QStringLiteral("https://93.184.216.34:8080")},
        TextCase{"scheme_only_kept", QStringLiteral("https://"), QStringLiteral("https://")}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- extract_domain ----------------------------------------------------------

class ExtractDomain : public ::testing::TestWithParam<TextCase>
{
};

// Returns the bare host in lower case, without user info, port or path, or an empty string when
// there is no host or the guard refuses it.
TEST_P(ExtractDomain, GivesTheGuardedHost)
{
    EXPECT_EQ(extract_domain(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExtractDomain,
    ::testing::Values(
        TextCase{"bare", QStringLiteral("example.com"), QStringLiteral("example.com")},
        TextCase{"full", QStringLiteral("https://example.com/x?y#z"), QStringLiteral("example.com")},
        TextCase{"capitals_lowered", QStringLiteral("https://WWW.Example.COM"), QStringLiteral("example.com")},
        TextCase{"port_dropped", QStringLiteral("https://example.com:8443/a"), QStringLiteral("example.com")},
        TextCase{"userinfo_dropped", QStringLiteral("https://user:pw@example.com/"), QStringLiteral("example.com")},
        TextCase{"userinfo_without_scheme", QStringLiteral("user:pw@example.com"), QString()},
        TextCase{"no_host", QStringLiteral("https://"), QString()},
        TextCase{"www_once", QStringLiteral("https://www.www.example.com"), QStringLiteral("www.example.com")},
        TextCase{"www_single_label", QStringLiteral("https://www.intranet"), QString()},
        TextCase{"www_private_ip", QStringLiteral("https://www.10.0.0.1"), QString()},
        TextCase{"public_ipv4", QStringLiteral("https://93.184.216.34/"), QStringLiteral("93.184.216.34")},
        TextCase{"localhost", QStringLiteral("http://localhost/"), QString()},
        TextCase{"dot_local", QStringLiteral("https://printer.local"), QString()},
        TextCase{"single_label", QStringLiteral("https://intranet/"), QString()},
        TextCase{"loopback", QStringLiteral("https://127.0.0.1/"), QString()},
        TextCase{"private", QStringLiteral("https://192.168.1.1/"), QString()},
        TextCase{"trailing_dot_kept", QStringLiteral("https://github.com./"), QStringLiteral("github.com.")},
        TextCase{"unbalanced_bracket", QStringLiteral("https://[::1/"), QString()},
        TextCase{"non_latin_kept", QStringLiteral("https://Bücher.example/"), QStringLiteral("bücher.example")}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- suggest_title_from_url --------------------------------------------------

class SuggestTitle : public ::testing::TestWithParam<TextCase>
{
};

// The last path segment, if there is one, decides the title and is used as written: Repo-Name
// keeps its capitals, a%20b stays encoded, and the query is cut off, so watch?v=abc gives "watch".
// Segments that merely name a start page, such as Index.HTML, home or default.aspx, are passed
// over and the title comes from the host.
TEST_P(SuggestTitle, ComposesTheTitle)
{
    EXPECT_EQ(suggest_title_from_url(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SuggestTitle,
    ::testing::Values(
        TextCase{"well_known", QStringLiteral("https://github.com"), QStringLiteral("GitHub")},
        TextCase{"well_known_www", QStringLiteral("www.youtube.com"), QStringLiteral("YouTube")},
        TextCase{"last_segment", QStringLiteral("https://github.com/owner/Repo-Name"), QStringLiteral("Repo-Name")},
        TextCase{"segment_query_cut", QStringLiteral("https://www.youtube.com/watch?v=abc"), QStringLiteral("watch")},
        TextCase{"segment_encoded_kept", QStringLiteral("https://example.com/a%20b/"), QStringLiteral("a%20b")},
        TextCase{"index_html_any_case", QStringLiteral("https://github.com/Index.HTML"), QStringLiteral("GitHub")},
        TextCase{"home_segment", QStringLiteral("https://github.com/home"), QStringLiteral("GitHub")},
        TextCase{"default_aspx", QStringLiteral("https://github.com/default.aspx"), QStringLiteral("GitHub")},
        TextCase{"slash_only", QStringLiteral("https://github.com/"), QStringLiteral("GitHub")},
        TextCase{"slash_query", QStringLiteral("https://github.com/?tab=1"), QStringLiteral("GitHub")},
        TextCase{"gmail_exact", QStringLiteral("https://mail.google.com"), QStringLiteral("Gmail")},
        TextCase{"google_maps", QStringLiteral("https://maps.google.com"), QStringLiteral("Google Maps")},
        TextCase{"wikipedia_en", QStringLiteral("https://en.wikipedia.org"), QStringLiteral("Wikipedia En")},
        TextCase{"four_labels", QStringLiteral("https://a.b.google.com"), QStringLiteral("Google A")},
        TextCase{"unknown_two_labels", QStringLiteral("https://example.org"), QStringLiteral("Example")},
        TextCase{"trailing_dot", QStringLiteral("https://github.com."), QStringLiteral("Github")},
        TextCase{"public_ip", QStringLiteral("https://93.184.216.34"), QStringLiteral("93")},
        TextCase{"refused_host", QStringLiteral("http://localhost/page"), QString()},
        TextCase{"no_domain", QStringLiteral("mailto:x@example.com"), QString()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WellKnownTitles, KeysAreLowerCaseAndUnique)
{
    QSet<QString> keys;
    for (const auto &[key, title] : WELL_KNOWN_TITLES) {
        const QString text(key);
        // extract_domain returns lower-case hosts, so a key with capitals could never equal one of
        // them.
        EXPECT_EQ(text, text.toLower());
        EXPECT_FALSE(text.startsWith(QLatin1String("www.")));
        keys.insert(text);
    }
    // Counts distinct keys, so a repeated key does not raise it; adding a new key means raising
    // this number.
    EXPECT_EQ(keys.size(), 34);
}

// ---- host guard --------------------------------------------------------------

struct HostCase
{
    const char *name;
    QString host;
    // True means the host is turned away. An empty host counts as refused.
    bool refused;
};

void PrintTo(const HostCase &c, std::ostream *os)
{
    *os << c.name;
}

class HostGuard : public ::testing::TestWithParam<HostCase>
{
};

// Calls the guard without any URL parsing, so the host text arrives raw, with stray spaces,
// brackets, trailing dots or a zone suffix that the guard has to deal with itself.
TEST_P(HostGuard, DecidesTheHost)
{
    EXPECT_EQ(_is_disallowed_host(GetParam().host), GetParam().refused);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HostGuard,
    ::testing::Values(
        HostCase{"empty", QString(), true}, HostCase{"public_name", QStringLiteral("example.com"), false},
        HostCase{"localhost_caps_dots", QStringLiteral("LOCALHOST.."), true},
        HostCase{"localhost_localdomain", QStringLiteral("localhost.localdomain"), true},
        HostCase{"ending_lan", QStringLiteral("nas.lan"), true},
        HostCase{"ending_home_arpa", QStringLiteral("x.home.arpa"), true},
        HostCase{"ending_internal", QStringLiteral("svc.internal"), true},
        HostCase{"ending_corp", QStringLiteral("mail.corp"), true},
        HostCase{"single_label", QStringLiteral("intranet"), true},
        HostCase{"fullwidth_localhost", QString::fromUtf8("ｌｏｃａｌｈｏｓｔ"), true},
        HostCase{"fullwidth_loopback", QString::fromUtf8("１２７．０．０．１"), true},
        HostCase{"soft_hyphen_localhost", QString::fromUtf8("local\u00ADhost"), true},
        HostCase{"inner_space", QStringLiteral("exa mple.com"), true},
        HostCase{"inner_nbsp", QString::fromUtf8("exa\u00A0mple.com"), true},
        HostCase{"surrounding_space", QStringLiteral("  example.com  "), false},
        HostCase{"label_63", QString(63, u'a') + QStringLiteral(".com"), false},
        HostCase{"label_64", QString(64, u'a') + QStringLiteral(".com"), true},
        HostCase{"empty_label", QStringLiteral("a..com"), true},
        HostCase{"leading_dot", QStringLiteral(".example.com"), true},
        HostCase{"idn_public", QString::fromUtf8("bücher.de"), false},
        HostCase{"short_loopback", QStringLiteral("127.1"), true},
        HostCase{"decimal_loopback", QStringLiteral("2130706433"), true},
        HostCase{"hex_loopback", QStringLiteral("0x7f000001"), true},
        HostCase{"octal_loopback", QStringLiteral("017700000001"), true},
        HostCase{"hex_part_loopback", QStringLiteral("0x7f.1"), true},
        HostCase{"unspecified", QStringLiteral("0.0.0.0"), true}, HostCase{"zero", QStringLiteral("0"), true},
        HostCase{"v6_loopback_bracketed", QStringLiteral("[::1]"), true},
        HostCase{"v6_mapped_loopback", QStringLiteral("::ffff:127.0.0.1"), true},
        HostCase{"v6_link_local_zone", QStringLiteral("fe80::1%eth0"), true},
        HostCase{"v6_mapped_cgnat", QStringLiteral("::ffff:100.64.0.1"), true},
        HostCase{"v6_mapped_public", QStringLiteral("::ffff:93.184.216.34"), false},
        HostCase{"v6_public", QStringLiteral("2606:4700::1111"), false},
        HostCase{"v6_documentation", QStringLiteral("2001:db8::1"), true},
        HostCase{"v6_teredo", QStringLiteral("2001::1"), true},
        HostCase{"v6_assignment_exception", QStringLiteral("2001:1::1"), false},
        HostCase{"v6_unique_local", QStringLiteral("fd00::1"), true},
        HostCase{"cgnat_below", QStringLiteral("100.63.255.255"), false},
        HostCase{"cgnat_first", QStringLiteral("100.64.0.0"), true},
        HostCase{"cgnat_last", QStringLiteral("100.127.255.255"), true},
        HostCase{"cgnat_above", QStringLiteral("100.128.0.0"), false},
        HostCase{"anycast_9", QStringLiteral("192.0.0.9"), false},
        HostCase{"assignment_8", QStringLiteral("192.0.0.8"), true},
        HostCase{"broadcast", QStringLiteral("255.255.255.255"), true},
        HostCase{"public_ipv4", QStringLiteral("93.184.216.34"), false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IpLiteral, ReadsTheClassicFormsAndRefusesJunk)
{
    const auto octal = _parse_ip_literal(QStringLiteral("010.0.0.1"));
    // Stops here if nothing was parsed, since the following lines dereference the optional.
    ASSERT_TRUE(octal.has_value());
    EXPECT_FALSE(octal->is_v6);
    // The bytes are in written order: index 0 holds the first part and index 3 the last.
    EXPECT_EQ(octal->bytes[0], 8);
    EXPECT_EQ(octal->bytes[3], 1);

    // No value means "not an IP literal", which is also the answer for an ordinary name such as
    // example.com.
    EXPECT_FALSE(_parse_ip_literal(QString()).has_value());
    EXPECT_FALSE(_parse_ip_literal(QStringLiteral("1.2.3.4.5")).has_value());
    // In the shortened forms the last part alone may fill several bytes. In 256.1 the first part
    // has to fit in one byte, and 256 does not; 1.256.1 fails the same way in the middle.
    EXPECT_FALSE(_parse_ip_literal(QStringLiteral("256.1")).has_value());
    EXPECT_FALSE(_parse_ip_literal(QStringLiteral("1.256.1")).has_value());
    // The leading zero makes this part octal, where 8 is not a digit.
    EXPECT_FALSE(_parse_ip_literal(QStringLiteral("08.1.1.1")).has_value());
    // The final dot leaves an empty fourth part.
    EXPECT_FALSE(_parse_ip_literal(QStringLiteral("1.2.3.")).has_value());
    EXPECT_FALSE(_parse_ip_literal(QStringLiteral("example.com")).has_value());
    // A percent sign must be followed by a zone name, unlike the accepted form fe80::1%eth0.
    EXPECT_FALSE(_parse_ip_literal(QStringLiteral("fe80::1%")).has_value());
    // The whole string has to be consumed. A parser that stopped at the NUL character, as C string
    // functions do, would accept this as 1.2.3.4.
    EXPECT_FALSE(_parse_ip_literal(QStringLiteral("1.2.3.4") + QChar(0)).has_value());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
