/*
 * Replaces a file's content in one step by writing a temporary file in the same folder and
 * renaming it over the destination, so readers of that path see the old file or the finished new
 * one. Both public functions follow the same order: create a TempFile, fill it through write_all,
 * set its attributes on the open descriptor, then commit. An earlier return leaves the cleanup to
 * the destructors, and fail puts errno's text in the optional message.
 */
#include "core/atomic_file.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune::core {
namespace {

// A temporary file beside the destination, so the final rename never
// crosses a file system. The leading dot keeps it out of casual listings;
// the name never matches a picture name, so nobody takes it as cached.
class TempFile {
public:
    explicit TempFile(const QString &destination)
    {
        const QFileInfo info(destination);
        m_path = (info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part-XXXXXX")).toLocal8Bit();
        // mkostemp replaces the six X characters in m_path itself, so the member afterwards holds
        // the real name for rename and unlink.
        m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
    }
    ~TempFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // After a failed commit m_fd is kClosed, not kNeverOpened, so the file is still removed;
        // when creation failed there is nothing to remove.
        if (!m_committed && m_fd != kNeverOpened)
            ::unlink(m_path.constData());
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    int fd() const { return m_fd; }
    bool opened() const { return m_fd >= 0; }

    bool commit(const QString &destination)
    {
        // Synced before the rename, so that the final name is not given to content still waiting
        // to be written.
        const bool synced = ::fsync(m_fd) == 0;
        const bool closed = ::close(m_fd) == 0;
        m_fd = kClosed;
        if (!synced || !closed)
            return false;
        if (::rename(m_path.constData(), destination.toLocal8Bit().constData()) != 0)
            return false;
        m_committed = true;
        return true;
    }

private:
    static constexpr int kClosed = -2;
    static constexpr int kNeverOpened = -1;
    QByteArray m_path;
    int m_fd = kNeverOpened;
    bool m_committed = false;
};

bool write_all(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop moves on by n until none are left.
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool fail(QString *error, const QString &what)
{
    if (error)
        *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

class SourceFile {
public:
    explicit SourceFile(const QString &path) : m_fd(::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC)) {}
    ~SourceFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SourceFile(const SourceFile &) = delete;
    SourceFile &operator=(const SourceFile &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

bool write_file_atomically(const QString &path, const QByteArray &bytes, QString *error)
{
    TempFile temp(path);
    if (!temp.opened())
        return fail(error, QStringLiteral("cannot create a temporary file beside %1").arg(path));
    // mkostemp creates the file with access for its owner alone; fchmod widens this to 0644
    // whatever the umask.
    if (!write_all(temp.fd(), bytes.constData(), bytes.size()) || ::fchmod(temp.fd(), 0644) != 0)
        return fail(error, QStringLiteral("cannot write %1").arg(path));
    if (!temp.commit(path))
        return fail(error, QStringLiteral("cannot replace %1").arg(path));
    return true;
}

bool copy_file_atomically(const QString &source, const QString &destination, QString *error)
{
    SourceFile in(source);
    struct stat facts {};
    // Asked of the open descriptor, so type, mode and times belong to the very file that is read
    // below.
    if (in.fd() < 0 || ::fstat(in.fd(), &facts) != 0)
        return fail(error, QStringLiteral("cannot read %1").arg(source));
    if (!S_ISREG(facts.st_mode)) {
        // No system call failed here, so errno is set by hand for fail to describe.
        errno = EINVAL;
        return fail(error, QStringLiteral("%1 is not a regular file").arg(source));
    }
    TempFile temp(destination);
    if (!temp.opened())
        return fail(error, QStringLiteral("cannot create a temporary file beside %1").arg(destination));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in.fd(), buffer, sizeof(buffer));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(error, QStringLiteral("cannot read %1").arg(source));
        }
        if (!write_all(temp.fd(), buffer, n))
            return fail(error, QStringLiteral("cannot write %1").arg(destination));
    }
    // Applied after the last write, which would otherwise move the modification time to now.
    const timespec times[2] = {facts.st_atim, facts.st_mtim};
    if (::fchmod(temp.fd(), facts.st_mode & 07777) != 0 || ::futimens(temp.fd(), times) != 0)
        return fail(error, QStringLiteral("cannot copy the attributes of %1").arg(source));
    if (!temp.commit(destination))
        return fail(error, QStringLiteral("cannot replace %1").arg(destination));
    return true;
}

} // namespace kestrune::core
