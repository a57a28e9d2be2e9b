/*
 * Translates between database rows, JSON objects and files for both directions of a backup. On the
 * way out, rows become objects through workspace_json and item_json, and write_json_file prints
 * the finished document. On the way in, read_json_file yields the document, and json_text,
 * json_integer and item_from_json pick values from it, replacing whatever is missing or of the
 * wrong type with a fallback. The key names written by one side are the ones the other side looks
 * for, so they must be changed together.
 */
#include "core/backup_json.h"

#include "base/atomic_file.h"
#include "core/import_file.h"

#include <QDateTime>
#include <QUuid>

namespace kestrune::core {

Q_LOGGING_CATEGORY(lcBackup, "kestrune.core.backup")

namespace {

using json = nlohmann::ordered_json;

// Matched exactly, including case. Exporting does not consult this list, so a new type must be
// added here or its items are written to files and then dropped on import.
const QStringList kItemTypes{QStringLiteral("FILE"),   QStringLiteral("APP"),
                             QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("LINK"),
                             QStringLiteral("FOLDER"), QStringLiteral("VIRTUAL_WORKSPACE")};

json optional_text(const QVariant &value)
{
    // NULL stays distinct from an empty text in the file, and item_from_json reads null as having
    // no icon.
    return value.isNull() ? json(nullptr) : text_json(value.toString());
}

} // namespace

std::optional<json> read_json_file(const QString &path)
{
    return read_import_file(path).document;
}

bool write_json_file(const QString &path, const json &document)
{
    // Indented by two spaces, with non-ASCII text left readable. The replace handler puts a
    // replacement character where text is not valid UTF-8; the default one would throw and lose
    // the whole export.
    const std::string text = document.dump(2, ' ', false, json::error_handler_t::replace);
    QString error;
    if (!write_file_atomically(path, QByteArray::fromStdString(text), &error)) {
        qCWarning(lcBackup).noquote() << QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + error;
        return false;
    }
    return true;
}

json text_json(const QString &text)
{
    // The JSON library expects UTF-8, which is what toStdString gives.
    return json(text.toStdString());
}

QString json_text(const json &object, const char *key, const QString &fallback)
{
    // On a value that is no object, find returns end(), so the fallback comes back instead of an
    // exception. An empty string is still a string and is returned as it is.
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return fallback;
    return QString::fromStdString(found->get<std::string>());
}

qint64 json_integer(const json &object, const char *key, qint64 fallback)
{
    const auto found = object.find(key);
    // Only whole numbers count: 40 is taken, while 40.0 and "40" give the fallback.
    if (found == object.end() || !found->is_number_integer())
        return fallback;
    return found->get<qint64>();
}

json workspace_json(const Row &row)
{
    QString uuid = row.value(u"uuid").toString();
    if (uuid.isEmpty())
        uuid = new_uuid();
    json workspace = json::object();
    workspace["id"] = row.value(u"id").toLongLong();
    workspace["uuid"] = text_json(uuid);
    // For these four the column and the JSON key have the same name, so one loop serves both.
    for (const char *key : {"name", "description", "icon", "color"})
        workspace[key] = text_json(row.value(QString::fromLatin1(key)).toString());
    workspace["display_order"] = row.value(u"display_order").toLongLong();
    workspace["wallpaper_type"] = text_json(row.value(u"wallpaper_type").toString());
    workspace["wallpaper_value"] = text_json(row.value(u"wallpaper_value").toString());
    return workspace;
}

json item_json(const Row &row, const QString &workspace_uuid, const QString &workspace_name)
{
    json item = json::object();
    item["id"] = row.value(u"id").toLongLong();
    item["workspace_id"] = row.value(u"workspace_id").toLongLong();
    item["item_type"] = text_json(row.value(u"item_type").toString());
    item["name"] = text_json(row.value(u"name").toString());
    item["target_path"] = text_json(row.value(u"target_path").toString());
    item["pos_x"] = row.value(u"pos_x").toLongLong();
    item["pos_y"] = row.value(u"pos_y").toLongLong();
    item["icon_path"] = optional_text(row.value(u"icon_path"));
    // Items lie in one flat list, so each repeats its workspace. items_for matches by this uuid
    // and falls back to workspace_id only when the workspace entry has none.
    item["workspace_uuid"] = text_json(workspace_uuid);
    item["workspace_name"] = text_json(workspace_name);
    return item;
}

std::optional<IncomingItem> item_from_json(const json &object)
{
    if (!object.is_object())
        return std::nullopt;
    IncomingItem item;
    // An entry without a type passes as "FILE", whereas an unknown type drops the item. An object
    // holding just the name "Notes" thus becomes a FILE at 40, 40 with an empty target.
    item.item_type = json_text(object, "item_type", item.item_type);
    if (!kItemTypes.contains(item.item_type))
        return std::nullopt;
    item.name = json_text(object, "name", item.name);
    item.target_path = json_text(object, "target_path");
    item.pos_x = json_integer(object, "pos_x", item.pos_x);
    item.pos_y = json_integer(object, "pos_y", item.pos_y);
    if (const auto icon = object.find("icon_path"); icon != object.end() && icon->is_string())
        item.icon_path = QString::fromStdString(icon->get<std::string>());
    return item;
}

QString new_uuid()
{
    // Without this option Qt would put braces around the text.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString backup_timestamp()
{
    // Local time to the second, with no time zone in the text.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

} // namespace kestrune::core
