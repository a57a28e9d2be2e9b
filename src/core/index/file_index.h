#pragma once

// FileIndexManager: the file index, a catalogue of files kept in
// `indexed_files` and filled by scanning the folders of `indexed_roots`.
// The same table holds the entries the links of virtual folders store; the
// look-ups and the search read both kinds alike.
//
// Every call opens its own connection through the DatabaseManager, so the
// manager may be used from any thread; a scan belongs on a worker (see
// FileIndexScanService), never on the GUI thread.

#include "base/models.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace kestrune::core {

class DatabaseManager;
class FilesystemScanner;
class Row;

class FileIndexManager
{
public:
    using ProgressCallback = std::function<void(qint64 count, const QString &path)>;

    explicit FileIndexManager(std::shared_ptr<DatabaseManager> db_manager);
    ~FileIndexManager();
    FileIndexManager(const FileIndexManager &) = delete;
    FileIndexManager &operator=(const FileIndexManager &) = delete;

    // ---- roots and scanning --------------------------------------------

    // Registers `path` (made absolute and resolved) as a root, or updates
    // and re-enables the root registered there. The returned record carries
    // no timestamps.
    IndexedRoot add_root(const QString &path, bool is_recursive = true);
    // Every registered root, disabled ones included.
    QList<IndexedRoot> get_roots() const;

    // Walks the root and records what it finds. Pending rows are written
    // 200 at a time, each batch its own short write block, so other writers
    // never wait for the walk. Only a walk that ran to its end marks rows
    // "MISSING" and stamps `last_scanned_at`, and only rows whose path is
    // gone from disk are marked: folders, applications and links stored by
    // virtual folders are never delivered by the walk, yet still exist. A
    // path is looked up below the root as the walk goes, through no link:
    // one below a folder swapped for a link is gone.
    // A database error reaches the caller; batches written before it stay.
    ScanSummary scan_root(const IndexedRoot &root, const ProgressCallback &progress_callback = {});

    // Ends every scan of this manager, from now on, before its next file.
    // Safe from any thread.
    void request_stop();
    bool stop_requested() const { return m_stop.load(); }

    FilesystemScanner &scanner() { return *m_scanner; }

    // ---- look-ups and search -------------------------------------------

    std::optional<FileRecord> get_file_by_id(qint64 file_id) const;
    // The row stored under `path` made absolute and resolved, compared exactly.
    std::optional<FileRecord> get_file_by_path(const QString &path) const;

    // Active records whose file name holds the trimmed query (LIKE with
    // "\" escapes, so "%" and "_" match themselves; A-Z in any case), and
    // with `extension` (leading dots removed, lower-cased) when one is
    // given and not empty; ordered by file name in byte order, at most `limit`.
    QList<FileRecord> search_files(const QString &query, const std::optional<QString> &extension = std::nullopt,
                                   int limit = 200) const;

    // Records of `status`, or of every status with none, by file name.
    QList<FileRecord> get_all_files(const std::optional<FileStatus> &status = FileStatus::ACTIVE, int limit = 5000,
                                    int offset = 0) const;

    // Whether the row's file exists on disk; the row's status follows the
    // answer, written only when it changes. Rows that stand for no path on
    // this machine (web addresses, shell places) are left alone: false.
    bool verify_file_existence(qint64 file_id) const;

    const std::shared_ptr<DatabaseManager> &db() const { return m_db; }

private:
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<FilesystemScanner> m_scanner;
    std::atomic_bool m_stop{false};
};

// The LIKE pattern that finds `text` anywhere, "\" escaping "\", "%", "_".
QString like_contains_pattern(const QString &text);

} // namespace kestrune::core
