/*
 * Produces file records on demand: scan_directory stores the request in a State, and
 * FileScan::next drives it until one file is ready. State keeps a stack of folders still to be
 * read, a FolderChain of descriptors down to the folder being read, and the text of that folder's
 * path, which grows and shrinks along with the chain. openNext pops a folder and opens its
 * listing; entry then turns a directory entry into a record, a new stack item or nothing. The
 * cancel flag and the exclusion sets live in the scanner, so scans made by one scanner share them.
 * The first next resets the flag.
 */
#include "core/index/filesystem_scanner.h"

#include "base/path_resolve.h"
#include "base/textnum.h"
#include "core/index/folder_chain.h"
#include "platform/linux/protected_paths.h"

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

// Decides which of the two exclusion sets an entry belongs to. "/proc" and "a/b" are paths, while
// "node_modules" is compared with single folder names. A backslash also makes an entry a path.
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
    // Stateless makes a sequence cut off at the end of the name an error; a stateful decoder would
    // hold it back and wait for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = decoder.decode(QByteArrayView(bytes));
    // The decoding runs when its result is turned into the QString above, so the error flag means
    // something only from here on.
    if (decoder.hasError())
        return std::nullopt;
    return name;
}

double timespecSeconds(const struct timespec &moment)
{
    return double(moment.tv_sec) + double(moment.tv_nsec) / 1e9;
}

} // namespace

QString scanned_extension(const QString &filename)
{
    // "archive.tar.gz" has its last dot at 11 of 14 characters and gives "gz". ".bashrc" has it at
    // 0, and "README" has none (-1), so both give an empty text.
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
    // An empty set is treated like no set at all, so a caller cannot switch the exclusions off by
    // passing one.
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
            const QString lowered = textnum::lower(resolved);
            m_excluded_paths.insert(lowered);
            // Kept in step with the path set, as excludedBelow looks at the length first and would
            // miss a path whose length is not here.
            m_excluded_path_lengths.insert(lowered.size());
        } else {
            m_excluded_names.insert(textnum::lower(entry));
        }
    }
}

// Compares whole components, at any depth: with "cache" excluded, "/home/Cache/x" matches but
// "/home/cache2" does not.
bool FilesystemScanner::excludedByName(const QString &path) const
{
    if (m_excluded_names.isEmpty())
        return false;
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
        // The slash test keeps siblings with a common beginning apart. For the entry "/proc",
        // "/proc/1" has a slash at index 5 and is excluded, while "/process" has an "e" there and
        // is not.
        if (text.size() > entry.size() && text.startsWith(entry) && text.at(entry.size()) == QLatin1Char('/'))
            return true;
    }
    return false;
}

bool FilesystemScanner::excludedBelow(const QString &lowered_path, const QString &lowered_name) const
{
    if (m_excluded_names.contains(lowered_name))
        return true;
    // Looking up a path hashes all of its text, so the length set turns most folders away first.
    // With "/proc" and "/sys" excluded, only paths of 5 or 4 characters get as far as the second
    // lookup.
    return m_excluded_path_lengths.contains(lowered_path.size()) && m_excluded_paths.contains(lowered_path);
}

bool FilesystemScanner::is_excluded(const QString &dir_path) const
{
    // Names are looked up in the path as given, before it is resolved.
    if (excludedByName(dir_path))
        return true;
    try {
        return excludedByPath(resolve_path_lenient(dir_path));
    } catch (const std::exception &) {
        return true;
    }
}

// ---- one scan --------------------------------------------------------------

struct FileScan::State
{
    // A folder waiting to be entered: its name in the folder at depth - 1.
    struct Pending
    {
        // The bytes as the listing gave them, which openat needs; `name` is the decoded form used
        // for the path text. Both are needed because the walk opens by bytes and reports by text.
        QByteArray raw;
        QString name;
        int depth = 0;
    };
    // Where a level's path and its lower-cased form end in `path` and
    // `lowered`, which hold the folder being read (or about to be).
    struct Lengths
    {
        qsizetype path = 0;
        qsizetype lowered = 0;
    };

    // Not owned. It supplies the exclusions, the depth limit and the cancel flag during the whole
    // walk.
    FilesystemScanner *scanner = nullptr;
    QString requestedRoot;
    bool recursive = true;
    ScanProgress progress;

    bool started = false;
    bool finished = false;
    QString root;
    FolderChain chain;
    // One item for each level of `chain`, index 0 being the root. enterPending relies on the two
    // staying equally long.
    std::vector<Lengths> lengths;
    QString path;
    QString lowered;
    // Last in, first out. If the root lists a and b, b is entered first; its subfolder c is pushed
    // above a and so is read while b is still on the chain. This order is what keeps a pending
    // folder's parent reachable.
    std::vector<Pending> stack;
    qint64 count = 0;

    // The listing being read: that of the chain's deepest folder.
    DIR *listing = nullptr;

    ~State() { closeListing(); }

    void closeListing()
    {
        if (listing)
            ::closedir(listing);
        listing = nullptr;
    }

