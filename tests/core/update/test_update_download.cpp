/*
 * Drives the package download against a loopback server and checks both its result and what it
 * leaves on disk. The download tests build a PackageSource, usually with source_for(), take
 * options from options_recording(), and call download_package() directly or through
 * download_error(). A download collects its bytes in a .part file in the updates folder under the
 * app data folder, and the package gets its final name once the digest matches, so tests look for
 * both names afterwards. The last group calls download_update_package(), which takes the record of
 * an update check and adds the rules on signature, version and host.
 */
#include "base/config.h"
#include "base/profile.h"
#include "core/net/http_client.h"
#include "core/update/update_config.h"
#include "core/update/update_download.h"
#include "core/update/update_info.h"
#include "platform/native/win32/package_identity.h"
#include "support/net/http_test_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::PackageDownloadOptions;
using core::PackageSource;
using core::UpdatePackageError;
using test::HttpReply;
using test::HttpTestServer;

namespace {

QString sha_of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

void write_file(const QString &path, const QByteArray &bytes)
{
    // The folder must exist already, as QFile does not create it. A failed ASSERT leaves only this
    // helper, not the calling test. The file is closed when it goes out of scope, so the bytes are
    // there for the next step to read.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// Only names the folder and does not create it: some tests check that a refused download did not
// create it either.
QString staging_dir()
{
    return QDir(config::get_app_data_dir()).filePath(QStringLiteral("updates"));
}

// The two lists run in step: entries at the same index come from the same progress call.
struct Progress {
    QList<qint64> received;
    QList<qint64> totals;
};

// Every address is allowed unless a test says otherwise: the address rule
// has tests of its own.
PackageDownloadOptions options_recording(Progress *progress, int timeout_s = 5)
{
    PackageDownloadOptions options;
    options.timeout_s = timeout_s;
    // A rule refuses by throwing, so an empty body accepts every address.
    options.validate_url = [](const QString &) {};
    if (progress) {
        // The callback keeps the bare pointer, so the Progress must outlive the options and the
        // download that uses them. With a null pointer no callback is set at all.
        options.progress = [progress](qint64 received, qint64 total) {
            progress->received.append(received);
            progress->totals.append(total);
        };
    }
    return options;
}

PackageSource source_for(const HttpTestServer &server, const QByteArray &target, const QByteArray &body)
{
    // The 0 means that the record announces no size. The body is used only for its digest and need
    // not be what the server sends, which is how a test gets a mismatch. The version matters when
    // the address yields no usable name.
    return {server.base_url() + QString::fromUtf8(target), sha_of(body), 0, QStringLiteral("1.9.3")};
}

QString download_error(const PackageSource &source, const PackageDownloadOptions &options)
{
    // Other exceptions pass through and fail the test. Success gives a text too, so comparing with
    // the expected message also catches a download that wrongly went through.
    try {
        core::download_package(source, options);
    } catch (const UpdatePackageError &error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(PackageName, TheLastComponentWithUnsafeCharactersReplaced)
{
    struct Row {
        const char *url;
        const char *name;
    };
    // The address is cut and decoded before characters are replaced. In the first row the query
    // goes first, so the slash in it plays no part. An escaped slash separates like a plain one:
    // a%2Fb.zip becomes a/b.zip and then b.zip. Two escaped dots decode to .., which names no
    // file, so the name is built from the version; a single dot is skipped and the component
    // before it, d, is taken. The check mark and the emoji give one underscore each, although the
    // emoji takes two UTF-16 units.
    const Row rows[] = {
        {"https://u.example/d/pkg.zip?token=1&x=/a", "pkg.zip"},
        {"https://u.example/d/two%20words.zip", "two_words.zip"},
        {"https://u.example/d/caf%C3%A9.zip", "caf_.zip"},
        {"https://u.example/d/%E2%9C%93%F0%9F%98%80.zip", "__.zip"},
        {"https://u.example/d/%2E%2E", "Kestrune-update-1.9.3.bin"},
        {"https://u.example/d/.", "d"},
        {"https://u.example/d/pkg.zip/", "pkg.zip"},
        {"https://u.example/d//pkg.zip//", "pkg.zip"},
        {"https://u.example/a%2Fb.zip", "b.zip"},
        {"https://u.example/d/pkg.zip#part", "pkg.zip_part"},
        {"https://u.example/d/%2E", "d"},
        {"https://u.example/d/..%5Cevil.exe", ".._evil.exe"},
        // Only a "%" with two hex digits is an escape; any other stays as it is.
        {"https://u.example/d/a%zzb.zip", "a_zzb.zip"},
        {"https://u.example/d/50%25off%2.zip", "50_off_2.zip"},
        {"https://u.example/d/caf%e9.zip", "caf_.zip"},
        {"https://u.example/d/pkg.zip%", "pkg.zip_"},
        {"https://u.example/d/%%41.zip", "_A.zip"},
    };
    // In the last row the first percent is not followed by two hex digits and stays, %41 becomes
    // A, and the percent left over is then replaced, which gives _A.zip.
    for (const Row &row : rows)
        EXPECT_EQ(core::safe_package_name(QString::fromUtf8(row.url), QStringLiteral("1.9.3")), QString::fromUtf8(row.name))
            << row.url;
}

TEST(PackageDigest, ExpectedDigestIsNormalisedAndPlaceholdersNeverMatch)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.bin"));
    write_file(path, "package bytes");
    const QString digest = sha_of("package bytes");
    EXPECT_EQ(core::compute_file_sha256(path), digest);

    struct Row {
        QString expected;
        bool matches;
    };
    // Case and surrounding white space in the expected digest do not matter, so the second row
    // matches. 64 zeros, an empty text and blanks count as no digest and do not match, whatever
    // the file holds.
    const Row rows[] = {
        {digest, true},
        {QStringLiteral("  ") + digest.toUpper() + QStringLiteral("\t"), true},
        {QString(64, QLatin1Char('0')), false},
        {QString(), false},
        {QStringLiteral("   "), false},
        {sha_of("other"), false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(core::verify_file_sha256(path, row.expected), row.matches) << row.expected.toStdString();
    // A placeholder is refused without reading: a missing file is no error.
    EXPECT_FALSE(core::verify_file_sha256(dir.filePath(QStringLiteral("missing")), QString()));
    // With a real digest the file has to be read, so its absence is an error and not just a
    // mismatch.
    EXPECT_THROW(core::verify_file_sha256(dir.filePath(QStringLiteral("missing")), digest), UpdatePackageError);
}

TEST(PackageDownload, StoresTheVerifiedPackageUnderItsSafeName)
{
    HttpTestServer server;
    const QByteArray body(200000, 'k');
    // The route includes the query, so the download must send it to the server although the stored
    // name drops it.
    server.route("/d/pkg.zip?sig=1", 200, body);
    Progress progress;

    const QString path = core::download_package(source_for(server, "/d/pkg.zip?sig=1", body), options_recording(&progress));

    // canonicalFilePath() gives an empty text for a folder that does not exist, so the expected
    // path can only be worked out after the download has made the folder. The comparison also
    // requires links in the folder's path to be resolved in the result.
    EXPECT_EQ(path, QDir(QFileInfo(staging_dir()).canonicalFilePath()).filePath(QStringLiteral("pkg.zip")));
    QFile stored(path);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), body);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".part")));
    EXPECT_EQ(QFileInfo(staging_dir()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
    ASSERT_FALSE(progress.received.isEmpty());
    EXPECT_EQ(progress.received.last(), body.size());
    for (const qint64 total : progress.totals)
        EXPECT_EQ(total, body.size());
    // value(0) gives an empty request when none was recorded, so the checks below fail instead of
    // reading past the end.
    const auto request = server.requests().value(0);
    EXPECT_EQ(request.headers.value("user-agent"), "Kestrune-Client/1.6");
    EXPECT_EQ(request.headers.value("x-kestrune-client"), "1");
}

TEST(PackageDownload, TotalComesFromTheHeaderThenTheRecord)
{
    struct Row {
        const char *name;
        bool send_length;
        qint64 announced;
        qint64 total;
    };
    // The body is 5000 bytes in each row. The header's 5000 beats the record's 999. Without a
    // header the record's 777 is reported although more bytes arrive, and the download still
    // succeeds, so the announced size is not enforced. With neither, the total is 0.
    const Row rows[] = {
        {"header wins over the record", true, 999, 5000},
        {"no header, the record's size", false, 777, 777},
        {"no header, no size", false, 0, 0},
    };
    for (const Row &row : rows) {
        HttpTestServer server;
        HttpReply reply;
        reply.body = QByteArray(5000, 'z');
        reply.omit_content_length = !row.send_length;
        server.route("/p.zip", reply);
        PackageSource source = source_for(server, "/p.zip", reply.body);
        source.size = row.announced;
        Progress progress;
        core::download_package(source, options_recording(&progress));
        ASSERT_FALSE(progress.totals.isEmpty()) << row.name;
        for (const qint64 total : progress.totals)
            EXPECT_EQ(total, row.total) << row.name;
    }
}

TEST(PackageDownload, DigestMismatchDeletesThePartFile)
{
    struct Row {
        const char *name;
        QString expected;
        QString message_start;
    };
    const QString zeros(64, QLatin1Char('0'));
    const QByteArray body = "real bytes";
    const QString actual = sha_of(body).left(12);
    // The message quotes the first 12 characters of the record's digest as written, untrimmed and
    // in its own case, so an empty digest leaves nothing before the dots. Zeros and an empty text
    // are refused like a wrong digest; they do not mean that the comparison is skipped.
    const Row rows[] = {
        {"another digest", sha_of("other"), QStringLiteral("(expected ") + sha_of("other").left(12) + QStringLiteral("..., got ")},
        {"zeros", zeros, QStringLiteral("(expected 000000000000..., got ")},
        {"empty", QString(), QStringLiteral("(expected ..., got ")},
        {"untrimmed record text", QStringLiteral(" ABC"), QStringLiteral("(expected  ABC..., got ")},
    };
    for (const Row &row : rows) {
        HttpTestServer server;
        server.route("/m.zip", 200, body);
        PackageSource source = source_for(server, "/m.zip", body);
        source.sha256 = row.expected;
        const QString message = download_error(source, options_recording(nullptr));
        EXPECT_EQ(message, QStringLiteral("SHA-256 checksum mismatch for m.zip ") + row.message_start + actual + QStringLiteral("...)."))
            << row.name;
        EXPECT_FALSE(QFileInfo::exists(QDir(staging_dir()).filePath(QStringLiteral("m.zip.part")))) << row.name;
        EXPECT_FALSE(QFileInfo::exists(QDir(staging_dir()).filePath(QStringLiteral("m.zip")))) << row.name;
    }
}

// The digest of `pattern` repeated up to `total` bytes.
QString repeated_sha(const QByteArray &pattern, qint64 total)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The last round adds only what is left: for a pattern of 65536 bytes and a total of 65537 it
    // adds 65536 bytes and then 1. An empty pattern would never advance the loop.
    for (qint64 done = 0; done < total; done += pattern.size())
        hash.addData(pattern.left(std::min<qint64>(pattern.size(), total - done)));
    return QString::fromLatin1(hash.result().toHex());
}

TEST(PackageDownload, SizeCapExactlyAcceptedOneMoreRefused)
{
    // Real bodies at the cap: the limit is the program's own, not a
    // smaller stand-in.
    HttpTestServer server;
    HttpReply reply;
    reply.body = QByteArray(65536, 'c');
    // The server repeats the 65536-byte block up to this length. The cap of 524288000 bytes is
    // exactly 8000 blocks, so the first route ends on a whole block and the second sends one byte
    // more.
    reply.repeat_body_to = core::MAX_PACKAGE_BYTES;
    server.route("/exact.bin", reply);
    reply.repeat_body_to = core::MAX_PACKAGE_BYTES + 1;
    server.route("/over.bin", reply);

    PackageSource exact{server.base_url() + QStringLiteral("/exact.bin"), repeated_sha(reply.body, core::MAX_PACKAGE_BYTES), 0,
                        QStringLiteral("2.0.0")};
    const QString stored = core::download_package(exact, options_recording(nullptr, 30));
    EXPECT_EQ(QFileInfo(stored).size(), core::MAX_PACKAGE_BYTES);
    QFile::remove(stored);

    // The digest is right for the whole oversized body and the record announces no size, so only
    // the cap can be the reason for the refusal.
    PackageSource over{server.base_url() + QStringLiteral("/over.bin"), repeated_sha(reply.body, core::MAX_PACKAGE_BYTES + 1), 0,
                       QStringLiteral("2.0.0")};
    EXPECT_EQ(download_error(over, options_recording(nullptr, 30)),
              QStringLiteral("Update package exceeds maximum allowed size (524288000 bytes)."));
    // The bytes before the cap are of no use to anyone: they go too.
    EXPECT_FALSE(QFileInfo::exists(QDir(staging_dir()).filePath(QStringLiteral("over.bin.part"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(staging_dir()).filePath(QStringLiteral("over.bin"))));
}

// However a download ends short of storing its package, neither its part
// file nor one an earlier attempt left stays behind.
TEST(PackageDownload, EveryFailureTakesThePartFileAway)
{
    enum class Twist { none, stop_at_first_bytes, throwing_progress, refused_hop };
    struct Row {
        const char *name;
        HttpReply reply;
        Twist twist;
        const char *message_start;
    };
    const QByteArray body(300000, 'f');
    HttpReply stalled;
    stalled.body = body;
    stalled.stall_after_bytes = 100000;
    // Sends 100000 bytes under a hand-written Content-Length of 300000, so the body ends 200000
    // bytes short. The server's own header is left out, as it would contradict this one.
    HttpReply cut;
    cut.body = body.left(100000);
    cut.omit_content_length = true;
    cut.headers = {{"Content-Length", QByteArray::number(body.size())}};
    HttpReply whole;
    whole.body = body;
    HttpReply wrong;
    wrong.body = "other bytes";
    HttpReply missing;
    missing.status = 404;
    // An empty message_start leaves the wording open, since every text starts with it. That row
    // still has to fail, because the text for success is ruled out separately.
    const Row rows[] = {
        {"stopped mid-body", stalled, Twist::stop_at_first_bytes, "The download was stopped."},
        {"a server that falls silent", stalled, Twist::none, "nothing received for 1 s"},
        {"a connection closed mid-body", cut, Twist::none, ""},
        {"bytes that do not match the digest", wrong, Twist::none, "SHA-256 checksum mismatch for pkg.zip"},
        {"an error status", missing, Twist::none, "HTTP status 404"},
        {"a progress callback that throws", whole, Twist::throwing_progress, "progress gave up"},
        {"a redirect the address rule refuses", whole, Twist::refused_hop, "refused "},
    };
    const QString part = QDir(staging_dir()).filePath(QStringLiteral("pkg.zip.part"));
    for (const Row &row : rows) {
        HttpTestServer server;
        server.route("/p/pkg.zip", row.reply);
        // The download asks for /pkg.zip and is sent on to /p/pkg.zip. This gives the refusing
        // rule a second address to reject after the first has passed, and the stored name stays
        // pkg.zip in each row.
        server.redirect("/pkg.zip", server.base_url() + QStringLiteral("/p/pkg.zip"));
        ASSERT_TRUE(QDir().mkpath(staging_dir()));
        // The old part file is put there before every row, so the rows that fail before any
        // package byte arrives, the 404 and the refused redirect, have to remove it as well.
        write_file(part, "left by an earlier attempt");
        std::atomic<bool> stop{false};
        // Only the stop may end the stopped row; the silent one waits one
        // time-out.
        PackageDownloadOptions options = options_recording(nullptr, row.twist == Twist::stop_at_first_bytes ? 60 : 1);
        options.stop = &stop;
        // The first report sets the flag. Were it ignored, the download would end with the
        // time-out's message after 60 seconds and fail the row.
        if (row.twist == Twist::stop_at_first_bytes)
            options.progress = [&stop](qint64, qint64) { stop = true; };
        if (row.twist == Twist::throwing_progress)
            options.progress = [](qint64, qint64) {
                throw UpdatePackageError(UpdatePackageError::Kind::io, QStringLiteral("progress gave up"));
            };
        if (row.twist == Twist::refused_hop)
            options.validate_url = [](const QString &url) {
                if (url.contains(QLatin1String("/p/")))
                    throw UpdatePackageError(UpdatePackageError::Kind::invalid, QStringLiteral("refused ") + url);
            };

        const QString message = download_error(source_for(server, "/pkg.zip", body), options);

        EXPECT_NE(message, QStringLiteral("<no error>")) << row.name;
        EXPECT_TRUE(message.startsWith(QLatin1String(row.message_start))) << row.name << ": " << message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(part)) << row.name;
        EXPECT_FALSE(QFileInfo::exists(QDir(staging_dir()).filePath(QStringLiteral("pkg.zip")))) << row.name;
    }
}

// A download cut short by a kill leaves its part file; the next start takes
// it, and only such files of the update folder itself.
TEST(PackageDownload, TheStartSweepTakesOnlyOldPartFilesOfTheUpdateFolder)
{
    const QString data = config::get_app_data_dir();
    // A file two minutes old is swept and one of 5 seconds, the age given to busy.zip.part, is
    // not; the limit lies somewhere between them.
    const auto put = [&data](const QString &relative, std::chrono::seconds age = std::chrono::minutes(2)) {
        const QString path = data + QLatin1Char('/') + relative;
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        write_file(path, QByteArray(100, 'u'));
        // Set after the write, which would otherwise put the time back to now.
        std::filesystem::last_write_time(path.toStdString(), std::filesystem::file_time_type::clock::now() - age);
        return path;
    };
    const QStringList removed{put(QStringLiteral("updates/Kestrune-99.1.0.zip.part")),
                              put(QStringLiteral("updates/Kestrune-update-2.0.0-rc.1.bin.part")),
                              put(QStringLiteral("updates/.hidden_name-1.part"))};
    const QStringList kept{
        put(QStringLiteral("updates/Kestrune-99.1.0.zip")),   // a verified package waiting to install
        put(QStringLiteral("updates/run_mac_update.sh")),
        put(QStringLiteral("updates/two words.zip.part")),    // no name a download gives
        put(QStringLiteral("updates/.part")),
        put(QStringLiteral("updates/...part")),
        put(QStringLiteral("updates/pkg.zip.partial")),
        put(QStringLiteral("updates/busy.zip.part"), std::chrono::seconds(5)),  // a download may still write it
        put(QStringLiteral("updates/extracted_2.0.0/lib/data.part")),  // the program's own files, unpacked
        put(QStringLiteral("thumbs/pkg.zip.part")),           // not the update folder
        put(QStringLiteral("pkg.zip.part")),
    };
    // The link has the name of a part file. The sweep must neither remove the link nor reach the
    // file behind it, and a folder with such a name stays too.
    const QString outside = test::makeTempDir(QStringLiteral("outside")) + QStringLiteral("/precious.zip.part");
    write_file(outside, "keep");
    ASSERT_TRUE(QFile::link(outside, data + QStringLiteral("/updates/link.zip.part")));
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/updates/folder.zip.part")));

    const core::LeftoverSweep sweep = core::remove_update_leftovers(data);

    EXPECT_EQ(sweep.files, 3);
    EXPECT_EQ(sweep.bytes, 300);
    for (const QString &path : removed)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString &path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("/updates/link.zip.part")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("/updates/folder.zip.part")).isDir());
    EXPECT_EQ(core::remove_update_leftovers(data + QStringLiteral("/absent")).files, 0);
}

