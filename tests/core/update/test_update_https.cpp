// The update path over real TLS: the check and the download talk to a
// loopback HTTPS server through the program's own client, which trusts the
// tests' authority only because the configuration the tests build says so.

#include "core/update/canonical_json.h"
#include "core/net/http_client.h"
#include "core/update/manifest_json.h"
#include "core/update/update_checks.h"
#include "core/update/update_config.h"
#include "core/update/update_download.h"
#include "core/update/update_info.h"
#include "base/config.h"
#include "support/net/http_test_server.h"
#include "support/net/https_test_server.h"
#include "support/net/manifest_signer.h"
#include "support/qt_printers.h"
#include "support/net/test_certificates.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using namespace kestrune::core;
using test::HttpReply;
using test::HttpsTestServer;
using test::HttpTestServer;
using test::TestCertificates;
using test::TlsIdentity;

namespace {

constexpr const char *kManifest = "/u/version.json";
constexpr const char *kPackage = "/p/Kestrune-99.1.0.zip";
constexpr qint64 kLargePackage = 50LL * 1024 * 1024;

QString staging(const QString &name)
{
    return QDir(QDir(config::get_app_data_dir()).filePath(QStringLiteral("updates"))).filePath(name);
}

// The digest of `pattern` sent again and again up to `total` bytes, as the
// test server's repeated bodies are.
QString repeated_sha(const QByteArray &pattern, qint64 total)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qint64 done = 0; done < total; done += pattern.size())
        hash.addData(pattern.left(std::min<qint64>(pattern.size(), total - done)));
    return QString::fromLatin1(hash.result().toHex());
}

QString sha_of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The program's own client, told to trust `ca_file` and nothing else.
std::function<HttpResponse(const HttpRequest &)> trusting(const QString &ca_file)
{
    return [ca_file](const HttpRequest &request) {
        HttpRequest trusted = request;
        trusted.trusted_ca_file = ca_file;
        return http_get(trusted);
    };
}

// An update server on loopback HTTPS: the plain server holds the routes,
// the TLS front carries them with the certificate the case picks.
class UpdateOverHttps : public ::testing::Test
{
protected:
    void serve_with(const TlsIdentity &identity) { m_https = std::make_unique<HttpsTestServer>(m_plain, identity); }

    QString https(const char *target) const { return m_https->base_url() + QLatin1String(target); }

    UpdaterConfig config(const QString &ca_file = TestCertificates::shared().trusted.ca_file()) const
    {
        UpdaterConfig c;
        c.allowed_hosts = {QStringLiteral("localhost")};
        c.manifest_url = https(kManifest);
        c.key = m_signer.key();
        c.fetch = trusting(ca_file);
        return c;
    }

