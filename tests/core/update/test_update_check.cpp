/*
 * Runs the update check from manifest text to resulting record against a loopback server, and pins
 * which manifests are accepted and with what words the others are refused. A test first puts a
 * body on the server with serve(), then calls check() or failure(), which builds a new
 * configuration whose fetch hook notes the public address and sends the request to the loopback
 * server. Manifest text comes from genuine() or signed_body(); the fixture's signer also supplies
 * the key in the configuration, so a body signed with another key must fail.
 */
#include "core/update/canonical_json.h"
#include "core/net/http_client.h"
#include "core/update/manifest_json.h"
#include "core/update/update_checks.h"
#include "core/update/update_config.h"
#include "base/profile.h"
#include "platform/native/win32/package_identity.h"
#include "support/net/http_test_server.h"
#include "support/net/manifest_signer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QUrl>

#include <functional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using namespace kestrune::core;

namespace {

constexpr const char *kTarget = "/_kz_cdn/u/version.json";

// A check against the loopback server: the configuration names public
// looking https hosts, and its transport sends each request to the server
// with the same path, through the program's own HTTP client.
class UpdateCheck : public ::testing::Test
{
protected:
    UpdaterConfig config()
    {
        UpdaterConfig c;
        c.allowed_hosts = {QStringLiteral("updates.example"), QStringLiteral("www.updates.example")};
        c.manifest_url = QStringLiteral("https://updates.example") + QLatin1String(kTarget);
        c.key = m_signer.key();
        // The hook captures this, so the configuration must not outlive the fixture. The address
        // is noted before it is rewritten, so m_fetched holds what the check asked for even when
        // the request then fails.
        c.fetch = [this](const HttpRequest &request) {
            m_fetched.append(request.url);
            HttpRequest local = request;
            local.url = m_server.base_url() + QUrl(request.url).path(QUrl::FullyEncoded);
            return http_get(local);
        };
        return c;
    }

    // The object text with a signature over its canonical form put in
    // front of its first member.
    QByteArray signed_body(const QByteArray &object_text, const test::ManifestSigner *signer = nullptr) const
    {
        // The text must begin with the object's brace and hold at least one member, because mid(1)
        // drops the brace and the rest follows a comma. The signature is made over the object
        // without its signature member, so the check has to leave that member out again to verify
        // it.
        const JsonValue value = parse_manifest_json(decode_strict_utf8(object_text));
        const QByteArray signature = (signer ? signer : &m_signer)->signature_text(canonical_json(value)).toLatin1();
        return "{\"signature\": \"" + signature + "\", " + object_text.mid(1);
    }

    // The digest is written in upper case so that a test can see it come out in lower case.
    QByteArray genuine(const QByteArray &latest = "1.9.3") const
    {
        return signed_body(R"({"latest": ")" + latest +
                           R"(", "changelog": ["Faster"], "platforms": {"linux-x64": {"url": "https://updates.example/p.zip", "sha256": "AB", "size": 3}}})");
    }

    // A genuine manifest of exactly `size` bytes, its changelog padded.
    QByteArray genuine_of_size(qint64 size) const
    {
        const auto body = [this](qint64 pad) {
            return signed_body(R"({"latest": "1.9.3", "changelog": [")" + QByteArray(pad, 'x') + "\"]}");
        };
        // A trial body with 1000 padding bytes shows the fixed overhead, and the second call
        // corrects for it. If the trial came to 1300 bytes and 5000 were wanted, the padding would
        // be 1000 + 5000 - 1300 = 4700. This relies on the signature text having the same length
        // in both bodies.
        const QByteArray first = body(1000);
        return body(1000 + size - first.size());
    }

    void serve(const QByteArray &body) { m_server.route(kTarget, 200, body, "application/json"); }

    UpdateInfo check(UpdateCheckOptions options = {})
    {
        // Keeps the result independent of the machine that runs the test; a platform the test
        // gives is left alone.
        options.platform_key = options.platform_key.value_or(QStringLiteral("linux-x64"));
        return check_for_updates(options, config());
    }

    // The message of the error the check throws, with its kind.
    template <typename Error>
    std::string failure(UpdateCheckOptions options = {})
    {
        // The handler for Error has to stand first, since the one for std::exception would also
        // take errors derived from it. A wrong kind and no error each give a text of their own, so
        // comparing with the exact message checks the kind too.
        try {
            check(std::move(options));
        } catch (const Error &error) {
            return error.what();
        } catch (const std::exception &error) {
            return std::string("wrong kind: ") + error.what();
        }
        return "no error";
    }

    test::HttpTestServer m_server;
    test::ManifestSigner m_signer;
    QStringList m_fetched;
};

TEST_F(UpdateCheck, AGenuineManifestGivesAVerifiedRecord)
{
    serve(genuine());
    const UpdateInfo info = check({.current_version = QStringLiteral("1.9.2")});
    EXPECT_TRUE(info.from_verified_manifest);
    EXPECT_TRUE(info.update_available);
    EXPECT_EQ(info.latest_version, QStringLiteral("1.9.3"));
    EXPECT_EQ(info.platform_key, QStringLiteral("linux-x64"));
    EXPECT_EQ(info.download_url, QStringLiteral("https://updates.example/p.zip"));
    EXPECT_EQ(info.sha256, QStringLiteral("ab"));
    EXPECT_EQ(info.size, 3);
    EXPECT_EQ(info.changelog, QStringList{QStringLiteral("Faster")});
}