    int depth() const { return chain.depth(); }
    bool start();
    bool openNext();
    bool enterPending(const Pending &next);
    bool openListing();
    std::optional<FileRecord> entry(const struct dirent *item);
    void complete()
    {
        closeListing();
        finished = true;
        qCInfo(lcScanner).noquote() << "Scan completed for " + root + ". Scanned " + QString::number(count)
                                           + " files.";
    }
    QString childPath(const QString &name) const
    {
        return path.endsWith(QLatin1Char('/')) ? path + name : path + QLatin1Char('/') + name;
    }
    void pushChild(const char *raw, const QString &name)
    {
        stack.push_back(Pending{QByteArray(raw), name, depth() + 1});
    }
    // The root is depth 0 and its subfolders are depth 1. A limit of 0 therefore reads the root's
    // own files alone, and a limit of 1 also reads the files of its direct subfolders.
    bool mayEnterBelow() const
    {
        return recursive && (!scanner->max_depth() || depth() + 1 <= *scanner->max_depth());
    }
};

bool FileScan::State::start()
{
    // The flag belongs to the scanner and may still be set from an earlier scan, which would end
    // this one before its first folder.
    scanner->clearCancel();
    // Resolving may throw (a loop of links): that reaches the consumer.
    root = resolve_path_lenient(requestedRoot);
    const QByteArray native = root.toUtf8();
    struct stat info {};
    const bool found = ::stat(native.constData(), &info) == 0;
    // A root that is absent gives an empty scan with a warning. Other failures, such as a denied
    // search permission on the way to it, are thrown so that they are not taken for an empty tree.
    if (!found && errno != ENOENT && errno != ENOTDIR)
        throw std::filesystem::filesystem_error("cannot examine the scan root", native.toStdString(),
                                                std::error_code(errno, std::generic_category()));
    if (!found || !S_ISDIR(info.st_mode)) {
        qCWarning(lcScanner).noquote() << "Scan root does not exist or is not a directory: " + root;
        return false;
    }
    // The full test, including the folders above the root. enterPending can use the cheaper
    // excludedBelow because this one has passed.
    if (scanner->is_excluded(root)) {
        qCWarning(lcScanner).noquote() << "Scan root is protected or excluded: " + root;
        return false;
    }
    int error = 0;
    // The path is already resolved, so a link as its last component is refused here instead of
    // followed.
    if (!chain.open_root(native, false, error)) {
        qCWarning(lcScanner).noquote() << "Could not open directory " + root + ": " + scanErrorText(error);
        complete();
        return false;
    }
    path = root;
    lowered = textnum::lower(root);
    lengths.push_back(Lengths{path.size(), lowered.size()});
    // The chain already stands in the root, so this item needs no raw name: openNext sees depth 0
    // and goes straight to the listing.
    stack.push_back(Pending{QByteArray(), root, 0});
    return true;
}

// A listing of the chain's deepest folder, on a descriptor of its own: the
// chain keeps its own to open the folders below.
bool FileScan::State::openListing()
{
    // closedir will close the descriptor given to fdopendir, so handing over the chain's own would
    // leave the chain with a closed one. The duplicate shares its read position, which does not
    // matter to openat.
    const int fd = ::fcntl(chain.fd(), F_DUPFD_CLOEXEC, 0);
    listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (listing)
        return true;
    // Saved before close, which may overwrite errno.
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    qCWarning(lcScanner).noquote() << "Could not open directory " + path + ": " + scanErrorText(error);
    return false;
}

// Steps from wherever the walk stands to the pending folder's parent, which
// is always on the chain, and opens the folder inside it. Its path and
// lower-cased path grow by its name only.
bool FileScan::State::enterPending(const Pending &next)
{
    const int parent = next.depth - 1;
    // Cuts the text back to the parent. Standing in "/data/a/b" with the next folder "c" at depth
    // 1, the parent is level 0 with length 5, so "/data" is left and becomes "/data/c". The
    // lowered text has a length of its own, as lower-casing can change how long a text is.
    path.truncate(lengths[size_t(parent)].path);
    lowered.truncate(lengths[size_t(parent)].lowered);
    const QString name = textnum::lower(next.name);
    // The root "/" already ends in a slash, and a second one would break the comparison with the
    // excluded paths.
    if (!path.endsWith(QLatin1Char('/'))) {
        path.append(QLatin1Char('/'));
        lowered.append(QLatin1Char('/'));
    }
    path.append(next.name);
    lowered.append(name);
    // Tested before the chain is touched, so an excluded folder costs no system call. Chain and
    // lengths stay as they were, and the next pending folder cuts both texts back again.
    if (scanner->excludedBelow(lowered, name))
        return false;
    int error = 0;
    // enter opens inside the deepest level, so the parent has to be made the deepest first. When
    // the parent is lost, the name is not tried at all.
    const bool entered = chain.cut_to(parent, error) >= 0 && chain.enter(next.raw, error);
    // Needed on failure too, because cut_to shortens the chain even when it returns -1.
    lengths.resize(size_t(parent) + 1);
    if (!entered) {
        qCWarning(lcScanner).noquote() << "Could not open directory " + path + ": " + scanErrorText(error);
        return false;
    }
    lengths.push_back(Lengths{path.size(), lowered.size()});
    return true;
}

