// Reading desktop items: one by id, all of a workspace, and the one
// conversion of a row into a record.

#include "core/engine.h"

#include "core/database.h"
#include "core/engine_item_sql.h"
#include "core/row_values.h"

namespace kestrune::core {

using rowvalues::optionalInteger;
using rowvalues::optionalText;
using rowvalues::textAsStored;

namespace {

// The later additions to the table may be missing from a row; they then take
// their substitute instead of failing the conversion.
QVariant listedOrNull(const Row &row, QStringView column)
{
    return row.contains(column) ? row.value(column) : QVariant();
}

} // namespace

DesktopItem VirtualEngine::_row_to_desktop_item(const Row &row)
{
    // Row::value throws for a column the row lacks: the eight original
    // columns are required.
    DesktopItem item;
    item.id = optionalInteger(row.value(u"id"));
    item.workspace_id = row.value(u"workspace_id").toLongLong();
    item.item_type = textAsStored(row.value(u"item_type"));
    item.name = textAsStored(row.value(u"name"));
    item.target_path = textAsStored(row.value(u"target_path"));
    item.pos_x = row.value(u"pos_x").toLongLong();
    item.pos_y = row.value(u"pos_y").toLongLong();
    item.icon_path = optionalText(row.value(u"icon_path"));
    item.created_at = timestamp_from_value(listedOrNull(row, u"created_at"));
    // A record read from the database never holds an absent uuid.
    const QVariant uuid = listedOrNull(row, u"item_uuid");
    item.item_uuid = uuid.isValid() && !uuid.toString().isEmpty() ? uuid.toString() : QStringLiteral("");
    item.vol_serial = optionalInteger(listedOrNull(row, u"vol_serial"));
    item.file_index = optionalInteger(listedOrNull(row, u"file_index"));
    item.dna = optionalText(listedOrNull(row, u"dna"));
    item.source_lnk_path = optionalText(listedOrNull(row, u"source_lnk_path"));
    item.missing_silenced_path = optionalText(listedOrNull(row, u"missing_silenced_path"));
    return item;
}

std::optional<DesktopItem> VirtualEngine::get_desktop_item_by_id(qint64 item_id) const
{
    const QString sql = QStringLiteral("SELECT %1 FROM workspace_desktop_items WHERE id = ?").arg(item_sql::kItemColumns);
    return m_db->connection([&](Connection &conn) -> std::optional<DesktopItem> {
        const auto row = conn.query_one(sql, {item_id});
        if (!row)
            return std::nullopt;
        return _row_to_desktop_item(*row);
    });
}

QList<DesktopItem> VirtualEngine::get_desktop_items(qint64 workspace_id) const
{
    const QString sql = QStringLiteral("SELECT %1 FROM workspace_desktop_items WHERE workspace_id = ? ORDER BY id ASC")
                            .arg(item_sql::kItemColumns);
    return m_db->connection([&](Connection &conn) {
        const QList<Row> rows = conn.query_all(sql, {workspace_id});
        QList<DesktopItem> items;
        items.reserve(rows.size());
        for (const Row &row : rows)
            items.append(_row_to_desktop_item(row));
        return items;
    });
}

} // namespace kestrune::core