    // A manifest offering the package at `url`, signed over its canonical
    // form as the update server signs.
    void publish(const QString &url, const QString &sha256, qint64 size)
    {
        const QByteArray object = R"({"latest": "99.1.0", "changelog": ["Faster start"], "platforms": {"linux-x64": {"url": ")"
                                  + url.toUtf8() + R"(", "sha256": ")" + sha256.toUtf8() + R"(", "size": )"
                                  + QByteArray::number(size) + "}}}";
        const JsonValue value = parse_manifest_json(decode_strict_utf8(object));
        const QByteArray signature = m_signer.signature_text(canonical_json(value)).toLatin1();
        m_plain.route(kManifest, 200, "{\"signature\": \"" + signature + "\", " + object.mid(1), "application/json");
    }

    UpdateInfo check(const UpdaterConfig &c)
    {
        UpdateCheckOptions options;
        options.current_version = QStringLiteral("1.9.2");
        options.platform_key = QStringLiteral("linux-x64");
        options.timeout_s = 10;
        return check_for_updates(options, c);
    }

    // The check's or the download's error, "<no error>" when it worked.
    QString check_error(const UpdaterConfig &c)
    {
        try {
            check(c);
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("<no error>");
    }

    static QString download_error(const UpdateInfo &info, const UpdaterConfig &c, int timeout_s = 10)
    {
        try {
            download_update_package(info, {}, timeout_s, c);
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("<no error>");
    }

    HttpTestServer m_plain;
    std::unique_ptr<HttpsTestServer> m_https;
    test::ManifestSigner m_signer;
};

TEST_F(UpdateOverHttps, ChecksTheSignedManifestThenDownloadsALargePackage)
{
    serve_with(TestCertificates::shared().localhost);
    HttpReply package;
    package.body = QByteArray(65536, 'k');
    for (int i = 0; i < package.body.size(); i += 97)
        package.body[i] = char(i / 97);
    package.repeat_body_to = kLargePackage;
    m_plain.route(kPackage, package);
    const QString digest = repeated_sha(package.body, kLargePackage);
    publish(https(kPackage), digest, kLargePackage);

    const UpdateInfo info = check(config());
    ASSERT_TRUE(info.from_verified_manifest);
    EXPECT_TRUE(info.update_available);
    EXPECT_EQ(info.latest_version, QStringLiteral("99.1.0"));
    EXPECT_EQ(info.download_url, https(kPackage));
    EXPECT_EQ(info.size, kLargePackage);

    qint64 last_received = 0;
    qint64 reports = 0;
    bool steady = true;
    const QString path = download_update_package(
        info,
        [&](qint64 received, qint64 total) {
            steady = steady && received >= last_received && total == kLargePackage;
            last_received = received;
            ++reports;
        },
        30, config());

    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Kestrune-99.1.0.zip"));
    EXPECT_EQ(QFileInfo(path).size(), kLargePackage);
    EXPECT_EQ(compute_file_sha256(path), digest);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".part")));
    EXPECT_TRUE(steady);
    EXPECT_EQ(last_received, kLargePackage);
    EXPECT_GT(reports, 1);
    // Both requests came through TLS with the client's own headers.
    const QList<test::RecordedRequest> requests = m_plain.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].target, QByteArray(kManifest));
    EXPECT_EQ(requests[1].target, QByteArray(kPackage));
    for (const test::RecordedRequest &request : requests) {
        EXPECT_EQ(request.headers.value("host"), "localhost:" + QByteArray::number(m_https->port()));
        EXPECT_EQ(request.headers.value("x-kestrune-client"), "1");
    }
    QFile::remove(path);
}

TEST_F(UpdateOverHttps, AFailingDownloadStoresNothingUnderTheFinalName)
{
    struct Row {
        const char *name;
        HttpReply reply;
        bool wrong_digest;
        const char *message_start;
    };
    HttpReply stalled;
    stalled.body = QByteArray(4 * 1024 * 1024, 's');
    stalled.stall_after_bytes = 1024 * 1024;
    HttpReply whole;
    whole.body = QByteArray(3 * 1024 * 1024, 'w');
    HttpReply server_error;
    server_error.status = 500;
    server_error.body = "broken";
    HttpReply missing;
    missing.status = 404;
    missing.body = "gone";
    const Row rows[] = {
        {"the server stops sending mid-body", stalled, false, "nothing received for 1 s"},
        {"the bytes do not match the signed digest", whole, true, "SHA-256 checksum mismatch for Kestrune-99.1.0.zip"},
        {"an error status", server_error, false, "HTTP status 500"},
        {"a missing package", missing, false, "HTTP status 404"},
    };
    serve_with(TestCertificates::shared().localhost);
    for (const Row &row : rows) {
        m_plain.route(kPackage, row.reply);
        publish(https(kPackage), row.wrong_digest ? sha_of("other bytes") : sha_of(row.reply.body), row.reply.body.size());
        const UpdateInfo info = check(config());
        ASSERT_TRUE(info.from_verified_manifest) << row.name;

        const auto started = std::chrono::steady_clock::now();
        const QString message = download_error(info, config(), 1);

        EXPECT_TRUE(message.startsWith(QLatin1String(row.message_start))) << row.name << ": " << message.toStdString();
        // A stalled read ends at the time-out of one read, not of the whole.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << row.name;
        EXPECT_FALSE(QFileInfo::exists(staging(QStringLiteral("Kestrune-99.1.0.zip")))) << row.name;
    }
}