TEST_F(UpdateCheck, SendsExactlyTheClientHeaders)
{
    serve(genuine());
    check();
    ASSERT_EQ(m_server.requests().size(), 1);
    const test::RecordedRequest request = m_server.requests().front();
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.headers.value("user-agent"), QByteArray("Kestrune-Client/1.6"));
    EXPECT_EQ(request.headers.value("x-kestrune-client"), QByteArray("1"));
    // This is an allow list: a further header that the HTTP client added by itself would fail the
    // test. Names are lowered first because HTTP header names ignore case.
    for (const QByteArray &name : request.header_names) {
        const QByteArray lower = name.toLower();
        EXPECT_TRUE(lower == "host" || lower == "accept" || lower == "user-agent" || lower == "x-kestrune-client")
            << name.constData();
    }
}

TEST_F(UpdateCheck, TheInstalledVersionIsNotOfferedAgain)
{
    serve(genuine("1.9.2"));
    EXPECT_FALSE(check({.current_version = QStringLiteral("1.9.2")}).update_available);
    serve(genuine("1.9.1"));
    EXPECT_FALSE(check({.current_version = QStringLiteral("1.9.2")}).update_available);
}

TEST_F(UpdateCheck, AStoreBuildRefusesBeforeAnythingElse)
{
    const platform::ScopedProfile windows(platform::PlatformProfile::windows);
    platform::native::set_package_identity_api(std::make_shared<platform::native::StandInPackageIdentity>(true));
    serve(genuine());
    // An empty address alone throws InvalidUpdateError, as the next test shows. Here the Store
    // text wins, so the Store question is asked before the address is looked at.
    EXPECT_EQ(failure<UpdateCheckError>({.manifest_url = QString()}), "Updates are managed by the Microsoft Store.");
    EXPECT_EQ(failure<UpdateCheckError>(), "Updates are managed by the Microsoft Store.");
    // The identity is set through a free function and not held by the fixture, so it is taken out
    // by hand; otherwise later tests in this process could see it.
    platform::native::set_package_identity_api(nullptr);
    EXPECT_TRUE(m_fetched.isEmpty());
}

TEST_F(UpdateCheck, RefusedAddressesAreNeverFetched)
{
    serve(genuine());
    // An empty manifest_url counts as a given address and is refused; the configured address is
    // used when the option is left unset.
    EXPECT_EQ(failure<InvalidUpdateError>({.manifest_url = QString()}), "Empty or invalid update URL rejected.");
    EXPECT_EQ(failure<InvalidUpdateError>({.manifest_url = QStringLiteral("   ")}), "Empty or invalid update URL rejected.");
    // The message quotes the address untrimmed, hence the two spaces after the colon.
    EXPECT_EQ(failure<InvalidUpdateError>({.manifest_url = QStringLiteral(" http://updates.example/v.json")}),
              "Untrusted update download URL rejected:  http://updates.example/v.json");
    // This host only begins with an allowed name, so comparing prefixes would let it through.
    EXPECT_EQ(failure<InvalidUpdateError>({.manifest_url = QStringLiteral("https://updates.example.evil.test/v.json")}),
              "Untrusted update download URL rejected: https://updates.example.evil.test/v.json");
    EXPECT_TRUE(m_fetched.isEmpty());
    EXPECT_EQ(m_server.total_requests(), 0);
}

TEST_F(UpdateCheck, HttpFailuresCarryTheClientsMessage)
{
    m_server.route(kTarget, 404, "missing");
    EXPECT_EQ(failure<UpdateCheckError>(), "HTTP status 404");
    m_server.route(kTarget, 500, "broken");
    EXPECT_EQ(failure<UpdateCheckError>(), "HTTP status 500");
}

// A server that never answers: the check ends with the client's own
// time-out, not a hang.
TEST_F(UpdateCheck, AStalledServerTimesOut)
{
    m_server.stall(kTarget);
    EXPECT_THAT(failure<UpdateCheckError>({.timeout_s = 1}),
                ::testing::MatchesRegex("Operation timed out after [0-9]+ milliseconds with 0 bytes received"));
}

TEST_F(UpdateCheck, ReadsAManifestOfExactlyTheCap)
{
    const QByteArray body = genuine_of_size(MAX_MANIFEST_BYTES);
    ASSERT_EQ(body.size(), MAX_MANIFEST_BYTES);
    serve(body);
    EXPECT_TRUE(check().from_verified_manifest);
    // White space past the cap is cut away unread and changes nothing.
    serve(body + QByteArray(64, ' '));
    EXPECT_TRUE(check().from_verified_manifest);
}

