#pragma once

// FilesystemScanner walks one directory tree and yields a FileRecord for
// every regular file under it, depth first: the files of a directory come
// before any of its subdirectories, and the subdirectory listed last is
// entered first. Protected or excluded directories, symbolic links and
// special files are left out; nothing is written.
//
// A scan is a pull sequence (FileScan::next): each call runs the walk to
// the next file, and the listing being read stays open while the caller
// handles the record. No link is ever followed below the root: every
// directory is opened by name inside its parent's descriptor with
// O_NOFOLLOW (see FolderChain), so a folder swapped for a link after it was
// listed is refused rather than entered, and a walk costs the same for
// each folder however deep it lies.

#include "base/models.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace kestrune::core {

// Called for every 50th file with the running count and the file's path,
// before that file's record is handed over.
using ScanProgress = std::function<void(qint64 count, const QString &path)>;

class FilesystemScanner;

// One scan's single-pass sequence. Creating it does nothing; the first
// next() starts the walk. Dropping it closes the open listing.
class FileScan
{
public:
    FileScan(FileScan &&) noexcept;
    FileScan &operator=(FileScan &&) noexcept;
    FileScan(const FileScan &) = delete;
    FileScan &operator=(const FileScan &) = delete;
    ~FileScan();

    // The next file's record, or nothing once the walk has ended. An error
    // while the root is resolved, or one thrown by the progress callback
    // that is no system error, ends the sequence and reaches the caller.
    std::optional<FileRecord> next();

    struct State;

private:
    friend class FilesystemScanner;
    explicit FileScan(std::unique_ptr<State> state);

    std::unique_ptr<State> m_state;
};

class FilesystemScanner
{
public:
    // `excluded_paths` replaces the protected system paths when it is given
    // and not empty. An entry with a slash (or an absolute one) is a path,
    // resolved and lower-cased; any other is a folder name, lower-cased.
    explicit FilesystemScanner(const std::optional<QSet<QString>> &excluded_paths = std::nullopt,
                               std::optional<int> max_depth = std::nullopt);

    // Safe from any thread: the walk stops before its next entry or folder.
    // A cancel before the first record is asked for is undone by that pull.
    void cancel() { m_cancelled.store(true); }
    bool is_cancelled() const { return m_cancelled.load(); }

    // Whether the directory at `dir_path` is left out: one of its
    // components is an excluded name, or its resolved path is an excluded
    // path or lies below one. A failure to resolve counts as excluded.
    bool is_excluded(const QString &dir_path) const;

    // The scanner must outlive the sequence.
    FileScan scan_directory(const QString &root_path, bool recursive = true, ScanProgress progress_callback = {});

    const QSet<QString> &excluded_paths() const { return m_excluded_paths; }
    const QSet<QString> &excluded_names() const { return m_excluded_names; }
    const std::optional<int> &max_depth() const { return m_max_depth; }

private:
    friend class FileScan;
    // The test on a folder the walk reached from a folder it did not leave
    // out: by its own lower-cased name, or by its lower-cased path being an
    // excluded path itself (it cannot lie below one without its parent).
    // Costs the name, not the path.
    bool excludedBelow(const QString &lowered_path, const QString &lowered_name) const;
    bool excludedByName(const QString &path) const;
    bool excludedByPath(const QString &resolved) const;
    void clearCancel() { m_cancelled.store(false); }

    QSet<QString> m_excluded_paths;
    QSet<qsizetype> m_excluded_path_lengths;
    QSet<QString> m_excluded_names;
    std::optional<int> m_max_depth;
    std::atomic_bool m_cancelled{false};
};

// The lower-cased text after the last dot of a file name; empty when the
// name has no dot, when its only dot leads it, or when it ends in a dot.
QString scanned_extension(const QString &filename);

} // namespace kestrune::core
