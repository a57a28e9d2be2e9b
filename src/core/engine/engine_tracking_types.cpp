#include "core/engine/engine_tracking_types.h"

#include <QVariantList>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace kestrune::core {

namespace {

QVariant optionalValue(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant optionalValue(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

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
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const QString &text : texts)
        array.push_back(text.toStdString());
    return array;
}

// A JSON number as the map readers have always received it: integers that
// fit 64 bits, and doubles with an integral value inside that range, as
// qlonglong; other doubles as double; a non-finite double (written as null
// in JSON text) as null.
QVariant numberValue(const nlohmann::ordered_json &value)
{
    if (value.is_number_integer() && !value.is_number_unsigned())
        return QVariant(qlonglong(value.get<std::int64_t>()));
    if (value.is_number_unsigned()) {
        const std::uint64_t number = value.get<std::uint64_t>();
        if (number <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return QVariant(qlonglong(number));
        return QVariant(double(number));
    }
    const double number = value.get<double>();
    if (!std::isfinite(number))
        return QVariant::fromValue(nullptr);
    // [-2^63, 2^63): both bounds are exact doubles.
    constexpr double kLowest = -9223372036854775808.0;
    if (std::trunc(number) == number && number >= kLowest && number < -kLowest)
        return QVariant(qlonglong(number));
    return QVariant(number);
}

QVariant jsonValue(const nlohmann::ordered_json &value);

// Keys in QString order, as QVariantMap keeps them.
QVariantMap objectValue(const nlohmann::ordered_json &value)
{
    QVariantMap map;
    for (auto it = value.begin(); it != value.end(); ++it)
        map.insert(QString::fromStdString(it.key()), jsonValue(it.value()));
    return map;
}

QVariant jsonValue(const nlohmann::ordered_json &value)
{
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::null:
        return QVariant::fromValue(nullptr);
    case nlohmann::ordered_json::value_t::boolean:
        return QVariant(value.get<bool>());
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned:
    case nlohmann::ordered_json::value_t::number_float:
        return numberValue(value);
    case nlohmann::ordered_json::value_t::string:
        return QVariant(QString::fromStdString(value.get_ref<const std::string &>()));
    case nlohmann::ordered_json::value_t::array: {
        QVariantList list;
        list.reserve(qsizetype(value.size()));
        for (const nlohmann::ordered_json &element : value)
            list.append(jsonValue(element));
        return list;
    }
    case nlohmann::ordered_json::value_t::object:
        return objectValue(value);
    case nlohmann::ordered_json::value_t::binary:
        // Written to JSON text as {"bytes": [...], "subtype": ...}.
        return jsonValue(nlohmann::ordered_json::parse(value.dump()));
    case nlohmann::ordered_json::value_t::discarded:
        break;
    }
    return QVariant();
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
    map.insert(QStringLiteral("dna_dict"), dna_dict.is_object() ? objectValue(dna_dict) : QVariantMap());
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
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["workspaces"] = textArray(workspaces);
    json["virtual_folders"] = textArray(virtual_folders);
    json["desktop_item_ids"] = nlohmann::ordered_json(std::vector<qint64>(desktop_item_ids.begin(), desktop_item_ids.end()));
    json["file_ids"] = nlohmann::ordered_json(std::vector<qint64>(file_ids.begin(), file_ids.end()));
    json["primary_name"] = primary_name.toStdString();
    json["item_type"] = item_type.toStdString();
    json["silenced"] = silenced;
    return json;
}

} // namespace kestrune::core
