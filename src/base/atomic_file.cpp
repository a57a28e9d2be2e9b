#include "base/atomic_file.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune::core {
namespace {

const QLatin1String kPartMarker(".part-");
constexpr int kPartSuffixLength = 6;
constexpr char kPartSuffixChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kCreateAttempts = 100;
// Cache folders nest a level or two (wallpapers/thumbnails); deeper
// folders are not ours to walk.
constexpr int kSweepDepth = 3;
// A write holds its temporary file for the moment between its first byte
// and the rename; one that has not changed for a minute belongs to no
// running write, whichever process started it (a command-line job, an
// instance that is quitting).
constexpr time_t kLeftoverAgeSeconds = 60;

QByteArray randomSuffix()
{
    QByteArray suffix(kPartSuffixLength, Qt::Uninitialized);
    for (char &c : suffix)
        c = kPartSuffixChars[QRandomGenerator::system()->bounded(int(sizeof(kPartSuffixChars) - 1))];
    return suffix;
}

// A temporary file beside the destination, so the final rename never
// crosses a file system. The leading dot keeps it out of casual listings;
// the name never matches a picture name, so nobody takes it as cached.
// It is created with 0666 so the kernel applies the umask (and a default
// ACL) as for any new file: mkstemp's fixed 0600 would force a mode on the
// cache that the user did not choose.
class TempFile {
public:
    explicit TempFile(const QString &destination)
    {
        const QFileInfo info(destination);
        const QByteArray stem =
            QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + kPartMarker);
        for (int attempt = 0; attempt < kCreateAttempts && m_fd < 0; ++attempt) {
            m_path = stem + randomSuffix();
            m_fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
    }
    ~TempFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_committed && m_fd != kNeverOpened)
            ::unlink(m_path.constData());
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    int fd() const { return m_fd; }
    bool opened() const { return m_fd >= 0; }

    bool commit(const QString &destination)
    {
        const bool synced = ::fsync(m_fd) == 0;
        const bool closed = ::close(m_fd) == 0;
        m_fd = kClosed;
        if (!synced || !closed)
            return false;
        if (::rename(m_path.constData(), QFile::encodeName(destination).constData()) != 0)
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

bool isPartSuffixChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The name test on the file-system bytes: ".", at least one byte of the
// destination's name, the marker and the six-character suffix.
bool isPartName(std::string_view name)
{
    const std::string_view marker(kPartMarker.data(), size_t(kPartMarker.size()));
    if (name.size() < 2 + marker.size() + kPartSuffixLength || name.front() != '.')
        return false;
    const std::string_view suffix = name.substr(name.size() - kPartSuffixLength);
    return name.substr(name.size() - kPartSuffixLength - marker.size(), marker.size()) == marker
           && std::all_of(suffix.begin(), suffix.end(), isPartSuffixChar);
}

// What a sweep takes: the names it removes (the file-system bytes) and how
// many folder levels it walks, the first one included.
struct SweepRule
{
    bool (*ours)(std::string_view name);
    int depth;
    time_t older_than;
};

// Sweeps one folder, reached from `parent_fd` without following a link,
// and the folders below it up to the rule's depth. Only folders and names
// the rule takes cost a status query; a cache of many finished files is
// read once.
void sweepFolder(int parent_fd, const char *name, int depth, const SweepRule &rule, LeftoverSweep &sweep)
{
    const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const char *entryName = entry->d_name;
        if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0)
            continue;
        const bool candidate = rule.ours(entryName);
        const bool may_descend = depth < rule.depth;
        if (!candidate && (!may_descend || (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)))
            continue;
        struct stat facts {};
        if (::fstatat(fd, entryName, &facts, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(facts.st_mode)) {
            if (may_descend)
                sweepFolder(fd, entryName, depth + 1, rule, sweep);
        } else if (candidate && S_ISREG(facts.st_mode) && facts.st_mtim.tv_sec < rule.older_than
                   && ::unlinkat(fd, entryName, 0) == 0) {
            ++sweep.files;
            sweep.bytes += facts.st_size;
        }
    }
    ::closedir(dir);
}

// Sweeps `folders` of the data folder by `rule`.
template<class Folders>
LeftoverSweep sweepDataFolders(const QString &data_dir, const Folders &folders, SweepRule rule)
{
    LeftoverSweep sweep;
    // The data folder itself may be a link the user made; the folders
    // inside it are taken only as real folders.
    const int fd = ::open(QFile::encodeName(data_dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return sweep;
    rule.older_than = ::time(nullptr) - kLeftoverAgeSeconds;
    for (const char *folder : folders)
        sweepFolder(fd, folder, 1, rule, sweep);
    ::close(fd);
    return sweep;
}

} // namespace

bool is_part_file_name(const QString &file_name)
{
    return isPartName(QFile::encodeName(file_name).toStdString());
}

LeftoverSweep remove_cache_leftovers(const QString &data_dir)
{
    return sweepDataFolders(data_dir, CACHE_FOLDERS, {isPartName, kSweepDepth, 0});
}

LeftoverSweep remove_folder_leftovers(const QString &data_dir, const char *folder, bool (*ours)(std::string_view name))
{
    return sweepDataFolders(data_dir, std::array<const char *, 1>{folder}, {ours, 1, 0});
}

bool write_file_atomically(const QString &path, const QByteArray &bytes, QString *error)
{
    TempFile temp(path);
    if (!temp.opened())
        return fail(error, QStringLiteral("cannot create a temporary file beside %1").arg(path));
    if (!write_all(temp.fd(), bytes.constData(), bytes.size()))
        return fail(error, QStringLiteral("cannot write %1").arg(path));
    if (!temp.commit(path))
        return fail(error, QStringLiteral("cannot replace %1").arg(path));
    return true;
}

bool copy_file_atomically(const QString &source, const QString &destination, QString *error)
{
    SourceFile in(source);
    struct stat facts {};
    if (in.fd() < 0 || ::fstat(in.fd(), &facts) != 0)
        return fail(error, QStringLiteral("cannot read %1").arg(source));
    if (!S_ISREG(facts.st_mode)) {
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
    const timespec times[2] = {facts.st_atim, facts.st_mtim};
    if (::fchmod(temp.fd(), facts.st_mode & 07777) != 0 || ::futimens(temp.fd(), times) != 0)
        return fail(error, QStringLiteral("cannot copy the attributes of %1").arg(source));
    if (!temp.commit(destination))
        return fail(error, QStringLiteral("cannot replace %1").arg(destination));
    return true;
}

} // namespace kestrune::core
