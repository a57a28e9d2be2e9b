/*
 * Turns a path or a byte array into an ImportRead, which holds either the document or the reason
 * there is none. A path is checked by name, opened, and checked again on the open descriptor
 * before parse_limited() reads from it. Both entry points end in finished(), which translates the
 * parser's flags into one result. Callers then pass that result to log_import_read_failure() for
 * the log line.
 */
#include "core/sharing/import_file.h"

#include "core/sharing/backup_json.h"
#include "core/sharing/import_json.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune::core {

namespace {

using json = nlohmann::ordered_json;

// `why` goes to the log and `for_user` to the user; the document stays unset, which is how callers
// recognise a refusal.
ImportRead refused(const QString &why, const QString &for_user = QString(),
                   ImportRead::Failure failure = ImportRead::Failure::Unreadable)
{
    return ImportRead{std::nullopt, for_user, failure, why};
}

QString not_regular_text()
{
    return QStringLiteral("This is not a regular file.");
}

QString too_large_text()
{
    return QStringLiteral("The file is larger than %1 MB.").arg(kMaxImportFileBytes / (1024 * 1024));
}

// Closes the descriptor on every way out.
struct FileDescriptor
{
    // A failed open() leaves -1 here, which the destructor skips.
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool stopped(const std::atomic_bool *stop)
{
    // Relaxed order is enough: the flag only asks for an end and publishes no other data.
    return stop && stop->load(std::memory_order_relaxed);
}

// What the reader made of the file, as the caller is told it.
ImportRead finished(LimitedParse parse, const std::atomic_bool *stop)
{
    if (parse.unreadable)
        return refused(QStringLiteral("Cannot read"));
    // The order of these checks matters: input cut off at the cap or at the nesting limit usually
    // leaves a parser error too, and the specific reason must win over that text.
    if (parse.too_large)
        return refused(QStringLiteral("File too large to import"), too_large_text());
    if (parse.byte_order_mark)
        return refused(QStringLiteral("Unexpected UTF-8 BOM (decode using utf-8-sig)"));
    if (parse.too_deep)
        return refused(QStringLiteral("Nested too deeply, not imported"),
                       QStringLiteral("The file is nested more than %1 levels deep.").arg(kMaxImportNesting));
    // Comes before the error check, because a stopped parse reports "no JSON value". The empty
    // result has Failure::None, so nothing is logged; a document completed just before the stop is
    // dropped as well.
    if (stopped(stop))
        return ImportRead{};
    if (!parse.error.isEmpty())
        return refused(parse.error);
    if (parse.document.is_discarded())
        return refused(QStringLiteral("no JSON value"));
    return ImportRead{std::move(parse.document), QString(), ImportRead::Failure::None, QString()};
}

} // namespace

ImportRead read_import_file(const QString &path, const std::atomic_bool *stop)
{
    const QByteArray name = QFile::encodeName(path);
    // stat() follows a link to its end without opening it, so a link to a
    // device or a FIFO is turned away before anything could block on it.
    struct stat info;
    if (name.isEmpty() || ::stat(name.constData(), &info) != 0) {
        // Saved at once, since the lstat() below may change errno.
        const int cause = errno;
        struct stat link;
        // A dangling link fails stat() with ENOENT but passes lstat(): the name exists, so it
        // counts as unreadable and not as missing.
        const bool missing = name.isEmpty() || (cause == ENOENT && ::lstat(name.constData(), &link) != 0);
        return refused(QString::fromLocal8Bit(std::strerror(cause)), QString(),
                       missing ? ImportRead::Failure::Missing : ImportRead::Failure::Unreadable);
    }
    if (!S_ISREG(info.st_mode))
        return refused(QStringLiteral("Not a regular file, not imported"), not_regular_text());
    // Exactly 67108864 bytes still pass, one more is refused. Growth after this point is caught by
    // the cap inside parse_limited().
    if (info.st_size > kMaxImportFileBytes)
        return refused(QStringLiteral("File too large to import"), too_large_text());

    // Non-blocking, in case the name was swapped for a FIFO since the check;
    // the open descriptor is checked again below.
    FileDescriptor file{::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0)
        return refused(QString::fromLocal8Bit(std::strerror(errno)));
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return refused(QStringLiteral("Not a regular file, not imported"), not_regular_text());

    // The descriptor is only lent: `file` closes it once the result has been built.
    return finished(parse_limited(file.fd, stop), stop);
}

ImportRead parse_import_bytes(const QByteArray &bytes, const QString &path, const std::atomic_bool *stop)
{
    // This overload sets neither `unreadable` nor `too_large`, so those two refusals cannot arise
    // here.
    return finished(parse_limited(bytes, stop), stop);
}

void log_import_read_failure(const ImportRead &read, const QString &path, ImportFileKind kind)
{
    const QString what = kind == ImportFileKind::Workspace ? QStringLiteral("workspace") : QStringLiteral("backup");
    // Failure::None matches neither branch, so a successful read writes nothing.
    if (read.failure == ImportRead::Failure::Missing) {
        const QString head = kind == ImportFileKind::Workspace ? QStringLiteral("Workspace") : QStringLiteral("Backup");
        qCCritical(lcBackup).noquote() << head + QStringLiteral(" file not found: ") + path;
    } else if (read.failure == ImportRead::Failure::Unreadable) {
        qCCritical(lcBackup).noquote() << QStringLiteral("Unreadable ") + what + QStringLiteral(" file ") + path
                                              + QStringLiteral(": ") + read.error;
    }
}

} // namespace kestrune::core