TEST(PackageDownload, AStalledReadTimesOut)
{
    struct Row {
        const char *name;
        bool before_headers;
    };
    const Row rows[] = {{"nothing after the request", true}, {"part of the body, then nothing", false}};
    for (const Row &row : rows) {
        HttpTestServer server;
        HttpReply reply;
        reply.body = QByteArray(100000, 's');
        reply.stall = row.before_headers;
        // The first row stalls before any header, so the stall within the body is set to -1. The
        // second sends 30000 of its 100000 bytes, so the time-out must also work once data has
        // flowed.
        reply.stall_after_bytes = row.before_headers ? -1 : 30000;
        server.route("/slow.zip", reply);
        const auto started = std::chrono::steady_clock::now();
        const QString message = download_error(source_for(server, "/slow.zip", reply.body), options_recording(nullptr, 1));
        EXPECT_NE(message, QStringLiteral("<no error>")) << row.name;
        // One stalled read ends it, long before any whole-transfer bound.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << row.name;
        EXPECT_FALSE(QFileInfo::exists(QDir(staging_dir()).filePath(QStringLiteral("slow.zip")))) << row.name;
    }
}

TEST(PackageDownload, ALinkAtTheFinalNameIsRefusedBeforeAnyRequest)
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("victim"));
    write_file(target, "keep me");
    ASSERT_TRUE(QDir().mkpath(staging_dir()));
    // Opening the final name for writing would follow the link and overwrite the file behind it,
    // which is why the content of victim is checked at the end.
    ASSERT_TRUE(QFile::link(target, QDir(staging_dir()).filePath(QStringLiteral("pkg.zip"))));
    HttpTestServer server;
    server.route("/pkg.zip", 200, "new");

    EXPECT_EQ(download_error(source_for(server, "/pkg.zip", "new"), options_recording(nullptr)),
              QStringLiteral("Invalid update filename: pkg.zip"));
    EXPECT_EQ(server.total_requests(), 0);
    QFile victim(target);
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), "keep me");
}

