#pragma once

// Brings an update package onto the disk and proves it is the one the
// signed manifest named. The package lives in the staging folder, a folder
// of the data folder only its owner may enter; it is streamed to a ".part"
// file under a size cap, never held in memory, and takes its final name
// only after its SHA-256 matched; on every failure the ".part" file goes.
// Every failure throws UpdatePackageError with a message meant for the
// user.

#include "base/atomic_file.h" // LeftoverSweep
#include "core/update/update_config.h" // MAX_PACKAGE_BYTES

#include <QString>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace kestrune::core {

struct HttpRequest;
struct HttpResponse;
struct UpdateInfo;

// Hashing and reading go in chunks of this size.
inline constexpr qint64 PACKAGE_CHUNK_BYTES = 65536;
inline constexpr int PACKAGE_DOWNLOAD_TIMEOUT_S = 30;

class UpdatePackageError : public std::runtime_error
{
public:
    // What kind of refusal: the record or its bytes were not acceptable
    // (invalid), the build may not update itself (refused), or the network
    // or the disk failed (io).
    enum class Kind { invalid, refused, io };

    UpdatePackageError(Kind kind, const QString &message);
    Kind kind() const { return m_kind; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    Kind m_kind;
};

// The fields of an update record that the download reads.
struct PackageSource
{
    QString download_url;
    QString sha256;
    qint64 size = 0;
    QString latest_version;
};

struct PackageDownloadOptions
{
    // After every chunk written: bytes received so far and the expected
    // total (0 when unknown). Runs on the downloading thread.
    std::function<void(qint64 received, qint64 total)> progress;
    // For the connection and for each wait on the body; the whole transfer
    // has no limit.
    int timeout_s = PACKAGE_DOWNLOAD_TIMEOUT_S;
    // Throws when the address may not be fetched; its error passes on
    // unchanged. Required.
    std::function<void(const QString &url)> validate_url;
    // One GET; empty means the program's HTTPS client.
    std::function<HttpResponse(const HttpRequest &)> fetch;
    // Set: raising it ends the transfer, and the download fails.
    const std::atomic<bool> *stop = nullptr;
};

// The digest of a file as 64 lower-case hexadecimal digits. Throws
// UpdatePackageError (io) when the file cannot be read.
QString compute_file_sha256(const QString &file_path);

// The expected digest as it is compared: trimmed and lower-case; empty for
// an empty digest and for the placeholder of 64 zeros, which never match.
QString comparable_sha256(const QString &expected_sha256);

// Whether the file's digest is `expected_sha256` (trimmed, any case). An
// empty digest or 64 zeros never matches and the file is then not read.
bool verify_file_sha256(const QString &file_path, const QString &expected_sha256);

// <data folder>/updates, created for its owner alone (0700); a folder that
// exists is made owner-only again.
QString get_updates_staging_dir();

// The name a package is stored under: the last component of the address
// (query cut, escapes decoded), every character other than ASCII letters,
// digits, ".", "_" and "-" replaced by "_"; an empty, "." or ".." name
// becomes "Kestrune-update-<latest_version>.bin".
QString safe_package_name(const QString &download_url, const QString &latest_version);

// Whether `file_name` (its file-system bytes) is a part file a download
// writes: a name safe_package_name can give, followed by ".part".
bool is_package_part_name(std::string_view file_name);

// Removes the part files that downloads cut short by a kill or a crash
// left in the update folder of `data_dir`: regular files of that naming,
// directly in the folder, unchanged for a minute. Nothing else there is
// touched, no link is followed. Never throws.
LeftoverSweep remove_update_leftovers(const QString &data_dir);

// Downloads, checks and stores the package; returns its path in the
// staging folder.
QString download_package(const PackageSource &source, const PackageDownloadOptions &options);

// Throws UpdatePackageError (invalid) unless the record came from a
// manifest whose signature held and offers a version newer than the
// running one: nothing older, and nothing unproven, is ever fetched or
// installed.
void check_record_may_install(const UpdateInfo &info);

// The download as the program calls it: the record is checked first, its
// address must be on the hosts of `config`, and `config.fetch` carries the
// request; raising `stop` ends the transfer.
QString download_update_package(const UpdateInfo &info, const std::function<void(qint64, qint64)> &progress,
                                int timeout_s, const UpdaterConfig &config, const std::atomic<bool> *stop = nullptr);
QString download_update_package(const UpdateInfo &info, const std::function<void(qint64, qint64)> &progress = {},
                                int timeout_s = PACKAGE_DOWNLOAD_TIMEOUT_S);

} // namespace kestrune::core
