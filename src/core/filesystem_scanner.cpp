/*
 * Walks a directory tree and hands out one FileRecord per regular file, each on demand.
 * scan_directory only stores the request; the first next() resolves, checks and opens the root,
 * and later calls read on from the open listing while subfolders wait on a stack. Below the root,
 * folders are opened through descriptors, step by step and without following links; the path text
 * serves exclusion, messages and records. A scan keeps a plain pointer to its scanner, which must
 * outlive it and whose cancel flag ends it.
 */
#include "core/filesystem_scanner.h"

#include "base/path_resolve.h"
#include "base/textnum.h"
#include "platform/protected_paths.h"

#include <QLoggingCategory>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcScanner, "kestrune.core.scanner")

namespace kestrune::core {

namespace {

constexpr qint64 kProgressEvery = 50;

// Sorts exclusions into two kinds: "node_modules" is a name and matches at any depth, while
// "/proc" or "C:\Windows" is a path and matches one place and what lies below it.
bool isPathEntry(const QString &entry)
{
    return entry.startsWith(QLatin1Char('/')) || entry.contains(QLatin1Char('/')) || entry.contains(QLatin1Char('\\'));
}

QString scanErrorText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

// A name as the listing gives it, or nothing when its bytes are no valid
// UTF-8: such a name cannot be stored without changing it.
std::optional<QString> decodedName(const char *bytes)
{
    // Stateless makes a sequence cut off at the end of the name an error; otherwise the decoder
    // would hold it back, waiting for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = decoder.decode(QByteArrayView(bytes));
    if (decoder.hasError())
        return std::nullopt;
    return name;
}

double timespecSeconds(const struct timespec &moment)
{
    // A double holds present-day times to about a quarter of a microsecond, so the last nanosecond
    // digits are lost.
    return double(moment.tv_sec) + double(moment.tv_nsec) / 1e9;
}

// O_DIRECTORY refuses anything but a folder, O_NOFOLLOW refuses a link as the last step of the
// path, and O_CLOEXEC keeps the descriptor out of programs started meanwhile.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

// An open file descriptor, closed when it goes.
class ScanDescriptor
{
public:
    explicit ScanDescriptor(int fd = -1) : m_fd(fd) {}
    // The source is left at -1, so just one of the two closes the descriptor.
    ScanDescriptor(ScanDescriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    ScanDescriptor &operator=(ScanDescriptor &&other) noexcept
    {
        // Without this test a self-move would close the descriptor it is meant to keep.
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    ~ScanDescriptor() { reset(); }
    int get() const { return m_fd; }
    // Gives the descriptor up without closing it, for when something else has taken it over.
    int release() { return std::exchange(m_fd, -1); }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// "archive.TAR.GZ" gives "gz". A name without a dot, with its last dot in front (".bashrc") or at
// the end ("name.") has no extension.
QString scanned_extension(const QString &filename)
{
    const qsizetype dot = filename.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == filename.size() - 1)
        return {};
    return textnum::lower(QStringView(filename).mid(dot + 1));
}

// ---- the scanner -----------------------------------------------------------

FilesystemScanner::FilesystemScanner(const std::optional<QSet<QString>> &excluded_paths, std::optional<int> max_depth)
    : m_max_depth(max_depth)
{
    QSet<QString> entries;
    // An empty set counts as none given. A filled one replaces the protected paths instead of
    // adding to them.
    if (excluded_paths && !excluded_paths->isEmpty()) {
        entries = *excluded_paths;
    } else {
        // On this desktop that also keeps the walk out of the kernel's
        // pseudo file systems (endless or huge trees) and the trash.
        entries = platform::PROTECTED_SYSTEM_PATHS();
    }
    for (const QString &entry : std::as_const(entries)) {
        if (isPathEntry(entry)) {
            QString resolved;
            try {
                resolved = resolve_path_lenient(entry);
            } catch (const std::exception &) {
                resolved = entry; // a loop of links: kept as written
            }
            // Lower-cased here and again at each test, so excluding "/Data" also keeps the walk
            // out of "/data".
            m_excluded_paths.insert(textnum::lower(resolved));
        } else {
            m_excluded_names.insert(textnum::lower(entry));
        }
    }
}

bool FilesystemScanner::excludedByName(const QString &path) const
{
    if (m_excluded_names.isEmpty())
        return false;
    // Every part of the path counts, also those above the scan root: the name "build" excludes
    // "/home/build/src".
    for (const QStringView part : QStringView(path).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (m_excluded_names.contains(textnum::lower(part)))
            return true;
    }
    return false;
}

bool FilesystemScanner::excludedByPath(const QString &resolved) const
{
    const QString text = textnum::lower(resolved);
    for (const QString &entry : m_excluded_paths) {
        if (text == entry)
            return true;
        // The character after the prefix has to be a slash, so "/proc" covers "/proc/1" but not
        // "/process".
        if (text.size() > entry.size() && text.startsWith(entry) && text.at(entry.size()) == QLatin1Char('/'))
            return true;
    }
    return false;
}

// For paths met during the walk: they grow from a resolved root through folders that are no links,
// so resolving each again is spared.
bool FilesystemScanner::excludedResolved(const QString &path) const
{
    return excludedByName(path) || excludedByPath(path);
}

bool FilesystemScanner::is_excluded(const QString &dir_path) const
{
    // Names are looked up in the path as given, before it is resolved.
    if (excludedByName(dir_path))
        return true;
    try {
        return excludedByPath(resolve_path_lenient(dir_path));
    } catch (const std::exception &) {
        // A path that cannot be resolved counts as excluded, since it cannot be compared with the
        // excluded places.
        return true;
    }
}

// ---- one scan --------------------------------------------------------------

struct FileScan::State
{
    struct Pending
    {
        QString path;        // as shown and stored
        // Kept as the raw bytes of the listing, so openat gets each name exactly as the file
        // system spells it.
        QByteArray relative; // below the root, "" for the root itself
        int depth = 0;
    };

    FilesystemScanner *scanner = nullptr;
    QString requestedRoot;
    bool recursive = true;
    ScanProgress progress;

    bool started = false;
    // Final once set: next() then answers with nothing and touches neither disk nor scanner.
    bool finished = false;
    QString root;
    // Open for the whole scan. Folders are reached from it, so renaming the root midway does not
    // divert the walk.
    ScanDescriptor rootFd;
    // Taken from the back, so the walk goes depth first.
    std::vector<Pending> stack;
    qint64 count = 0;

    // The listing being read.
    DIR *listing = nullptr;
    Pending current;

    ~State() { closeListing(); }

    void closeListing()
    {
        if (listing)
            ::closedir(listing);
        listing = nullptr;
    }

    bool start();
    bool openNext();
    std::optional<FileRecord> entry(const struct dirent *item);
    void complete()
    {
        closeListing();
        finished = true;
        qCInfo(lcScanner).noquote() << "Scan completed for " + root + ". Scanned " + QString::number(count)
                                           + " files.";
    }
    ScanDescriptor openBelowRoot(const QByteArray &relative, int &error) const;
    QString childPath(const QString &name) const
    {
        // The root "/" already ends in a slash: its child is "/etc", not "//etc".
        return current.path.endsWith(QLatin1Char('/')) ? current.path + name : current.path + QLatin1Char('/') + name;
    }
    void pushChild(const char *raw, const QString &name)
    {
        QByteArray relative = current.relative.isEmpty() ? QByteArray(raw) : current.relative + '/' + raw;
        stack.push_back(Pending{childPath(name), std::move(relative), current.depth + 1});
    }
};

bool FileScan::State::start()
{
    // Clears a cancel left by an earlier scan with the same scanner, so a cancel counts only from
    // here on.
    scanner->clearCancel();
    // Resolving may throw (a loop of links): that reaches the consumer.
    root = resolve_path_lenient(requestedRoot);
    const QByteArray native = root.toUtf8();
    struct stat info {};
    const bool found = ::stat(native.constData(), &info) == 0;
    // A root that is absent, or lies below something that is no folder, ends the scan with a
    // warning; other failures, such as a denied parent folder, are thrown to the consumer.
    if (!found && errno != ENOENT && errno != ENOTDIR)
        throw std::filesystem::filesystem_error("cannot examine the scan root", native.toStdString(),
                                                std::error_code(errno, std::generic_category()));
    if (!found || !S_ISDIR(info.st_mode)) {
        qCWarning(lcScanner).noquote() << "Scan root does not exist or is not a directory: " + root;
        return false;
    }
    if (scanner->is_excluded(root)) {
        qCWarning(lcScanner).noquote() << "Scan root is protected or excluded: " + root;
        return false;
    }
    rootFd = ScanDescriptor(::open(native.constData(), kDirectoryFlags));
    if (rootFd.get() < 0) {
        qCWarning(lcScanner).noquote() << "Could not open directory " + root + ": " + scanErrorText(errno);
        complete();
        return false;
    }
    stack.push_back(Pending{root, QByteArray(), 0});
    return true;
}

ScanDescriptor FileScan::State::openBelowRoot(const QByteArray &relative, int &error) const
{
    // Opening "." gives a descriptor with its own read position that may be closed while rootFd
    // stays open. For an empty `relative` it is already the result.
    ScanDescriptor fd(::openat(rootFd.get(), ".", kDirectoryFlags));
    if (fd.get() < 0) {
        error = errno;
        return fd;
    }
    for (const QByteArray &step : relative.split('/')) {
        if (step.isEmpty())
            continue;
        // One step at a time, because O_NOFOLLOW guards only the last part of a path: given
        // "a/b/c" at once, a link at "a" would be followed. A folder replaced by a link since it
        // was listed fails here.
        ScanDescriptor next(::openat(fd.get(), step.constData(), kDirectoryFlags));
        if (next.get() < 0) {
            error = errno;
            return ScanDescriptor();
        }
        // Closes the parent once its child is open, so a deep path does not pile up descriptors.
        fd = std::move(next);
    }
    return fd;
}

// Pops directories until one opens; false when the walk is over.
bool FileScan::State::openNext()
{
    while (!stack.empty() && !scanner->is_cancelled()) {
        current = std::move(stack.back());
        stack.pop_back();
        if (scanner->excludedResolved(current.path))
            continue;
        int error = 0;
        ScanDescriptor fd = openBelowRoot(current.relative, error);
        if (fd.get() >= 0) {
            listing = ::fdopendir(fd.get());
            if (listing) {
                // On success the listing owns the descriptor and closedir closes it; keeping it
                // here too would close it twice. When fdopendir fails, `fd` still owns and closes
                // it.
                fd.release();
                return true;
            }
            error = errno;
        }
        qCWarning(lcScanner).noquote() << "Could not open directory " + current.path + ": " + scanErrorText(error);
    }
    return false;
}

// Gives a record for a regular file alone; a subfolder is queued as a side effect, and the caller
// just reads on when nothing comes back.
std::optional<FileRecord> FileScan::State::entry(const struct dirent *item)
{
    const char *raw = item->d_name;
    if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0)
        return std::nullopt;
    const std::optional<QString> name = decodedName(raw);
    if (!name) {
        qCWarning(lcScanner).noquote() << "Skipping a name that is not valid UTF-8 in " + current.path + ": "
                                              + QString::fromLatin1(QByteArray(raw).toPercentEncoding("/"));
        return std::nullopt;
    }
    const unsigned char kind = item->d_type;
    // Links are never followed, so a link back to a parent cannot make the walk endless.
    if (kind == DT_LNK)
        return std::nullopt;
    if (kind == DT_DIR) {
        // The root has depth 0: a limit of 0 reads just its own files, a limit of 1 also its
        // direct subfolders.
        if (recursive && (!scanner->max_depth() || current.depth + 1 <= *scanner->max_depth())) {
            pushChild(raw, *name);
        }
        return std::nullopt;
    }
    if (kind != DT_REG && kind != DT_UNKNOWN)
        return std::nullopt; // devices, pipes, sockets
    struct stat info {};
    // Looked up through the open listing, not the full path. The entry may have vanished since it
    // was listed, which costs only this entry.
    if (::fstatat(::dirfd(listing), raw, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        qCDebug(lcScanner).noquote() << "Skipping inaccessible file " + *name + ": " + scanErrorText(errno);
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) { // a file system that gives no kinds in its listing
        if (recursive && (!scanner->max_depth() || current.depth + 1 <= *scanner->max_depth())) {
            pushChild(raw, *name);
        }
        return std::nullopt;
    }
    // Also drops links whose kind the listing did not give: the call above describes the link
    // itself, not its target.
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    FileRecord record;
    record.original_path = childPath(*name);
    record.filename = *name;
    record.extension = scanned_extension(*name);
    record.size_bytes = qint64(info.st_size);
    record.mtime = timespecSeconds(info.st_mtim);
    record.ctime = timespecSeconds(info.st_ctim);
    record.status = FileStatus::ACTIVE;
    ++count;
    // Reports at the 50th, 100th, 150th file and so on. Only a std::system_error from the callback
    // is absorbed; any other exception ends the scan through next().
    if (progress && count % kProgressEvery == 0) {
        try {
            progress(count, record.original_path);
        } catch (const std::system_error &error) {
            // Counted, but not handed over, as any entry whose handling failed.
            qCDebug(lcScanner).noquote() << "Skipping inaccessible file " + *name + ": "
                                                + QString::fromLocal8Bit(error.what());
            return std::nullopt;
        }
    }
    return record;
}

// Defined here, where State is complete, because destroying the unique_ptr needs its full type.
FileScan::FileScan(std::unique_ptr<State> state) : m_state(std::move(state)) {}
FileScan::FileScan(FileScan &&) noexcept = default;
FileScan &FileScan::operator=(FileScan &&) noexcept = default;
FileScan::~FileScan() = default;

std::optional<FileRecord> FileScan::next()
{
    // A scan that was moved from has no state, so next() must not be called on it.
    State &s = *m_state;
    if (s.finished)
        return std::nullopt;
    if (!s.started) {
        s.started = true;
        try {
            if (!s.start()) {
                s.finished = true;
                return std::nullopt;
            }
        } catch (...) {
            // A failed start is not tried again: the exception reaches the consumer once, and
            // later calls return nothing.
            s.finished = true;
            throw;
        }
    }
    try {
        for (;;) {
            if (!s.listing && !s.openNext()) {
                s.complete();
                return std::nullopt;
            }
            while (!s.scanner->is_cancelled()) {
                // readdir returns null both at the end and on an error; only errno, cleared
                // beforehand, tells them apart. An error ends this folder, and the walk goes on
                // with the next one.
                errno = 0;
                const struct dirent *item = ::readdir(s.listing);
                if (!item) {
                    if (errno != 0)
                        qCWarning(lcScanner).noquote()
                            << "Could not open directory " + s.current.path + ": " + scanErrorText(errno);
                    break;
                }
                // Returns with the listing still open, so the next call carries on after this
                // entry.
                if (std::optional<FileRecord> record = s.entry(item))
                    return record;
            }
            s.closeListing();
            if (s.scanner->is_cancelled()) {
                // A cancelled scan is also logged as completed, with the number of files reached
                // so far.
                s.complete();
                return std::nullopt;
            }
        }
    } catch (...) {
        s.closeListing();
        s.finished = true;
        throw;
    }
}

FileScan FilesystemScanner::scan_directory(const QString &root_path, bool recursive, ScanProgress progress_callback)
{
    // Nothing is read yet, so a bad root shows only at the first next().
    auto state = std::make_unique<FileScan::State>();
    state->scanner = this;
    state->requestedRoot = root_path;
    state->recursive = recursive;
    state->progress = std::move(progress_callback);
    return FileScan(std::move(state));
}

} // namespace kestrune::core