TEST(PackageDownload, AnOlderFileOfTheSameNameIsReplaced)
{
    ASSERT_TRUE(QDir().mkpath(staging_dir()));
    write_file(QDir(staging_dir()).filePath(QStringLiteral("pkg.zip")), "older package");
    HttpTestServer server;
    server.route("/pkg.zip", 200, "newer");

    const QString path = core::download_package(source_for(server, "/pkg.zip", "newer"), options_recording(nullptr));

    QFile stored(path);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), "newer");
}

TEST(PackageDownload, RefusalsBeforeTheNetworkLeaveNoStagingFolder)
{
    HttpTestServer server;
    server.route("/pkg.zip", 200, "x");
    PackageDownloadOptions refusing = options_recording(nullptr);
    refusing.validate_url = [](const QString &url) {
        throw UpdatePackageError(UpdatePackageError::Kind::invalid, QStringLiteral("Untrusted update download URL rejected: ") + url);
    };
    PackageSource source = source_for(server, "/pkg.zip", "x");
    EXPECT_EQ(download_error(source, refusing), QStringLiteral("Untrusted update download URL rejected: ") + source.download_url);
    // The options used next accept every address, so the empty one is refused by a check of its
    // own.
    source.download_url.clear();
    EXPECT_EQ(download_error(source, options_recording(nullptr)), QStringLiteral("No download URL specified in update manifest."));
    // Holds only when the app data folder starts out without an updates folder, so this test
    // cannot share one with a test that has downloaded before.
    EXPECT_FALSE(QFileInfo::exists(staging_dir()));
    EXPECT_EQ(server.total_requests(), 0);
}

