#include "core/import_file.h"

#include "core/backup_json.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune::core {

namespace {

using json = nlohmann::ordered_json;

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
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool stopped(const std::atomic_bool *stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// Reads at most the cap plus one byte, so a file that grew past the cap
// after it was measured is still told apart from one at the cap.
std::optional<QByteArray> read_capped(int fd, qint64 expected, const std::atomic_bool *stop)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(qMin(expected, kMaxImportFileBytes)) + 1);
    char chunk[64 * 1024];
    while (bytes.size() <= kMaxImportFileBytes) {
        if (stopped(stop))
            return std::nullopt;
        const qint64 wanted = qMin<qint64>(qint64(sizeof chunk), kMaxImportFileBytes + 1 - bytes.size());
        const ssize_t got = ::read(fd, chunk, size_t(wanted));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        bytes.append(chunk, qsizetype(got));
    }
    return bytes;
}

} // namespace

ImportRead read_import_file(const QString &path, const std::atomic_bool *stop)
{
    const QByteArray name = QFile::encodeName(path);
    // stat() follows a link to its end without opening it, so a link to a
    // device or a FIFO is turned away before anything could block on it.
    struct stat info;
    if (name.isEmpty() || ::stat(name.constData(), &info) != 0) {
        const int cause = errno;
        struct stat link;
        const bool missing = name.isEmpty() || (cause == ENOENT && ::lstat(name.constData(), &link) != 0);
        return refused(QString::fromLocal8Bit(std::strerror(cause)), QString(),
                       missing ? ImportRead::Failure::Missing : ImportRead::Failure::Unreadable);
    }
    if (!S_ISREG(info.st_mode))
        return refused(QStringLiteral("Not a regular file, not imported"), not_regular_text());
    if (info.st_size > kMaxImportFileBytes)
        return refused(QStringLiteral("File too large to import"), too_large_text());

    // Non-blocking, in case the name was swapped for a FIFO since the check;
    // the open descriptor is checked again below.
    FileDescriptor file{::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0)
        return refused(QString::fromLocal8Bit(std::strerror(errno)));
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return refused(QStringLiteral("Not a regular file, not imported"), not_regular_text());

    const std::optional<QByteArray> bytes = read_capped(file.fd, qint64(info.st_size), stop);
    if (!bytes)
        return refused(QStringLiteral("Cannot read"));
    if (bytes->size() > kMaxImportFileBytes)
        return refused(QStringLiteral("File too large to import"), too_large_text());
    return parse_import_bytes(*bytes, path, stop);
}

ImportRead parse_import_bytes(const QByteArray &bytes, const QString &path, const std::atomic_bool *stop)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return refused(QStringLiteral("Unexpected UTF-8 BOM (decode using utf-8-sig)"));
    // The parser itself keeps its own stack, but copying, comparing or
    // writing a document recurses once per level: the depth is counted
    // while parsing and a deeper document is dropped as it is read.
    bool too_deep = false;
    const json::parser_callback_t limit = [&too_deep, stop](int depth, json::parse_event_t event, json &) {
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start)
            && depth >= kMaxImportNesting)
            too_deep = true;
        return !too_deep && !stopped(stop);
    };
    json document;
    QString parse_error;
    try {
        document = json::parse(bytes.constBegin(), bytes.constEnd(), limit, true);
    } catch (const json::exception &error) {
        parse_error = QString::fromUtf8(error.what());
    }
    if (too_deep)
        return refused(QStringLiteral("Nested too deeply, not imported"),
                       QStringLiteral("The file is nested more than %1 levels deep.").arg(kMaxImportNesting));
    if (stopped(stop))
        return ImportRead{};
    if (!parse_error.isEmpty())
        return refused(parse_error);
    if (document.is_discarded())
        return refused(QStringLiteral("no JSON value"));
    return ImportRead{std::move(document), QString(), ImportRead::Failure::None, QString()};
}

void log_import_read_failure(const ImportRead &read, const QString &path, ImportFileKind kind)
{
    const QString what = kind == ImportFileKind::Workspace ? QStringLiteral("workspace") : QStringLiteral("backup");
    if (read.failure == ImportRead::Failure::Missing) {
        const QString head = kind == ImportFileKind::Workspace ? QStringLiteral("Workspace") : QStringLiteral("Backup");
        qCCritical(lcBackup).noquote() << head + QStringLiteral(" file not found: ") + path;
    } else if (read.failure == ImportRead::Failure::Unreadable) {
        qCCritical(lcBackup).noquote() << QStringLiteral("Unreadable ") + what + QStringLiteral(" file ") + path
                                              + QStringLiteral(": ") + read.error;
    }
}

} // namespace kestrune::core
