#include "core/sharing/backup_json.h"

#include "base/atomic_file.h"

#include <stdexcept>

namespace kestrune::core {

Q_LOGGING_CATEGORY(lcBackup, "kestrune.core.backup")

std::string json_file_text(const nlohmann::ordered_json &document)
{
    // Text from the database that is not UTF-8 would make the writer
    // throw; it is written with replacement characters instead.
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void write_json_file(const QString &path, const nlohmann::ordered_json &document)
{
    QString error;
    if (!write_file_atomically(path, QByteArray::fromStdString(json_file_text(document)), &error))
        throw std::runtime_error(("Cannot write " + path + ": " + error).toStdString());
}

} // namespace kestrune::core
