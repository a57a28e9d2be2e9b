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

#include <atomic>
#include <optional>

namespace kestrune::core {

// Far above any real file: ours nest three levels (file, list, entry).
inline constexpr int kMaxImportNesting = 64;
// Far above any real backup; a larger file is refused before it is read.
inline constexpr qint64 kMaxImportFileBytes = 256LL * 1024 * 1024;

struct ImportRead
{
    // The file's top-level object; nothing when it was refused.
    std::optional<nlohmann::ordered_json> document{};
    // Why it was refused, as a sentence for the user; empty for a file
    // that is simply not ours (missing, not JSON, no object).
    QString refusal{};
};

// Reads and parses the file at `path`. A stop request (when given) ends the
// read early with nothing.
ImportRead read_import_file(const QString &path, const std::atomic_bool *stop = nullptr);

// Parses bytes already read; the nesting limit and the object check apply.
ImportRead parse_import_bytes(const QByteArray &bytes, const QString &path, const std::atomic_bool *stop = nullptr);

} // namespace kestrune::core