// The time-out bounds each wait for the next bytes: a server that falls
// silent, also right after a burst, is given up on about that long after
// its last byte, and not before.
TEST_F(UpdateOverHttps, AStalledReadEndsAboutItsTimeOutAfterTheLastByte)
{
    struct Row {
        const char *name;
        bool before_headers;
    };
    const Row rows[] = {{"nothing after the request", true}, {"a burst of the body, then nothing", false}};
    constexpr int timeout_s = 2;
    serve_with(TestCertificates::shared().localhost);
    for (const Row &row : rows) {
        HttpReply reply;
        reply.body = QByteArray(4 * 1024 * 1024, 'b');
        reply.stall = row.before_headers;
        reply.stall_after_bytes = row.before_headers ? -1 : 2 * 1024 * 1024;
        m_plain.route(kPackage, reply);
        publish(https(kPackage), sha_of(reply.body), reply.body.size());
        const UpdateInfo info = check(config());

        const auto started = std::chrono::steady_clock::now();
        const QString message = download_error(info, config(), timeout_s);
        const auto waited = std::chrono::steady_clock::now() - started;

        EXPECT_EQ(message, QStringLiteral("nothing received for 2 s")) << row.name;
        EXPECT_GE(waited, std::chrono::seconds(timeout_s)) << row.name;
        // The check runs about once a second while nothing arrives and the
        // burst takes well under a second on loopback; an average over the
        // last seconds, as libcurl's own low-speed check keeps, would wait
        // about five seconds more than the time-out. The margin leaves room
        // for a loaded machine.
        EXPECT_LT(waited, std::chrono::milliseconds(timeout_s * 1000 + 4000))
            << row.name << ": " << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
        EXPECT_FALSE(QFileInfo::exists(staging(QStringLiteral("Kestrune-99.1.0.zip")))) << row.name;
    }
}

TEST_F(UpdateOverHttps, AServerTheClientCannotTrustGetsNoRequest)
{
    struct Row {
        const char *name;
        TlsIdentity identity;
        QString trusted_ca;
        const char *message_part;
    };
    TestCertificates &certificates = TestCertificates::shared();
    const Row rows[] = {
        {"a certificate from another authority", certificates.localhost_by_stranger, certificates.trusted.ca_file(),
         "issuer certificate"},
        {"a certificate for another host name", certificates.other_host, certificates.trusted.ca_file(),
         "subject name matches target host name 'localhost'"},
        // No authority named: the configuration takes the program's own
        // client, which trusts the system's store alone.
        {"the program's own client", certificates.localhost, QString(), "issuer certificate"},
    };
    for (const Row &row : rows) {
        serve_with(row.identity);
        publish(https(kPackage), sha_of("package"), 7);
        m_plain.route(kPackage, 200, "package");

        UpdaterConfig c = config(row.trusted_ca);
        if (row.trusted_ca.isEmpty())
            c.fetch = {};
        const QString check_message = check_error(c);
        EXPECT_TRUE(check_message.contains(QLatin1String(row.message_part))) << row.name << ": " << check_message.toStdString();

        UpdateInfo info;
        info.current_version = QStringLiteral("1.9.2");
        info.latest_version = QStringLiteral("99.1.0");
        info.from_verified_manifest = true;
        info.update_available = true;
        info.download_url = https(kPackage);
        info.sha256 = sha_of("package");
        const QString download_message = download_error(info, c);
        EXPECT_TRUE(download_message.contains(QLatin1String(row.message_part)))
            << row.name << ": " << download_message.toStdString();

        EXPECT_EQ(m_plain.total_requests(), 0) << row.name;
        EXPECT_FALSE(QFileInfo::exists(staging(QStringLiteral("Kestrune-99.1.0.zip")))) << row.name;
    }
}

// The variables other programs take a trusted bundle from; the client
// reads its trust from its request alone.
TEST_F(UpdateOverHttps, TheEnvironmentCannotAddAnAuthority)
{
    serve_with(TestCertificates::shared().localhost);
    m_plain.route("/ping", 200, "pong");
    const QByteArray ca = TestCertificates::shared().trusted.ca_file().toLocal8Bit();
    const QByteArray folder = QFileInfo(TestCertificates::shared().trusted.ca_file()).absolutePath().toLocal8Bit();
    const char *names[] = {"SSL_CERT_FILE", "CURL_CA_BUNDLE", "SSL_CERT_DIR"};
    for (const char *name : names)
        setenv(name, std::string_view(name) == "SSL_CERT_DIR" ? folder.constData() : ca.constData(), 1);

    HttpRequest request;
    request.url = https("/ping");
    request.max_body_bytes = 64;
    const HttpResponse plain = http_get(request);
    request.trusted_ca_file = TestCertificates::shared().trusted.ca_file();
    const HttpResponse trusted = http_get(request);

    for (const char *name : names)
        unsetenv(name);
    EXPECT_FALSE(plain.ok);
    EXPECT_TRUE(plain.error.contains(QLatin1String("certificate"))) << plain.error.toStdString();
    ASSERT_TRUE(trusted.ok) << trusted.error.toStdString();
    EXPECT_EQ(trusted.body, "pong");
    EXPECT_EQ(m_plain.total_requests(), 1);
}

