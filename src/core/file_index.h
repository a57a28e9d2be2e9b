#pragma once

// FileIndexManager: reads the file index (`indexed_files`), which the links
// of virtual folders fill. Every call reads through the calling thread's
// own connection, so a worker may search while the GUI thread works.

#include "base/models.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace kestrune::core {

class DatabaseManager;

class FileIndexManager
{
public:
    explicit FileIndexManager(std::shared_ptr<DatabaseManager> db_manager);

    // Active records whose file name holds the trimmed query (LIKE with
    // "\" escapes, so "%" and "_" match themselves; A-Z in any case), and
    // with `extension` (leading dots removed, lower-cased) when given;
    // ordered by file name, at most `limit`.
    QList<FileRecord> search_files(const QString &query, const std::optional<QString> &extension = std::nullopt,
                                   int limit = 200) const;

    // Records of `status`, or of every status without one, by file name.
    QList<FileRecord> get_all_files(const std::optional<FileStatus> &status = std::nullopt, int limit = 5000,
                                    int offset = 0) const;

    const std::shared_ptr<DatabaseManager> &db() const { return m_db; }

private:
    std::shared_ptr<DatabaseManager> m_db;
};

// The LIKE pattern that finds `text` anywhere, "\" escaping "\", "%", "_".
QString like_contains_pattern(const QString &text);

} // namespace kestrune::core