TEST(PackageDownload, EveryRedirectTargetPassesTheAddressRule)
{
    HttpTestServer server;
    server.redirect("/start.zip", server.base_url() + QStringLiteral("/elsewhere/pkg.zip"));
    server.route("/elsewhere/pkg.zip", 200, "moved");
    QStringList judged;
    PackageDownloadOptions options = options_recording(nullptr);
    options.validate_url = [&judged](const QString &url) { judged.append(url); };

    const QString path = core::download_package(source_for(server, "/start.zip", "moved"), options);

    // Stored under the name of the address asked for, not of the hop.
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("start.zip"));
    EXPECT_EQ(judged, (QStringList{server.base_url() + QStringLiteral("/start.zip"),
                                   server.base_url() + QStringLiteral("/elsewhere/pkg.zip")}));

    options.validate_url = [&server](const QString &url) {
        if (url.contains(QLatin1String("elsewhere")))
            throw UpdatePackageError(UpdatePackageError::Kind::invalid, QStringLiteral("refused ") + url);
    };
    EXPECT_EQ(download_error(source_for(server, "/start.zip", "moved"), options),
              QStringLiteral("refused ") + server.base_url() + QStringLiteral("/elsewhere/pkg.zip"));
    // The one request comes from the first download; the second was refused before it reached the
    // redirect's target.
    EXPECT_EQ(server.request_count("/elsewhere/pkg.zip"), 1);
}

