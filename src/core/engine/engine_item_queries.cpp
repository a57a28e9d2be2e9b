// Reading desktop items: one by id, all of a workspace (whole, or only
// their places) and how many, some by id, and the one conversion of a row
// into a record.

#include "core/engine/engine.h"

#include "core/storage/database.h"
#include "core/engine/engine_item_sql.h"
#include "core/storage/row_values.h"

#include <algorithm>
#include <array>

namespace kestrune::core {

using rowvalues::optionalInteger;
using rowvalues::optionalText;
using rowvalues::textAsStored;

namespace {

// The fields of a desktop item, as item_sql::kItemColumns lists them. The
// first eight are required; the later additions to the table may be missing
// from a row and then take their substitute instead of failing the
// conversion.
enum class ItemField : int {
    id, workspace_id, item_type, name, target_path, pos_x, pos_y, icon_path,
    created_at, item_uuid, vol_serial, file_index, dna, source_lnk_path, missing_silenced_path,
};
constexpr int kItemFieldCount = int(ItemField::missing_silenced_path) + 1;
constexpr ItemField kFirstOptionalItemField = ItemField::created_at;

constexpr std::array<QStringView, kItemFieldCount> kItemFieldColumns{
    u"id",         u"workspace_id", u"item_type",  u"name",       u"target_path",
    u"pos_x",      u"pos_y",        u"icon_path",  u"created_at", u"item_uuid",
    u"vol_serial", u"file_index",   u"dna",        u"source_lnk_path", u"missing_silenced_path"};

// Where each field stands in the rows of one query (-1: not there), looked
// up once for all of its rows: looking every name up in every row cost more
// than reading the values.
using ItemFieldPlaces = std::array<int, kItemFieldCount>;

ItemFieldPlaces item_field_places(const Row &row)
{
    ItemFieldPlaces places{};
    for (int field = 0; field < kItemFieldCount; ++field)
        places[field] = row.index_of(kItemFieldColumns[field]);
    return places;
}

const QVariant &item_field_value(const Row &row, const ItemFieldPlaces &places, ItemField field)
{
    static const QVariant kNull;
    const int place = places[int(field)];
    if (place >= 0)
        return row.at(place);
    // Row::value throws for a column the row lacks: the eight original
    // columns are required.
    return field < kFirstOptionalItemField ? row.value(kItemFieldColumns[int(field)]) : kNull;
}

// The record of one item, each field read through `value`, which gives the
// field's value as a row holds it.
template<typename ReadField>
DesktopItem desktop_item_with(const ReadField &value)
{
    using F = ItemField;
    DesktopItem item;
    item.id = optionalInteger(value(F::id));
    item.workspace_id = value(F::workspace_id).toLongLong();
    item.item_type = textAsStored(value(F::item_type));
    item.name = textAsStored(value(F::name));
    item.target_path = textAsStored(value(F::target_path));
    item.pos_x = value(F::pos_x).toLongLong();
    item.pos_y = value(F::pos_y).toLongLong();
    item.icon_path = optionalText(value(F::icon_path));
    item.created_at = timestamp_from_value(value(F::created_at));
    // A record read from the database never holds an absent uuid.
    item.item_uuid = rowvalues::uuidText(value(F::item_uuid));
    item.vol_serial = optionalInteger(value(F::vol_serial));
    item.file_index = optionalInteger(value(F::file_index));
    item.dna = optionalText(value(F::dna));
    item.source_lnk_path = optionalText(value(F::source_lnk_path));
    item.missing_silenced_path = optionalText(value(F::missing_silenced_path));
    return item;
}

DesktopItem desktop_item_from(const Row &row, const ItemFieldPlaces &places)
{
    return desktop_item_with(
        [&](ItemField field) -> const QVariant & { return item_field_value(row, places, field); });
}

// A row of a statement that selects item_sql::kItemColumns, whose columns
// stand in the fields' own order.
DesktopItem desktop_item_read(const RowReader &row)
{
    return desktop_item_with([&row](ItemField field) { return row.value(int(field)); });
}

} // namespace

DesktopItem VirtualEngine::_row_to_desktop_item(const Row &row)
{
    return desktop_item_from(row, item_field_places(row));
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
    // Read where SQLite holds each row: a reload reads every item of the
    // workspace, and a Row of values per item cost more than the items.
    QList<DesktopItem> items;
    m_db->connection([&](Connection &conn) {
        conn.query_each(sql, {workspace_id}, [&items](const RowReader &row) { items.append(desktop_item_read(row)); });
    });
    return items;
}

qint64 VirtualEngine::count_desktop_items(qint64 workspace_id) const
{
    return m_db->connection([&](Connection &conn) {
        return conn
            .query_one(QStringLiteral("SELECT COUNT(*) AS n FROM workspace_desktop_items WHERE workspace_id = ?"),
                       {workspace_id})
            ->value(u"n")
            .toLongLong();
    });
}

QList<DesktopItemPlace> VirtualEngine::get_desktop_item_places(qint64 workspace_id) const
{
    QList<DesktopItemPlace> places;
    m_db->connection([&](Connection &conn) {
        // Read where SQLite holds each row, by position: the five columns
        // are the statement's own.
        conn.query_each(QStringLiteral("SELECT id, item_type, target_path, pos_x, pos_y FROM workspace_desktop_items "
                                       "WHERE workspace_id = ? ORDER BY id ASC"),
                        {workspace_id}, [&places](const RowReader &row) {
                            places.append({row.integer(0), row.text(1), row.text(2), row.integer(3), row.integer(4)});
                        });
    });
    return places;
}

QList<DesktopItem> VirtualEngine::get_desktop_items_by_ids(const QList<qint64> &item_ids) const
{
    QList<qint64> ids = item_ids;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // SQLite takes some thousands of parameters; a few hundred a statement
    // keeps each one small.
    constexpr qsizetype kPerStatement = 500;
    QList<DesktopItem> items;
    items.reserve(ids.size());
    m_db->connection([&](Connection &conn) {
        for (qsizetype from = 0; from < ids.size(); from += kPerStatement) {
            const QList<qint64> part = ids.mid(from, kPerStatement);
            QStringList marks(part.size(), QStringLiteral("?"));
            QVariantList params;
            params.reserve(part.size());
            for (const qint64 id : part)
                params.append(id);
            conn.query_each(QStringLiteral("SELECT %1 FROM workspace_desktop_items WHERE id IN (%2) ORDER BY id ASC")
                                .arg(item_sql::kItemColumns, marks.join(u',')),
                            params, [&items](const RowReader &row) { items.append(desktop_item_read(row)); });
        }
    });
    return items;
}

} // namespace kestrune::core
