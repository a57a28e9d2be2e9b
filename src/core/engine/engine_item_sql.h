#pragma once

// Statement texts and value helpers shared by the desktop-item files of
// VirtualEngine. Every statement names its columns: the physical column
// order differs between a fresh and a migrated database.

#include <QString>
#include <QUuid>
#include <QVariant>

#include <optional>

namespace kestrune::core::item_sql {

// The fifteen columns of a whole item, in record order.
inline const QString kItemColumns = QStringLiteral(
    "id, workspace_id, item_type, name, target_path, pos_x, pos_y, icon_path, created_at, "
    "item_uuid, vol_serial, file_index, dna, source_lnk_path, missing_silenced_path");

// A newly added item: twelve columns; id and created_at come from the table.
inline constexpr int kInsertItemColumnCount = 12;
inline const QString kInsertItemInto = QStringLiteral(
    "INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path, pos_x, pos_y, "
    "icon_path, item_uuid, vol_serial, file_index, dna, source_lnk_path) VALUES ");
inline const QString kInsertItemValues = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
inline const QString kInsertItem = kInsertItemInto + kInsertItemValues;

// A fresh version-4 uuid in canonical lower-case text.
inline QString new_item_uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// NULL for absent.
template<class T>
QVariant nullable(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// A null QString is how records carry a stored NULL; it goes back as NULL.
inline QVariant text_or_null(const QString &value)
{
    return value.isNull() ? QVariant() : QVariant(value);
}

// Always text: an empty value is stored as '' and never as NULL.
inline QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

} // namespace kestrune::core::item_sql