TEST(PackageDownload, FailuresOfTheServerAndTheCallbackPassOnUnchanged)
{
    HttpTestServer server;
    server.route("/gone.zip", 404, "no");
    EXPECT_EQ(download_error(source_for(server, "/gone.zip", "no"), options_recording(nullptr)), QStringLiteral("HTTP status 404"));

    server.route("/p.zip", 200, QByteArray(300000, 'p'));
    PackageDownloadOptions options = options_recording(nullptr);
    // download_error() does not catch a plain std::runtime_error, hence the try block here. The
    // error must arrive with its own text, not be turned into a download message.
    options.progress = [](qint64, qint64) { throw std::runtime_error("progress gave up"); };
    try {
        core::download_package(source_for(server, "/p.zip", QByteArray(300000, 'p')), options);
        ADD_FAILURE() << "the callback's error was swallowed";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "progress gave up");
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(staging_dir()).filePath(QStringLiteral("p.zip"))));
}

// The record as the check hands it over, for a package on the loopback
// server that the configuration calls https://updates.example.
TEST(UpdatePackageRecord, OnlyASignedNewerRecordIsFetched)
{
    struct Row {
        const char *name;
        bool signed_manifest;
        const char *latest;
        const char *refusal; // empty: downloaded
    };
    // A pre-release sorts before its release: 1.9.2-rc1 is older than 1.9.2 and so is refused
    // where 1.9.2 is installed.
    const Row rows[] = {
        {"newer and signed", true, "1.9.3", ""},
        {"the running version again", true, "1.9.2", "Version 1.9.2 is not newer than the installed version 1.9.2."},
        {"an older version", true, "1.9.1", "Version 1.9.1 is not newer than the installed version 1.9.2."},
        {"a pre-release of the running version", true, "1.9.2-rc1",
         "Version 1.9.2-rc1 is not newer than the installed version 1.9.2."},
        {"newer but not from a signed manifest", false, "1.9.3", "This update did not come from a signed update manifest."},
    };
    HttpTestServer server;
    server.route("/p/Kestrune-1.9.3.zip", 200, "package");
    core::UpdaterConfig config;
    config.allowed_hosts = {QStringLiteral("updates.example")};
    config.fetch = [&server](const core::HttpRequest &request) {
        core::HttpRequest local = request;
        local.url = server.base_url() + QUrl(request.url).path(QUrl::FullyEncoded);
        return core::http_get(local);
    };
    for (const Row &row : rows) {
        core::UpdateInfo info;
        info.current_version = QStringLiteral("1.9.2");
        info.latest_version = QString::fromLatin1(row.latest);
        info.download_url = QStringLiteral("https://updates.example/p/Kestrune-1.9.3.zip");
        info.sha256 = sha_of("package");
        // Set in every row, so the refusals show that the download compares the versions itself
        // and does not rely on this flag.
        info.update_available = true;
        info.from_verified_manifest = row.signed_manifest;
        // The server outlives the rows and its count keeps growing, so each row compares with the
        // count just before it.
        const int before = server.total_requests();
        QString outcome;
        try {
            outcome = QFileInfo(core::download_update_package(info, {}, 5, config)).fileName();
        } catch (const UpdatePackageError &error) {
            outcome = error.message();
        }
        const bool refused = *row.refusal != 0;
        EXPECT_EQ(outcome, refused ? QString::fromLatin1(row.refusal) : QStringLiteral("Kestrune-1.9.3.zip")) << row.name;
        EXPECT_EQ(server.total_requests() - before, refused ? 0 : 1) << row.name;
    }
}