TEST_F(UpdateOverHttps, AnHttpsAddressThatRedirectsToHttpIsNotFollowed)
{
    serve_with(TestCertificates::shared().localhost);
    const QString plain_target = QStringLiteral("http://localhost:%1/plain/target").arg(m_plain.port());
    m_plain.route("/plain/target", 200, "plain bytes");
    m_plain.redirect(kManifest, plain_target);
    m_plain.redirect(kPackage, plain_target);

    // The manifest and the package: the address rule refuses every hop
    // before it is taken.
    EXPECT_EQ(check_error(config()), QStringLiteral("Untrusted update download URL rejected: ") + plain_target);

    UpdateInfo info;
    info.current_version = QStringLiteral("1.9.2");
    info.latest_version = QStringLiteral("99.1.0");
    info.from_verified_manifest = true;
    info.update_available = true;
    info.download_url = https(kPackage);
    info.sha256 = sha_of("plain bytes");
    EXPECT_EQ(download_error(info, config()), QStringLiteral("Untrusted update download URL rejected: ") + plain_target);

    // Any other https request, redirects followed by the client.
    HttpRequest request;
    request.url = https(kPackage);
    request.max_body_bytes = 1024;
    request.trusted_ca_file = TestCertificates::shared().trusted.ca_file();
    const HttpResponse response = http_get(request);
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.error, QStringLiteral("redirect to %1 refused").arg(plain_target));

    EXPECT_EQ(m_plain.request_count("/plain/target"), 0);
    EXPECT_EQ(m_plain.request_count(kManifest), 1);
    EXPECT_EQ(m_plain.request_count(kPackage), 2);
    EXPECT_FALSE(QFileInfo::exists(staging(QStringLiteral("Kestrune-99.1.0.zip"))));
}

// The manifest and the package go to the update hosts only: a redirect to
// another host (here the same server under its address, which no update
// host names) is refused before a request goes there; one to an update
// host is followed.
TEST_F(UpdateOverHttps, ARedirectIsFollowedOnlyToAnUpdateHost)
{
    struct Row {
        const char *name;
        bool package;
        const char *host;
        bool followed;
    };
    const Row rows[] = {
        {"the manifest to an update host", false, "localhost", true},
        {"the manifest to another host", false, "127.0.0.1", false},
        {"the package to an update host", true, "localhost", true},
        {"the package to another host", true, "127.0.0.1", false},
    };
    serve_with(TestCertificates::shared().localhost);
    const QByteArray body = "moved package";
    m_plain.route("/moved/Kestrune-99.1.0.zip", 200, body);
    for (const Row &row : rows) {
        const QString base = QStringLiteral("https://%1:%2").arg(QString::fromLatin1(row.host)).arg(m_https->port());
        publish(https(kPackage), sha_of(body), body.size());
        UpdaterConfig c = config();
        if (row.package) {
            m_plain.redirect(kPackage, base + QStringLiteral("/moved/Kestrune-99.1.0.zip"));
        } else {
            // The manifest moved; the address the check asks for redirects.
            m_plain.redirect("/old/version.json", base + QLatin1String(kManifest));
            c.manifest_url = https("/old/version.json");
        }
        const int before = m_plain.request_count(row.package ? "/moved/Kestrune-99.1.0.zip" : kManifest);

        const QString outcome = row.package ? download_error(check(c), c) : check_error(c);
        QFile::remove(staging(QStringLiteral("Kestrune-99.1.0.zip")));

        const int reached = m_plain.request_count(row.package ? "/moved/Kestrune-99.1.0.zip" : kManifest) - before;
        if (row.followed) {
            EXPECT_EQ(outcome, QStringLiteral("<no error>")) << row.name;
            EXPECT_EQ(reached, 1) << row.name;
        } else {
            const QString target = base + (row.package ? QStringLiteral("/moved/Kestrune-99.1.0.zip") : QLatin1String(kManifest));
            EXPECT_EQ(outcome, QStringLiteral("Untrusted update download URL rejected: ") + target) << row.name;
            EXPECT_EQ(reached, 0) << row.name;
        }
        EXPECT_FALSE(QFileInfo::exists(staging(QStringLiteral("Kestrune-99.1.0.zip.part")))) << row.name;
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
