#pragma once

// Reading a workspace file or a backup that came from somewhere else. The
// file is only trusted to be a regular file of bounded size holding shallow
// JSON: anything else is refused before a byte of it reaches the copy and
// merge code, which walks the document recursively.
//
// Runs on any thread; it touches no database and no widget, so the dock and
// the backup window run it on a worker (ImportFileReader).

#include <QString>

#include <nlohmann/json.hpp>

#include <any>
#include <atomic>
#include <optional>

namespace kestrune::core {

// Far above any real file: ours nest three levels (file, list, entry).
inline constexpr int kMaxImportNesting = 64;
// Far above any real backup; a larger file is refused before it is read.
inline constexpr qint64 kMaxImportFileBytes = 64LL * 1024 * 1024;

struct ImportRead
{
    enum class Failure { None, Missing, Unreadable };

    // The file's top-level value; nothing when it was refused.
    std::optional<nlohmann::ordered_json> document{};
    // Why it was refused, as a sentence for the user; empty for a file
    // that is simply not ours (missing, not JSON).
    QString refusal{};
    Failure failure = Failure::None;
    // The reader's own error text, for the log line.
    QString error{};
    // What the caller's next step made of the document on the same worker
    // (an analysis, a restore's outcome); empty when no step ran.
    std::any prepared{};
};

enum class ImportFileKind { Workspace, Backup };

// The log line of a refused read: "... file not found: P" or
// "Unreadable ... file P: E". Nothing for a read that was stopped.
void log_import_read_failure(const ImportRead &read, const QString &path, ImportFileKind kind);

// Reads and parses the file at `path`. A stop request (when given) ends the
// read early with nothing.
ImportRead read_import_file(const QString &path, const std::atomic_bool *stop = nullptr);

// Parses bytes already read; the nesting limit and the object check apply.
ImportRead parse_import_bytes(const QByteArray &bytes, const QString &path, const std::atomic_bool *stop = nullptr);

} // namespace kestrune::core
