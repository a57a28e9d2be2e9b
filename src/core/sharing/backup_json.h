#pragma once

// The file side of backups and workspace files: the format names, the
// logger and the writer.

#include <nlohmann/json.hpp>

#include <QLoggingCategory>
#include <QString>

namespace kestrune::core {

Q_DECLARE_LOGGING_CATEGORY(lcBackup)

inline constexpr const char *WORKSPACE_FILE_FORMAT = "kestrune_workspace";
inline constexpr const char *BACKUP_FILE_FORMAT = "kestrune_backup";
inline constexpr const char *LEGACY_BACKUP_FILE_FORMAT = "kestrune_legacy_backup";

// The document's text: two spaces per level, members in their order,
// characters outside ASCII as themselves, no line break at the end.
std::string json_file_text(const nlohmann::ordered_json &document);
// Writes it to a temporary name beside `path` and renames it into place,
// so no half-written file is ever seen; throws on failure.
void write_json_file(const QString &path, const nlohmann::ordered_json &document);

} // namespace kestrune::core