// Pops folders until one opens; false when the walk is over.
bool FileScan::State::openNext()
{
    // A cancel leaves the remaining folders on the stack; next() then completes the scan as it
    // does when the stack runs empty.
    while (!stack.empty() && !scanner->is_cancelled()) {
        const Pending next = std::move(stack.back());
        stack.pop_back();
        if (next.depth > 0 && !enterPending(next))
            continue;
        if (openListing())
            return true;
    }
    return false;
}

std::optional<FileRecord> FileScan::State::entry(const struct dirent *item)
{
    const char *raw = item->d_name;
    if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0)
        return std::nullopt;
    const std::optional<QString> name = decodedName(raw);
    if (!name) {
        qCWarning(lcScanner).noquote() << "Skipping a name that is not valid UTF-8 in " + path + ": "
                                              + QString::fromLatin1(QByteArray(raw).toPercentEncoding("/"));
        return std::nullopt;
    }
    const unsigned char kind = item->d_type;
    if (kind == DT_LNK)
        return std::nullopt;
    if (kind == DT_DIR) {
        // The folder is just noted. Exclusion is tested and the folder opened when it is popped,
        // after this listing has been read to its end.
        if (mayEnterBelow())
            pushChild(raw, *name);
        return std::nullopt;
    }
    if (kind != DT_REG && kind != DT_UNKNOWN)
        return std::nullopt; // devices, pipes, sockets
    struct stat info {};
    // Looked up relative to the open listing, so renaming a folder above does not lead to another
    // file. A link is reported as a link and dropped by the regular-file test below, which covers
    // entries of unknown kind and files swapped for a link after listing.
    if (::fstatat(::dirfd(listing), raw, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        qCDebug(lcScanner).noquote() << "Skipping inaccessible file " + *name + ": " + scanErrorText(errno);
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) { // a file system that gives no kinds in its listing
        if (mayEnterBelow())
            pushChild(raw, *name);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    FileRecord record;
    record.original_path = childPath(*name);
    record.filename = *name;
    record.extension = scanned_extension(*name);
    record.size_bytes = qint64(info.st_size);
    record.mtime = timespecSeconds(info.st_mtim);
    // On Linux this is the time of the last change to the inode, such as a rename or a new mode,
    // not the time of creation.
    record.ctime = timespecSeconds(info.st_ctim);
    record.status = FileStatus::ACTIVE;
    ++count;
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

FileScan::FileScan(std::unique_ptr<State> state) : m_state(std::move(state)) {}
// The moves and the destructor are defaulted here and not in the header because the unique_ptr can
// delete a State only where that type is complete.
FileScan::FileScan(FileScan &&) noexcept = default;
FileScan &FileScan::operator=(FileScan &&) noexcept = default;
FileScan::~FileScan() = default;

std::optional<FileRecord> FileScan::next()
{
    State &s = *m_state;
    if (s.finished)
        return std::nullopt;
    if (!s.started) {
        // Set before the attempt, so a start that fails or throws is never repeated; later calls
        // return nothing.
        s.started = true;
        try {
            if (!s.start()) {
                s.finished = true;
                return std::nullopt;
            }
        } catch (...) {
            s.finished = true;
            throw;
        }
    }
    try {
        for (;;) {
            // After a record was returned the listing is still open, and reading goes on from the
            // following entry. A new folder is opened only when there is none.
            if (!s.listing && !s.openNext()) {
                s.complete();
                return std::nullopt;
            }
            while (!s.scanner->is_cancelled()) {
                // readdir returns null both at the end and on an error, and leaves errno alone at
                // the end. Without the reset an old value would look like a failed read.
                errno = 0;
                const struct dirent *item = ::readdir(s.listing);
                if (!item) {
                    if (errno != 0)
                        qCWarning(lcScanner).noquote()
                            << "Could not open directory " + s.path + ": " + scanErrorText(errno);
                    break;
                }
                // Nothing comes back for skipped entries and for folders put on the stack, so the
                // loop reads on until a file turns up.
                if (std::optional<FileRecord> record = s.entry(item))
                    return record;
            }
            s.closeListing();
            if (s.scanner->is_cancelled()) {
                s.complete();
                return std::nullopt;
            }
        }
    } catch (...) {
        // Reached by an exception from the progress callback, for example. The listing is released
        // at once, and the sequence cannot be resumed half-way.
        s.closeListing();
        s.finished = true;
        throw;
    }
}

// Just records the request, so a root that cannot be resolved shows up as an exception from the
// first next(), not from here.
FileScan FilesystemScanner::scan_directory(const QString &root_path, bool recursive, ScanProgress progress_callback)
{
    auto state = std::make_unique<FileScan::State>();
    state->scanner = this;
    state->requestedRoot = root_path;
    state->recursive = recursive;
    state->progress = std::move(progress_callback);
    return FileScan(std::move(state));
}

} // namespace kestrune::core
