/*
 * Copies the tracking records into QVariantMap, and item locations also into ordered JSON, under
 * fixed string keys that readers look up by name. An absent optional keeps its key and holds an
 * invalid QVariant, so a reader has to test the value, not the presence of the key.
 * MissingTrackedItem extends the map of the entry it wraps instead of nesting it.
 */
#include "core/engine_tracking_types.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantList>

#include <vector>

namespace kestrune::core {

namespace {

// An absent number becomes an invalid QVariant instead of 0, so "not known" stays distinct from a
// stored zero.
QVariant optionalValue(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant optionalValue(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// Wrapped one by one because a QVariant holding a QList<qint64> is another type than one holding a
// QVariantList.
QVariantList integerList(const QList<qint64> &values)
{
    QVariantList list;
    list.reserve(values.size());
    for (const qint64 value : values)
        list.append(value);
    return list;
}

nlohmann::ordered_json textArray(const QStringList &texts)
{
    // Started as an array on purpose: a default-made JSON value is null, so an empty list would be
    // written as null instead of [].
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const QString &text : texts)
        array.push_back(text.toStdString());
    return array;
}

} // namespace

QVariantMap TrackedItemEntry::to_variant_map() const
{
    QVariantMap map;
    map.insert(QStringLiteral("table"), table);
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("workspace_id"), workspace_id);
    map.insert(QStringLiteral("workspace_name"), workspace_name);
    map.insert(QStringLiteral("virtual_folder_ids"), integerList(virtual_folder_ids));
    map.insert(QStringLiteral("virtual_folder_names"), virtual_folder_names);
    map.insert(QStringLiteral("item_type"), item_type);
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("target_path"), target_path);
    map.insert(QStringLiteral("item_uuid"), item_uuid);
    map.insert(QStringLiteral("vol_serial"), optionalValue(vol_serial));
    map.insert(QStringLiteral("file_index"), optionalValue(file_index));
    map.insert(QStringLiteral("dna"), optionalValue(dna));
    map.insert(QStringLiteral("source_lnk_path"), optionalValue(source_lnk_path));
    map.insert(QStringLiteral("missing_silenced_path"), optionalValue(missing_silenced_path));
    map.insert(QStringLiteral("size_bytes"), size_bytes);
    return map;
}

QVariantMap MissingTrackedItem::to_variant_map() const
{
    QVariantMap map = entry.to_variant_map();
    // The two JSON libraries share no value type, so the record crosses over as text. Its key
    // order ends here, since QVariantMap sorts by key, and a record that is not a JSON object
    // gives an empty map. The stored text stays beside it under "dna".
    const QJsonDocument parsed = QJsonDocument::fromJson(QByteArray::fromStdString(dna_dict.dump()));
    map.insert(QStringLiteral("dna_dict"), parsed.object().toVariantMap());
    return map;
}

QVariantMap WatchableTarget::to_variant_map() const
{
    return {{QStringLiteral("item_type"), item_type},
            {QStringLiteral("target_path"), target_path},
            {QStringLiteral("size_bytes"), size_bytes}};
}

QVariantMap ItemLocations::to_variant_map() const
{
    return {{QStringLiteral("workspaces"), workspaces},
            {QStringLiteral("virtual_folders"), virtual_folders},
            {QStringLiteral("desktop_item_ids"), integerList(desktop_item_ids)},
            {QStringLiteral("file_ids"), integerList(file_ids)},
            {QStringLiteral("primary_name"), primary_name},
            {QStringLiteral("item_type"), item_type},
            {QStringLiteral("silenced"), silenced}};
}

nlohmann::ordered_json ItemLocations::to_json() const
{
    // The keys are written in the order they are set below, so moving a line changes the resulting
    // text.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["workspaces"] = textArray(workspaces);
    json["virtual_folders"] = textArray(virtual_folders);
    // The vector makes this a JSON array even without ids.
    json["desktop_item_ids"] = nlohmann::ordered_json(std::vector<qint64>(desktop_item_ids.begin(), desktop_item_ids.end()));
    json["file_ids"] = nlohmann::ordered_json(std::vector<qint64>(file_ids.begin(), file_ids.end()));
    json["primary_name"] = primary_name.toStdString();
    json["item_type"] = item_type.toStdString();
    json["silenced"] = silenced;
    return json;
}

} // namespace kestrune::core