TEST(UpdatePackageRecord, TheAddressMustBeAnHttpsAddressOnAnUpdateHost)
{
    core::UpdateInfo info;
    info.latest_version = QStringLiteral("9.0.0");
    info.from_verified_manifest = true;
    info.sha256 = sha_of("x");
    core::UpdaterConfig config;
    config.allowed_hosts = {QStringLiteral("updates.example")};
    int fetched = 0;
    config.fetch = [&fetched](const core::HttpRequest &) {
        ++fetched;
        return core::HttpResponse{};
    };
    // One address has the allowed host without https, the other has https with a host that only
    // begins with the allowed name. Both throw InvalidUpdateError before the fetch hook is called
    // or a folder is made.
    for (const char *url : {"http://updates.example/p.zip", "https://updates.example.evil.test/p.zip"}) {
        info.download_url = QString::fromLatin1(url);
        EXPECT_THROW(core::download_update_package(info, {}, 5, config), core::InvalidUpdateError) << url;
    }
    EXPECT_EQ(fetched, 0);
    EXPECT_FALSE(QFileInfo::exists(staging_dir()));
}

TEST(UpdatePackageRecord, AStoreBuildNeitherDownloadsNorInstalls)
{
    const platform::ScopedProfile windows(platform::PlatformProfile::windows);
    platform::native::set_package_identity_api(std::make_shared<platform::native::StandInPackageIdentity>(true));
    HttpTestServer server;
    server.route("/p.zip", 200, "x");
    core::UpdateInfo info;
    info.latest_version = QStringLiteral("9.0.0");
    info.from_verified_manifest = true;
    info.download_url = server.base_url() + QStringLiteral("/p.zip");
    info.sha256 = sha_of("x");
    const QString store = QStringLiteral("Updates are managed by the Microsoft Store.");

    EXPECT_EQ(download_error(source_for(server, "/p.zip", "x"), options_recording(nullptr)), store);
    try {
        // No configuration is passed and the address is on the loopback server, not on an update
        // host. Getting the Store message shows that this rule comes before the one on addresses.
        core::download_update_package(info);
        ADD_FAILURE() << "a Store build downloaded";
    } catch (const UpdatePackageError &error) {
        EXPECT_EQ(error.message(), store);
        EXPECT_EQ(error.kind(), UpdatePackageError::Kind::refused);
    }
    platform::native::set_package_identity_api(nullptr);
    EXPECT_EQ(server.total_requests(), 0);
    EXPECT_FALSE(QFileInfo::exists(staging_dir()));
}

} // namespace KESTRUNE_TEST_FILE
