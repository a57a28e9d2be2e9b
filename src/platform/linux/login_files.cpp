/*
 * Reads, replaces and removes the small files used for login items. The lower functions report
 * failure through their result and an error text, and remove_login_file() builds on them and
 * writes the log lines. The error pointers are written without a null test, so callers must pass a
 * valid one.
 */
#include "platform/linux/login_files.h"

#include "base/atomic_file.h"
#include "platform/macos_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kestrune::platform::login_files {

namespace {

// Own files that the program reads back (launch agent, autostart entry)
// are tiny; anything larger is not ours.
constexpr qint64 MAX_OWN_FILE_BYTES = 64 * 1024;

} // namespace

using macos::lcMacos;

std::optional<QByteArray> read_small_file(const QString &path)
{
    QFile file(path);
    // The size is tested before reading, so a large file is refused without being loaded; exactly
    // 65536 bytes is still accepted.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_OWN_FILE_BYTES)
        return std::nullopt;
    return file.read(MAX_OWN_FILE_BYTES + 1);
}

bool write_own_file(const QString &path, const QByteArray &bytes, QString *error)
{
    // An existing folder counts as success here, so only a folder that cannot be made stops the
    // write.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("cannot create the folder of %1").arg(path);
        return false;
    }
    return core::write_file_atomically(path, bytes, error);
}

bool file_present(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows a link and is false when its target is gone; the second test finds such a
    // dangling link.
    return info.exists() || info.isSymLink();
}

bool remove_file(const QString &path, QString *error)
{
    if (!file_present(path))
        return true;
    QFile file(path);
    if (!file.remove() || file_present(path)) {
        *error = file.errorString().isEmpty() ? QStringLiteral("cannot remove %1").arg(path) : file.errorString();
        return false;
    }
    return true;
}

void log_failure(const QString &error)
{
    qCCritical(lcMacos).noquote() << QStringLiteral("Failed to update login item: %1").arg(error);
}

bool remove_login_file(const QString &path)
{
    // Noted before the removal, because remove_file() also returns true when there was nothing to
    // remove.
    const bool was_there = file_present(path);
    QString error;
    if (!remove_file(path, &error)) {
        log_failure(error);
        return false;
    }
    if (was_there)
        qCInfo(lcMacos).noquote() << QStringLiteral("Removed login item: %1").arg(path);
    return true;
}

} // namespace kestrune::platform::login_files
