#pragma once

// The JSON side of backups and workspace files, shared by the writer and
// the reader: file reading and writing, and rows to and from JSON.

#include "core/backup.h"
#include "core/sqlite.h"

#include <nlohmann/json.hpp>

#include <QLoggingCategory>

#include <optional>

namespace kestrune::core {

Q_DECLARE_LOGGING_CATEGORY(lcBackup)

inline constexpr const char *WORKSPACE_FILE_FORMAT = "kestrune_workspace";
inline constexpr const char *BACKUP_FILE_FORMAT = "kestrune_backup";
inline constexpr const char *LEGACY_BACKUP_FILE_FORMAT = "kestrune_legacy_backup";

// The file's top-level object; nothing (logged) when read_import_file
// refuses it.
std::optional<nlohmann::ordered_json> read_json_file(const QString &path);
// Writes the document to a temporary name beside `path` and renames it.
bool write_json_file(const QString &path, const nlohmann::ordered_json &document);

nlohmann::ordered_json text_json(const QString &text);
// The text at `key` when it is a string, else `fallback`.
QString json_text(const nlohmann::ordered_json &object, const char *key, const QString &fallback = QString());
qint64 json_integer(const nlohmann::ordered_json &object, const char *key, qint64 fallback);

nlohmann::ordered_json workspace_json(const Row &row);
nlohmann::ordered_json item_json(const Row &row, const QString &workspace_uuid, const QString &workspace_name);
// The item of a file's row; nothing for a type the program does not know.
std::optional<IncomingItem> item_from_json(const nlohmann::ordered_json &object);

QString new_uuid();
QString backup_timestamp();

} // namespace kestrune::core
