#include "core/update/update_download.h"

#include "base/config.h"
#include "core/net/http_client.h"
#include "core/update/update_checks.h"
#include "core/update/update_fetch.h"
#include "core/update/update_info.h"
#include "core/update/update_manifest.h"
#include "core/net/wallpaper_guards.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <limits>
#include <memory>
#include <utility>

namespace kestrune::core {
namespace {

using Kind = UpdatePackageError::Kind;

// Below the data folder; it holds the packages, their part files and the
// scripts that install them.
constexpr const char *kUpdatesFolder = "updates";
constexpr int kMaxPackageRedirects = 5;
// The transfer as a whole is not bounded, only each wait on it; the client
// wants a bound all the same, and a month is beyond any real download.
constexpr std::chrono::hours kNoTotalLimit{24 * 30};

bool is_symbolic_link(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// "Content-Length" as the expected total; a present but empty header is 0.
qint64 expected_total(const std::optional<QByteArray> &header, qint64 announced)
{
    if (!header)
        return announced > 0 ? announced : 0;
    const QByteArray text = header->trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0 || !std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        throw UpdatePackageError(Kind::invalid,
                                 QStringLiteral("Invalid Content-Length header: '%1'").arg(QString::fromLatin1(text)));
    return value;
}

// Writes the streamed body to the part file. Nothing may be thrown into
// libcurl: a failure is kept and raised once the transfer has ended.
class PartFileWriter
{
public:
    PartFileWriter(const QString &path, qint64 announced, const PackageDownloadOptions &options)
        : m_file(path), m_announced(announced), m_options(options)
    {
    }

    bool start(const HttpBodyStart &head)
    {
        return guarded([&] {
            m_total = expected_total(head.content_length, m_announced);
            // A part file left by an earlier attempt goes first: creating
            // afresh never writes through a link someone left in its place.
            QFile::remove(m_file.fileName());
            if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                throw UpdatePackageError(Kind::io, m_file.errorString());
        });
    }

    bool chunk(const char *data, qint64 size)
    {
        return guarded([&] {
            m_received += size;
            if (m_received > MAX_PACKAGE_BYTES)
                throw UpdatePackageError(Kind::invalid,
                                         QStringLiteral("Update package exceeds maximum allowed size (%1 bytes).")
                                             .arg(MAX_PACKAGE_BYTES));
            if (m_file.write(data, size) != size)
                throw UpdatePackageError(Kind::io, m_file.errorString());
            if (m_options.progress)
                m_options.progress(m_received, m_total);
        });
    }

    // Closes the file; throws what a callback kept, then a failed flush.
    void finish()
    {
        const bool flushed = !m_file.isOpen() || m_file.flush();
        m_file.close();
        if (m_failure)
            std::rethrow_exception(m_failure);
        if (!flushed)
            throw UpdatePackageError(Kind::io, m_file.errorString());
    }

private:
    template<class F>
    bool guarded(F &&step)
    {
        try {
            step();
            return true;
        } catch (...) {
            m_failure = std::current_exception();
            return false;
        }
    }

    QFile m_file;
    qint64 m_announced = 0;
    const PackageDownloadOptions &m_options;
    qint64 m_total = 0;
    qint64 m_received = 0;
    std::exception_ptr m_failure;
};

// Takes the part file away on every way out but the one that stored it:
// no download resumes one, so a refused, stopped or broken transfer would
// only leave its bytes taking room (up to the cap).
class PartFileRemoval
{
public:
    explicit PartFileRemoval(QString path) : m_path(std::move(path)) {}
    ~PartFileRemoval()
    {
        if (!m_stored)
            QFile::remove(m_path);
    }
    PartFileRemoval(const PartFileRemoval &) = delete;
    PartFileRemoval &operator=(const PartFileRemoval &) = delete;
    void stored() { m_stored = true; }

private:
    QString m_path;
    bool m_stored = false;
};

HttpRequest package_request(const QString &url, int timeout_s, const std::atomic<bool> *stop)
{
    HttpRequest request;
    request.url = url;
    request.stop = stop;
    for (const ClientHeader &header : KESTRUNE_CLIENT_HEADERS)
        request.headers.append({QByteArray(header.name), QByteArray(header.value)});
    request.connect_timeout = std::chrono::seconds(timeout_s);
    request.total_timeout = kNoTotalLimit;
    request.stall_timeout = std::chrono::seconds(timeout_s);
    request.max_body_bytes = std::numeric_limits<qint64>::max();
    // Followed one by one, each hop judged by the address rule first.
    request.max_redirects = kMaxPackageRedirects;
    return request;
}

// Streams the body of `url`, following redirects whose targets pass the
// address rule, into the writer.
void fetch_into(const QString &url, const PackageDownloadOptions &options, PartFileWriter &writer)
{
    HttpRequest request = package_request(url, options.timeout_s, options.stop);
    auto receiver = std::make_shared<HttpBodyReceiver>();
    receiver->start = [&writer](const HttpBodyStart &head) { return writer.start(head); };
    receiver->chunk = [&writer](const char *data, qint64 size) { return writer.chunk(data, size); };
    request.receiver = receiver;
    const HttpResponse response = fetch_checking_hops(request, options.fetch, options.validate_url);
    writer.finish();
    if (response.stopped)
        throw UpdatePackageError(Kind::io, QStringLiteral("The download was stopped."));
    if (!response.ok)
        throw UpdatePackageError(Kind::io, response.error);
}

QString installed_version_text()
{
#ifdef KESTRUNE_VERSION
    return QStringLiteral(KESTRUNE_VERSION);
#else
    return QStringLiteral("0.0.0");
#endif
}

void throw_mismatch(const QString &part_path, const QString &safe_name, const QString &expected)
{
    const QString actual = compute_file_sha256(part_path);
    throw UpdatePackageError(Kind::invalid, QStringLiteral("SHA-256 checksum mismatch for %1 (expected %2..., got %3...).")
                                                .arg(safe_name, expected.left(12), actual.left(12)));
}

} // namespace

UpdatePackageError::UpdatePackageError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString()), m_kind(kind)
{
}

QString compute_file_sha256(const QString &file_path)
{
    QFile file(file_path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdatePackageError(Kind::io, file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(PACKAGE_CHUNK_BYTES, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0)
            throw UpdatePackageError(Kind::io, file.errorString());
        if (n == 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), n));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString comparable_sha256(const QString &expected_sha256)
{
    const QString expected = expected_sha256.trimmed().toLower();
    return expected == QString(64, QLatin1Char('0')) ? QString() : expected;
}

bool verify_file_sha256(const QString &file_path, const QString &expected_sha256)
{
    const QString expected = comparable_sha256(expected_sha256);
    if (expected.isEmpty())
        return false;
    return compute_file_sha256(file_path) == expected;
}

QString get_updates_staging_dir()
{
    const QString dir = QDir(config::get_app_data_dir()).filePath(QString::fromLatin1(kUpdatesFolder));
    const QByteArray encoded = QFile::encodeName(dir);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        throw UpdatePackageError(Kind::io, QStringLiteral("Could not create the update folder %1").arg(dir));
    // Packages and scripts wait here to be run: nobody else may swap them.
    ::chmod(encoded.constData(), 0700);
    return dir;
}

LeftoverSweep remove_update_leftovers(const QString &data_dir)
{
    return remove_folder_leftovers(data_dir, kUpdatesFolder, is_package_part_name);
}

QString download_package(const PackageSource &source, const PackageDownloadOptions &options)
{
    if (is_store_managed_updates())
        throw UpdatePackageError(Kind::refused, QStringLiteral("Updates are managed by the Microsoft Store."));
    if (source.download_url.isEmpty())
        throw UpdatePackageError(Kind::invalid, QStringLiteral("No download URL specified in update manifest."));
    options.validate_url(source.download_url);

    const QString staging = get_updates_staging_dir();
    const QString safe_name = safe_package_name(source.download_url, source.latest_version);
    // The name holds no separator, so only a link of that name could lead
    // out of the folder; any link there is refused, wherever it leads.
    const QString resolved_staging = QFileInfo(staging).canonicalFilePath();
    if (resolved_staging.isEmpty() || is_symbolic_link(QDir(staging).filePath(safe_name)))
        throw UpdatePackageError(Kind::invalid, QStringLiteral("Invalid update filename: %1").arg(safe_name));
    const QString final_path = QDir(resolved_staging).filePath(safe_name);
    const QString part_path = QDir(staging).filePath(safe_name + QStringLiteral(".part"));

    // Made before the writer, so the file is closed when it goes.
    PartFileRemoval removal(part_path);
    PartFileWriter writer(part_path, source.size, options);
    fetch_into(source.download_url, options, writer);

    if (!verify_file_sha256(part_path, source.sha256))
        throw_mismatch(part_path, safe_name, source.sha256);
    if (QFileInfo::exists(final_path) && !QFile::remove(final_path))
        throw UpdatePackageError(Kind::io, QStringLiteral("Could not replace %1").arg(final_path));
    if (!QFile::rename(part_path, final_path))
        throw UpdatePackageError(Kind::io, QStringLiteral("Could not store %1").arg(final_path));
    removal.stored();
    return final_path;
}

void check_record_may_install(const UpdateInfo &info)
{
    if (!info.from_verified_manifest)
        throw UpdatePackageError(Kind::invalid, QStringLiteral("This update did not come from a signed update manifest."));
    if (!is_newer_version(info.latest_version))
        throw UpdatePackageError(Kind::invalid, QStringLiteral("Version %1 is not newer than the installed version %2.")
                                                    .arg(info.latest_version, installed_version_text()));
}

QString download_update_package(const UpdateInfo &info, const std::function<void(qint64, qint64)> &progress, int timeout_s,
                                const UpdaterConfig &config, const std::atomic<bool> *stop)
{
    if (is_store_managed_updates())
        throw UpdatePackageError(Kind::refused, QStringLiteral("Updates are managed by the Microsoft Store."));
    check_record_may_install(info);
    PackageDownloadOptions options;
    options.progress = progress;
    options.timeout_s = timeout_s;
    options.validate_url = [hosts = config.allowed_hosts](const QString &url) { _validate_update_url(url, hosts); };
    options.fetch = config.fetch;
    options.stop = stop;
    return download_package({info.download_url, info.sha256, info.size, info.latest_version}, options);
}

QString download_update_package(const UpdateInfo &info, const std::function<void(qint64, qint64)> &progress, int timeout_s)
{
    return download_update_package(info, progress, timeout_s, built_in_updater_config());
}

} // namespace kestrune::core
