/*
 * Tests the way an update manifest is judged: its bytes are decoded as strict UTF-8, parsed as
 * JSON, rewritten as one canonical text without the top-level signature, and checked against a
 * P-256 signature over that text. The first groups test these steps one by one; the last signs
 * manifests with a test signer and sends them through parsing and verification together. Bad bytes
 * or bad JSON raise InvalidUpdateError, whereas a readable manifest with a missing, malformed or
 * wrong signature gives plain false. The signature covers the canonical text, so reader and writer
 * must agree with the signer byte for byte.
 */
#include "core/update/canonical_json.h"
#include "core/update/manifest_json.h"
#include "core/update/update_config.h"
#include "core/update/update_p256.h"
#include "core/update/update_signature.h"
#include "support/net/manifest_signer.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using namespace kestrune::core;

namespace {

JsonValue parsed(const QString &text)
{
    return parse_manifest_json(text);
}

// Parses first and then writes, so a row fails if either the reader loses a detail or the writer
// spells it differently.
QByteArray canonical_of(const char *utf8)
{
    return canonical_json(parsed(QString::fromUtf8(utf8)));
}

struct CanonicalCase
{
    // Also becomes the suffix of the test's name, so it must be unique among the rows and hold
    // only ASCII letters, digits and underscores.
    const char *name;
    const char *manifest_text; // UTF-8
    const char *canonical;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. A failing row then prints its name instead of the struct's raw bytes.
void PrintTo(const CanonicalCase &c, std::ostream *os)
{
    *os << c.name;
}

// ---- the canonical text the server signs ------------------------------------

class CanonicalText : public ::testing::TestWithParam<CanonicalCase>
{
};

TEST_P(CanonicalText, IsWhatTheSignerWrites)
{
    EXPECT_EQ(canonical_of(GetParam().manifest_text), QByteArray(GetParam().canonical));
}

// The expected texts are what the server's JSON writer gives for the same
// input (sorted keys, compact separators, ASCII escapes).
INSTANTIATE_TEST_SUITE_P(
    Rows, CanonicalText,
    ::testing::Values(
        CanonicalCase{"one_with_fraction", "1.0", "1.0"}, CanonicalCase{"one_with_exponent", "1e0", "1.0"},
        CanonicalCase{"tenth", "0.1", "0.1"}, CanonicalCase{"ten_to_15", "1e15", "1000000000000000.0"},
        CanonicalCase{"ten_to_16", "1e16", "1e+16"}, CanonicalCase{"ten_to_minus_4", "1e-4", "0.0001"},
        CanonicalCase{"ten_to_minus_5", "1e-5", "1e-05"}, CanonicalCase{"small", "1.5e-7", "1.5e-07"},
        CanonicalCase{"large", "1.25e17", "1.25e+17"}, CanonicalCase{"minus_zero_float", "-0.0", "-0.0"},
        CanonicalCase{"minus_zero_integer", "-0", "0"}, CanonicalCase{"trailing_zero_dropped", "1.50", "1.5"},
        CanonicalCase{"hundred", "100.0", "100.0"},
        CanonicalCase{"integer_beyond_64_bits", "123456789012345678901234567890", "123456789012345678901234567890"},
        CanonicalCase{"negative_integer", "-7", "-7"},
        CanonicalCase{"float_beyond_64_bits", "12345678901234567890.5", "1.2345678901234567e+19"},
        CanonicalCase{"shortest_round_trip", "0.30000000000000004", "0.30000000000000004"},
        CanonicalCase{"smallest_subnormal", "5e-324", "5e-324"},
        CanonicalCase{"largest_double", "1.7976931348623157e308", "1.7976931348623157e+308"},
        CanonicalCase{"overflow_is_infinity", "1e400", "Infinity"},
        CanonicalCase{"negative_overflow", "-1e400", "-Infinity"}, CanonicalCase{"underflow_is_zero", "1e-400", "0.0"},
        CanonicalCase{"nan", "NaN", "NaN"}, CanonicalCase{"infinity", "Infinity", "Infinity"},
        CanonicalCase{"minus_infinity", "-Infinity", "-Infinity"},
        CanonicalCase{"accent_and_emoji_escaped", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\"", "\"caf\\u00e9 \\ud83d\\ude00\""},
        CanonicalCase{"escaped_input_same", "\"caf\\u00E9 \\ud83d\\ude00\"", "\"caf\\u00e9 \\ud83d\\ude00\""},
        CanonicalCase{"short_escapes_and_controls", "\"a\\/b\\\"c\\\\d\\b\\f\\n\\r\\t\\u0001\\u007f\"",
                      "\"a/b\\\"c\\\\d\\b\\f\\n\\r\\t\\u0001\\u007f\""},
        CanonicalCase{"escaped_solidus_written_plain", "\"\\/\"", "\"/\""},
        CanonicalCase{"lone_surrogate_kept", "\"\\ud800\"", "\"\\ud800\""},
        CanonicalCase{"members_sorted_at_every_depth", "{\"b\":1,\"a\":[true,false,null],\"A\":{\"z\":\"y\",\"signature\":\"x\"}}",
                      "{\"A\":{\"signature\":\"x\",\"z\":\"y\"},\"a\":[true,false,null],\"b\":1}"},
        CanonicalCase{"later_duplicate_wins", "{\"k\":1,\"k\":2}", "{\"k\":2}"},
        CanonicalCase{"names_by_code_point", "{\"\\ud83d\\ude00\":1,\"\\uffff\":2,\"\\u00e9\":3}",
                      "{\"\\u00e9\":3,\"\\uffff\":2,\"\\ud83d\\ude00\":1}"},
        CanonicalCase{"white_space_dropped", " \t\r\n[ 1 , 2.0 ]\n ", "[1,2.0]"}),
    [](const auto &info) { return std::string(info.param.name); });

// Only the outermost member is left out. The signature cannot cover itself, but a nested member of
// the same name is ordinary content and must stay under the signature.
TEST(CanonicalText, LeavesOutOnlyTheTopLevelSignature)
{
    const JsonValue manifest = parsed(QStringLiteral(R"({"signature":"s","b":{"signature":"kept"},"a":1})"));
    EXPECT_EQ(canonical_json_without(manifest, u"signature"), QByteArray(R"({"a":1,"b":{"signature":"kept"}})"));
}

// ---- the reader refuses what the signer's reader refuses ---------------------

struct RefusedCase
{
    const char *name;
    const char *text;
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

class RefusedJson : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(RefusedJson, FailsWithAMessage)
{
    // Decoding stands inside the expectation because either step may refuse a row, and both report
    // it with the same exception type. Callers therefore need one handler for bad bytes and bad
    // syntax.
    EXPECT_THROW(parsed(decode_strict_utf8(QByteArray(GetParam().text))), InvalidUpdateError);
}

// Several rows sit one step away from accepted input: NaN is read but nan is not, 1.0 is read but
// "1." is not, and a tab is white space between tokens but an error when it stands raw inside a
// string.
INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedJson,
    ::testing::Values(RefusedCase{"empty", ""}, RefusedCase{"blank", "   "}, RefusedCase{"byte_order_mark", "\xef\xbb\xbf{}"},
                      RefusedCase{"extra_data", "{} {}"}, RefusedCase{"trailing_comma", "[1,]"},
                      RefusedCase{"leading_zero", "01"}, RefusedCase{"bare_point", "1."},
                      RefusedCase{"leading_point", ".5"}, RefusedCase{"plus_sign", "+1"},
                      RefusedCase{"lowercase_nan", "nan"}, RefusedCase{"single_quotes", "'a'"},
                      RefusedCase{"raw_control_in_string", "\"a\tb\""}, RefusedCase{"bad_escape", "\"\\x41\""},
                      RefusedCase{"short_unicode_escape", "\"\\u12\""}, RefusedCase{"unterminated", "\"abc"},
                      RefusedCase{"unquoted_name", "{a:1}"}, RefusedCase{"missing_colon", "{\"a\" 1}"},
                      RefusedCase{"cut_object", "{\"a\":"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RefusedJson, NestingBeyondTheLimitFails)
{
    // The brackets balance, so depth is the one thing wrong with the first text. The pair pins the
    // limit loosely: 100 levels must pass and 600 must fail with the ordinary exception rather
    // than exhaust the stack.
    EXPECT_THROW(parsed(QString(600, u'[') + QString(600, u']')), InvalidUpdateError);
    EXPECT_NO_THROW(parsed(QString(100, u'[') + QString(100, u']')));
}

// ---- strict UTF-8 --------------------------------------------------------------

struct Utf8Case
{
    const char *name;
    QByteArray bytes;
    bool valid;
};

void PrintTo(const Utf8Case &c, std::ostream *os)
{
    *os << c.name;
}

class StrictUtf8 : public ::testing::TestWithParam<Utf8Case>
{
};

TEST_P(StrictUtf8, DecodesOnlyWellFormedText)
{
    // QString::fromUtf8 can serve as the reference for well-formed bytes only. For malformed ones
    // it puts in replacement characters without complaint, which is why those rows expect an
    // exception instead of a text.
    if (GetParam().valid)
        EXPECT_EQ(decode_strict_utf8(GetParam().bytes), QString::fromUtf8(GetParam().bytes));
    else
        EXPECT_THROW(decode_strict_utf8(GetParam().bytes), InvalidUpdateError);
}

// The refused rows cover the edges of the encoding: c0 af spells the slash 2f in two bytes where
// one is enough, ed a0 80 would be the surrogate U+D800, and f4 90 80 80 would be U+110000, one
// past the last code point, which f4 8f bf bf still encodes.
INSTANTIATE_TEST_SUITE_P(
    Rows, StrictUtf8,
    ::testing::Values(Utf8Case{"ascii", "{\"a\":1}", true}, Utf8Case{"two_bytes", "\xc3\xa9", true},
                      Utf8Case{"three_bytes", "\xe2\x82\xac", true}, Utf8Case{"four_bytes", "\xf0\x9f\x98\x80", true},
                      Utf8Case{"last_code_point", "\xf4\x8f\xbf\xbf", true},
                      Utf8Case{"stray_continuation", "\x80", false}, Utf8Case{"cut_sequence", "\xc3", false},
                      Utf8Case{"overlong_slash", "\xc0\xaf", false}, Utf8Case{"overlong_three", "\xe0\x80\xaf", false},
                      Utf8Case{"encoded_surrogate", "\xed\xa0\x80", false},
                      Utf8Case{"beyond_last_code_point", "\xf4\x90\x80\x80", false},
                      Utf8Case{"latin1_byte", "caf\xe9", false}, Utf8Case{"ff_byte", "\xff", false}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the curve arithmetic --------------------------------------------------------

TEST(P256Arithmetic, KeepsTheGroupLaws)
{
    // An empty P256Value is the point at infinity, the neutral element of the addition. Negating a
    // point keeps x and turns y into p - y, so the sum of both is empty.
    const P256Value g = P256_G();
    const P256Value minus_g = P256Point{P256_G().x, P256_P() - P256_G().y};
    EXPECT_EQ(_p256_add(g, std::nullopt), g);
    EXPECT_EQ(_p256_add(std::nullopt, g), g);
    EXPECT_EQ(_p256_add(g, minus_g), std::nullopt);
    // Adding a point to itself needs the tangent formula, since the chord formula would divide by
    // a zero difference of x. This line and the next compare both routes to 2G and 3G.
    EXPECT_EQ(_p256_add(g, g), _p256_mul(2, g));
    EXPECT_EQ(_p256_add(_p256_mul(2, g), g), _p256_mul(3, g));
    EXPECT_EQ(_p256_mul(0, g), std::nullopt);
    // Zero and negative factors give the point at infinity; a negative factor is not treated as a
    // multiple of the negated point.
    EXPECT_EQ(_p256_mul(-5, g), std::nullopt);
    EXPECT_EQ(_p256_mul(1, g), g);
    // n is the order of G, so n times G is infinity and the multiples start again from there: (n +
    // 1)G is G.
    EXPECT_EQ(_p256_mul(P256_N(), g), std::nullopt);
    EXPECT_EQ(_p256_mul(P256_N() + 1, g), g);
    // Zero has no inverse. The function answers 0 instead of failing, so a caller has to rule out
    // zero beforehand if it matters.
    EXPECT_EQ(_p256_inv(0, P256_P()), 0);
    EXPECT_EQ((_p256_inv(12345, P256_N()) * 12345) % P256_N(), 1);
    // A negative difference reduces to its least non-negative residue.
    EXPECT_EQ(_p256_inv(-1, P256_P()), P256_P() - 1);
}

// The laws above compare the arithmetic with itself. Fixed coordinates also catch an error that is
// consistent, such as a wrong curve constant.
TEST(P256Arithmetic, TwoGHasItsPublishedCoordinates)
{
    const P256Value two_g = _p256_mul(2, P256_G());
    // Stops here if the result is infinity, as the next lines dereference it.
    ASSERT_TRUE(two_g);
    EXPECT_EQ(two_g->x, mpz_class("7cf27b188d034f7e8a52380304b51ac3c08969e277f21b35a60b48fc47669978", 16));
    EXPECT_EQ(two_g->y, mpz_class("07775510db8ed040293d9ac69f7430dbba7dade63ce982299e04b79d227873d1", 16));
}

// ---- the signature text ------------------------------------------------------------

TEST(SignatureText, DecodesWithOrWithoutFillAndInEitherAlphabet)
{
    QByteArray raw(64, '\0');
    // The bytes are chosen so that the two alphabets differ: the first is f8, whose top six bits
    // are 62, written '-' in the URL alphabet and '+' in the standard one.
    for (int i = 0; i < 64; ++i)
        raw[i] = char(0xF8 + i * 7);
    const QString url = QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // 64 bytes are 21 groups of three and one byte left over: 21 * 4 + 2 = 86 characters, or 88
    // with the "==" fill.
    ASSERT_EQ(url.size(), 86);
    ASSERT_TRUE(url.contains(u'-') || url.contains(u'_'));
    const QString standard = QString::fromLatin1(raw.toBase64());
    EXPECT_EQ(decode_manifest_signature(url), raw);
    EXPECT_EQ(decode_manifest_signature(url + QStringLiteral("==")), raw);
    EXPECT_EQ(decode_manifest_signature(standard), raw);
    EXPECT_EQ(decode_manifest_signature(QStringLiteral("  ") + url + QStringLiteral("\n")), raw);

    // With its fill, the text of 65 bytes is 88 characters long, just like that of 64. The decoded
    // size must therefore be checked, not the length of the text.
    const auto encoded = [](int bytes) {
        return QString::fromLatin1(QByteArray(bytes, 'k').toBase64(QByteArray::Base64UrlEncoding));
    };
    EXPECT_FALSE(decode_manifest_signature(encoded(63)));
    EXPECT_FALSE(decode_manifest_signature(encoded(65)));
    // Swaps one character in place, so the length stays 86 and the foreign character alone must
    // cause the refusal. The next line does the same with a character outside ASCII.
    EXPECT_FALSE(decode_manifest_signature(url.left(40) + QStringLiteral("$") + url.mid(41)));
    EXPECT_FALSE(decode_manifest_signature(url.left(40) + QStringLiteral("\u00e9") + url.mid(41)));
}

// ---- signed manifests ---------------------------------------------------------------

class SignedManifest : public ::testing::Test
{
protected:
    // The manifest as the server signs it (canonical), and as it serves
    // it: members in another order, other white space, the signature in.
    static constexpr const char *kCanonical =
        R"({"changelog":["Caf\u00e9 \ud83d\ude00","Faster"],"latest":"1.9.3","min_supported":"1.0.0",)"
        R"("platforms":{"linux-x64":{"sha256":"ab","size":1.5,"url":"https://u.test/p.zip"}},"published_at":"2026-12-01"})";

    // Lists the members in the reverse of canonical order, adds white space and holds the accent
    // and emoji as real characters, where kCanonical has their escapes. Both placeholders are
    // filled in one call, so inserted text is not searched for placeholders again.
    QString served(const QString &signature, const char *platforms_size = "1.50") const
    {
        return QStringLiteral("{\n  \"signature\": \"%1\",\n  \"published_at\": \"2026-12-01\",\n"
                              "  \"platforms\": {\"linux-x64\": {\"url\": \"https://u.test/p.zip\", \"size\": %2,"
                              " \"sha256\": \"ab\"}},\n  \"min_supported\": \"1.0.0\", \"latest\": \"1.9.3\",\n"
                              "  \"changelog\": [\"Caf\u00e9 \U0001F600\", \"Faster\"]\n}\n")
            .arg(signature, QLatin1String(platforms_size));
    }

    // Does not catch anything: a text that fails to parse raises an exception here instead of
    // giving false. Tests that expect false must pass valid JSON.
    bool verifies(const QString &text) const { return verify_manifest_signature(parsed(text), m_signer.key()); }

    // Must be declared before m_signature, whose initializer uses it; members are initialized in
    // the order of their declaration.
    test::ManifestSigner m_signer;
    QString m_signature = m_signer.signature_text(kCanonical);
};

// Compares the bytes directly. If the writer drifts, this test shows the difference, while the
// verifying tests can only say that the signature failed.
TEST_F(SignedManifest, OurCanonicalTextIsTheSignedOne)
{
    EXPECT_EQ(canonical_json_without(parsed(served(m_signature)), u"signature"), QByteArray(kCanonical));
}

TEST_F(SignedManifest, VerifiesAsServedAndRespelled)
{
    EXPECT_TRUE(verifies(served(m_signature)));
    // 1.50 and 1.5 are the same double.
    EXPECT_TRUE(verifies(served(m_signature, "1.5")));
    // The double is what counts, not its spelling: 15e-1 is read as 1.5 and written as 1.5, the
    // text that was signed.
    EXPECT_TRUE(verifies(served(m_signature, "15e-1")));
    EXPECT_TRUE(verifies(served(m_signature + QStringLiteral("=="))));
    QString standard = m_signature;
    standard.replace(u'-', u'+').replace(u'_', u'/');
    EXPECT_TRUE(verifies(served(standard)));
}

// If (r, s) is a valid ECDSA signature, so is (r, n - s): negating s negates the computed point,
// and its x, which is compared with r, stays the same. The verifier must accept both forms, since
// a signer may produce either.
TEST_F(SignedManifest, TheMirroredSIsAlsoValid)
{
    const QByteArray raw = m_signer.sign(kCanonical);
    mpz_class s;
    // Reads the second half of the signature, s, as 32 bytes with the most significant first.
    mpz_import(s.get_mpz_t(), 32, 1, 1, 1, 0, raw.constData() + 32);
    const mpz_class mirrored = P256_N() - s;
    QByteArray other = raw.left(32) + QByteArray(32, '\0');
    size_t written = 0;
    QByteArray digits(32, '\0');
    mpz_export(digits.data(), &written, 1, 1, 1, 0, mirrored.get_mpz_t());
    // mpz_export drops leading zero bytes, so the digits are moved to the right end of their
    // field. With 31 bytes written they start at offset 33, and byte 32 stays zero.
    other.replace(64 - qsizetype(written), qsizetype(written), digits.left(qsizetype(written)));
    const QString text = QString::fromLatin1(other.toBase64(QByteArray::Base64UrlEncoding));
    EXPECT_TRUE(verifies(served(text)));
}

struct TamperCase
{
    const char *name;
    const char *from;
    const char *to;
};

void PrintTo(const TamperCase &c, std::ostream *os)
{
    *os << c.name;
}

// SignedManifest already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class TamperedManifest : public SignedManifest, public ::testing::WithParamInterface<TamperCase>
{
};

TEST_P(TamperedManifest, FailsItsSignature)
{
    QString text = served(m_signature);
    // A row whose pattern is not in the served text would change nothing and leave a genuine
    // manifest. Stopping here names the pattern instead of blaming the verifier.
    ASSERT_TRUE(text.contains(QString::fromUtf8(GetParam().from))) << GetParam().from;
    text.replace(QString::fromUtf8(GetParam().from), QString::fromUtf8(GetParam().to));
    EXPECT_FALSE(verifies(text));
}

// Every edit leaves valid JSON, so the refusal comes from the signature and not from the parser.
// The row with a duplicate key relies on the later value winning: the canonical text then says
// 9.9.9, not the signed 1.9.3.
INSTANTIATE_TEST_SUITE_P(
    Rows, TamperedManifest,
    ::testing::Values(TamperCase{"top_value", "\"1.9.3\"", "\"1.9.4\""},
                      TamperCase{"nested_value", "p.zip", "q.zip"},
                      TamperCase{"nested_name", "\"sha256\"", "\"sha512\""},
                      TamperCase{"nested_added", "\"sha256\": \"ab\"", "\"sha256\": \"ab\", \"dmg_url\": \"\""},
                      TamperCase{"top_added", "\"latest\": \"1.9.3\"", "\"latest\": \"1.9.3\", \"x\": null"},
                      TamperCase{"top_removed", "\"published_at\": \"2026-12-01\",", ""},
                      TamperCase{"float_to_integer", "\"size\": 1.50", "\"size\": 1"},
                      TamperCase{"list_order", "\"Faster\"]", "\"Faster\", \"Faster\"]"},
                      TamperCase{"accent_changed", "Caf\u00e9", "Cafe"},
                      TamperCase{"duplicate_key_later_wins", "\"latest\": \"1.9.3\"",
                                 "\"latest\": \"1.9.3\", \"latest\": \"9.9.9\""}),
    [](const auto &info) { return std::string(info.param.name); });

// The numbers are equal, but their canonical texts are 1 and 1.0. The parser must therefore
// remember whether a number was written as an integer or as a float.
TEST_F(SignedManifest, OneAndOnePointZeroSignApart)
{
    const char *canonical = R"({"a":1})";
    const QString signature = m_signer.signature_text(canonical);
    EXPECT_TRUE(verifies(QStringLiteral(R"({"a":1,"signature":"%1"})").arg(signature)));
    EXPECT_FALSE(verifies(QStringLiteral(R"({"a":1.0,"signature":"%1"})").arg(signature)));
}

TEST_F(SignedManifest, NonFiniteAndBigNumbersSignAsWritten)
{
    const char *canonical = R"({"big":123456789012345678901234567890,"inf":-Infinity,"nan":NaN})";
    const QString signature = m_signer.signature_text(canonical);
    EXPECT_TRUE(verifies(
        QStringLiteral(R"({"nan": NaN, "inf": -Infinity, "big": 123456789012345678901234567890, "signature": "%1"})")
            .arg(signature)));
    // The last digit alone differs. Read as doubles, both integers would be the same value and
    // this altered manifest would pass, so integers must be kept exactly.
    EXPECT_FALSE(verifies(
        QStringLiteral(R"({"nan": NaN, "inf": -Infinity, "big": 123456789012345678901234567891, "signature": "%1"})")
            .arg(signature)));
}

// The first signature covers the raw UTF-8 bytes of the accent, the second its six-character ASCII
// escape. The manifest is the same both times, and just the second matches the canonical text.
TEST_F(SignedManifest, ASignerThatWritesAccentsUnescapedDoesNotVerify)
{
    const QString signature = m_signer.signature_text(QByteArray("{\"n\":\"caf\xc3\xa9\"}"));
    EXPECT_FALSE(verifies(QStringLiteral("{\"n\":\"caf\u00e9\",\"signature\":\"%1\"}").arg(signature)));
    const QString escaped = m_signer.signature_text(R"({"n":"caf\u00e9"})");
    EXPECT_TRUE(verifies(QStringLiteral("{\"n\":\"caf\u00e9\",\"signature\":\"%1\"}").arg(escaped)));
}

TEST_F(SignedManifest, AnotherKeyOrPrefixDoesNotVerify)
{
    const test::ManifestSigner other;
    EXPECT_FALSE(verify_manifest_signature(parsed(served(other.signature_text(kCanonical))), m_signer.key()));
    UpdateSigningKey wrong_prefix = m_signer.key();
    // Changes the prefix in a copy of the key while the public key stays right. The refusal shows
    // that the prefix is part of what the signature covers.
    wrong_prefix.prefix = QByteArrayLiteral("kestrune-test-02");
    EXPECT_FALSE(verify_manifest_signature(parsed(served(m_signature)), wrong_prefix));
}

struct BadSignatureCase
{
    const char *name;
    // %OK is a genuine signature; %R0, %S0, %RN, %SN the same with r or s
    // set to 0 or to n.
    QString manifest;
};

void PrintTo(const BadSignatureCase &c, std::ostream *os)
{
    *os << c.name;
}

class BadSignature : public SignedManifest, public ::testing::WithParamInterface<BadSignatureCase>
{
};

// Such manifests can come from any server, so each must end in false rather than in an exception.
// The signature used is genuine for {"a":1}, which leaves the replaced half or the wrong place as
// the reason for refusal.
TEST_P(BadSignature, IsFalseWithoutAnError)
{
    const QByteArray raw = m_signer.sign(R"({"a":1})");
    const auto text = [](const QByteArray &bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
    };
    // n has 256 bits, so the export fills all 32 bytes and needs no shifting to the right.
    QByteArray n_bytes(32, '\0');
    size_t written = 0;
    mpz_export(n_bytes.data(), &written, 1, 1, 1, 0, P256_N().get_mpz_t());
    // Works on a copy of the row's text; rows without a placeholder pass through unchanged. Base64
    // has no percent sign, so an inserted signature cannot be mistaken for the next placeholder.
    const QString manifest = QString(GetParam().manifest)
                                 .replace(QStringLiteral("%R0"), text(QByteArray(32, '\0') + raw.mid(32)))
                                 .replace(QStringLiteral("%S0"), text(raw.left(32) + QByteArray(32, '\0')))
                                 .replace(QStringLiteral("%RN"), text(n_bytes + raw.mid(32)))
                                 .replace(QStringLiteral("%SN"), text(raw.left(32) + n_bytes))
                                 .replace(QStringLiteral("%OK"), text(raw));
    // Starts as true, so that an exception, which skips the assignment, cannot look like the
    // expected false.
    bool result = true;
    EXPECT_NO_THROW(result = verifies(manifest));
    EXPECT_FALSE(result);
}

// r and s must lie between 1 and n - 1, so 0 and n are the nearest values outside. A list, a
// string or a number at the top has no members to search, and a signature in a nested object does
// not count as the manifest's own.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadSignature,
    ::testing::Values(BadSignatureCase{"missing", QStringLiteral(R"({"a":1})")},
                      BadSignatureCase{"null", QStringLiteral(R"({"a":1,"signature":null})")},
                      BadSignatureCase{"empty", QStringLiteral(R"({"a":1,"signature":""})")},
                      BadSignatureCase{"blanks", QStringLiteral(R"({"a":1,"signature":"   "})")},
                      BadSignatureCase{"number", QStringLiteral(R"({"a":1,"signature":12})")},
                      BadSignatureCase{"list_manifest", QStringLiteral(R"(["%OK"])")},
                      BadSignatureCase{"text_manifest", QStringLiteral(R"("%OK")")},
                      BadSignatureCase{"number_manifest", QStringLiteral("7")},
                      BadSignatureCase{"r_zero", QStringLiteral(R"({"a":1,"signature":"%R0"})")},
                      BadSignatureCase{"s_zero", QStringLiteral(R"({"a":1,"signature":"%S0"})")},
                      BadSignatureCase{"r_is_n", QStringLiteral(R"({"a":1,"signature":"%RN"})")},
                      BadSignatureCase{"s_is_n", QStringLiteral(R"({"a":1,"signature":"%SN"})")},
                      BadSignatureCase{"nested_only", QStringLiteral(R"({"a":1,"b":{"signature":"%OK"}})")}),
    [](const auto &info) { return std::string(info.param.name); });

// Leaves out the key argument, so the default key is used. A manifest signed with a test key must
// not pass there.
TEST_F(SignedManifest, TheBuiltInKeyRefusesATestSignature)
{
    EXPECT_FALSE(verify_manifest_signature(parsed(served(m_signature))));
    EXPECT_EQ(BUILT_IN_UPDATE_KEY().prefix.size(), 16);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