TEST_F(UpdateCheck, AManifestOneByteOverTheCapIsCutAndRefused)
{
    // The byte past the cap is the closing brace, so what is left cannot be parsed and the failure
    // comes before the signature is looked at.
    const QByteArray body = genuine_of_size(MAX_MANIFEST_BYTES + 1);
    ASSERT_EQ(body.size(), MAX_MANIFEST_BYTES + 1);
    serve(body);
    EXPECT_NE(failure<InvalidUpdateError>().find("Invalid JSON"), std::string::npos);
}

TEST_F(UpdateCheck, RefusesWhatIsNotStrictJsonText)
{
    const QByteArray body = genuine();
    const std::pair<const char *, QByteArray> rows[] = {
        {"byte order mark", "\xef\xbb\xbf" + body},
        {"invalid UTF-8", body.left(body.size() - 1) + "\xff}"},
        {"not JSON", "<html>"},
        {"cut", body.left(body.size() / 2)},
    };
    for (const auto &[name, bytes] : rows) {
        serve(bytes);
        // rfind() from position 0 tests for a prefix: these bodies must be refused as text, before
        // the signature step. Each call of failure() runs the whole check again.
        EXPECT_EQ(failure<InvalidUpdateError>().rfind("Update manifest signature", 0), std::string::npos) << name;
        EXPECT_NE(failure<InvalidUpdateError>(), "no error") << name;
    }
}

TEST_F(UpdateCheck, WhatIsNotAGenuineObjectFailsTheSignature)
{
    const std::string message = "Update manifest signature verification failed.";
    QByteArray tampered = genuine();
    tampered.replace("Faster", "Slower");
    const test::ManifestSigner other;
    // These rows parse as JSON and so get as far as the signature: values that are no objects, an
    // object without a signature, a changed value and a signature by another key. The shared
    // message does not tell them apart.
    const QByteArray rows[] = {"[1, 2]", "3", "\"text\"", R"({"latest": "1.9.3"})", tampered,
                               signed_body(R"({"latest": "1.9.3"})", &other)};
    for (const QByteArray &bytes : rows) {
        serve(bytes);
        EXPECT_EQ(failure<InvalidUpdateError>(), message) << bytes.left(60).constData();
    }
}

// The signature covers the canonical form: the same members written with
// other white space, in another order (the signature last, the platform's
// members reversed) verify as the text that was signed.
TEST_F(UpdateCheck, OtherWhiteSpaceAndMemberOrderStillVerify)
{
    const QByteArray signed_text = genuine();
    const QByteArray opening = "{\"signature\": \"";
    ASSERT_TRUE(signed_text.startsWith(opening));
    const QByteArray signature = signed_text.mid(opening.size(), signed_text.indexOf('"', opening.size()) - opening.size());
    const QByteArray platforms = R"("platforms": {"linux-x64": {"size": 3, "sha256": "AB", "url": "https://updates.example/p.zip"}})";
    const QByteArray reordered = "{" + platforms + R"(, "changelog": ["Faster"], "latest": "1.9.3", "signature": ")"
                                 + signature + "\"}";
    QByteArray spaced = signed_text;
    // Replacing plain text works only while no string in the manifest has a comma or colon
    // followed by a space; the colon in the address is followed by a slash.
    spaced.replace(", ", " ,\n\t");
    spaced.replace(": ", " :  ");
    QByteArray both = reordered;
    both.replace(", ", "\r\n,");
    both.replace("{", "{ ");
    const std::pair<const char *, QByteArray> rows[] = {
        {"white space", spaced}, {"member order", reordered}, {"both", both}};
    for (const auto &[name, body] : rows) {
        SCOPED_TRACE(name);
        ASSERT_NE(body, signed_text);
        serve(body);
        const UpdateInfo info = check({.current_version = QStringLiteral("1.9.2")});
        EXPECT_TRUE(info.from_verified_manifest);
        EXPECT_EQ(info.latest_version, QStringLiteral("1.9.3"));
        EXPECT_EQ(info.download_url, QStringLiteral("https://updates.example/p.zip"));
        EXPECT_EQ(info.sha256, QStringLiteral("ab"));
        EXPECT_EQ(info.size, 3);
    }
    // The same order with one value changed is refused: the order is free,
    // the content is not.
    QByteArray altered = reordered;
    altered.replace("\"size\": 3", "\"size\": 4");
    serve(altered);
    EXPECT_EQ(failure<InvalidUpdateError>(), "Update manifest signature verification failed.");
}

TEST_F(UpdateCheck, ResolutionErrorsPassThrough)
{
    // The signature is good here, so the error comes from the version: 1.9 has two parts where
    // 1.9.3 has three. The manifest names no min_supported, and the message shows the 1.0.0 used
    // in its place.
    serve(signed_body(R"({"latest": "1.9"})"));
    EXPECT_EQ(failure<InvalidUpdateError>(),
              "Invalid version string in update manifest: latest='1.9', min_supported='1.0.0'");
}

TEST(DefaultUpdateChecker, GivesUpAtOnceWhenStopped)
{
    CheckStop stop;
    stop.request();
    // After nullptr is set, update_checker() still gives an object to call, so the line below does
    // not depend on a checker put in by an earlier test.
    set_update_checker(nullptr);
    EXPECT_THROW(update_checker()->check_for_updates(8, stop), UpdateCheckError);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
