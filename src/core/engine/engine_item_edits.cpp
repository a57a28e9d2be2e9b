// Changing one desktop item, removing it, and putting a removed one back.

#include "core/engine/engine.h"

#include "core/storage/database.h"
#include "core/engine/engine_item_sql.h"
#include "base/textnum.h"
#include "platform/linux/file_identity.h"

namespace kestrune::core {

namespace {

// The column order is matched by position with the params list in restore_desktop_item, so change
// both together. The id is not among the columns: a restored item gets a new one.
const QString kRestoreItem = QStringLiteral(
    "INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path, pos_x, pos_y, "
    "icon_path, item_uuid, vol_serial, file_index, dna, source_lnk_path, missing_silenced_path) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// The shortcut goes only once the row's removal has committed; its removal
// failing must not turn a done deletion into an error.
void removeTrackingShortcut(const QString &item_uuid)
{
    try {
        platform::windows::delete_tracking_lnk(item_uuid);
    } catch (...) {
    }
}

} // namespace

// False means that no row has this id. SQLite counts each row the WHERE matches, so writing the
// position an item already has still gives true.
bool VirtualEngine::update_desktop_item_pos(qint64 item_id, qint64 pos_x, qint64 pos_y) const
{
    return m_db->transaction([&](Connection &conn) {
        return conn.execute(QStringLiteral("UPDATE workspace_desktop_items SET pos_x = ?, pos_y = ? WHERE id = ?"),
                            {pos_x, pos_y, item_id})
            > 0;
    });
}

// Each move applies only while the item still stands where the move says it started. For a move
// from (10, 20) to (50, 20), an item that has since gone to (30, 20) keeps that place, and so does
// not add to the returned count.
int VirtualEngine::move_desktop_items(const QList<DesktopItemMove> &moves) const
{
    if (moves.isEmpty())
        return 0;
    QList<QVariantList> rows;
    rows.reserve(moves.size());
    // The values stand in the order of the statement's placeholders: new position, id, then
    // expected old position.
    for (const DesktopItemMove &move : moves)
        rows.append(QVariantList{move.to_x, move.to_y, move.id, move.from_x, move.from_y});
    return m_db->background_transaction([&](Connection &conn) {
        return conn.execute_many(
            QStringLiteral("UPDATE workspace_desktop_items SET pos_x = ?, pos_y = ? WHERE id = ? AND pos_x = ? AND pos_y = ?"),
            rows);
    });
}

// An absent optional leaves its column as it is, while a present one is stripped and written, even
// when it is blank. With neither given, the result is false and the database is not touched.
bool VirtualEngine::update_desktop_item(qint64 item_id, const std::optional<QString> &name,
                                        const std::optional<QString> &target_path) const
{
    // Only fixed fragments go into the statement; the values are bound.
    QStringList assignments;
    QVariantList params;
    if (name) {
        assignments.append(QStringLiteral("name = ?"));
        params.append(item_sql::text(textnum::strip(*name)));
    }
    if (target_path) {
        assignments.append(QStringLiteral("target_path = ?"));
        params.append(item_sql::text(textnum::strip(*target_path)));
    }
    if (assignments.isEmpty())
        return false;
    // The id is bound last because its placeholder follows the assignments. With both values given
    // the statement reads "SET name = ?, target_path = ? WHERE id = ?", with the parameters name,
    // target, id.
    params.append(item_id);
    const QString sql =
        QStringLiteral("UPDATE workspace_desktop_items SET %1 WHERE id = ?").arg(assignments.join(QStringLiteral(", ")));
    QStringList touched;
    const bool updated = m_db->transaction([&](Connection &conn) {
        // The old target has to be read before the UPDATE overwrites it, and in the same
        // transaction, so that the pair noted below is the change really made. A change of name
        // alone leaves the list empty.
        if (target_path) {
            if (const auto row = conn.query_one(
                    QStringLiteral("SELECT target_path FROM workspace_desktop_items WHERE id = ?"), {item_id}))
                touched = QStringList{row->value(u"target_path").toString(), textnum::strip(*target_path)};
        }
        return conn.execute(sql, params) > 0;
    });
    // Noted only after the transaction has returned: if it throws, this line is not reached and no
    // change is reported.
    if (updated)
        m_db->target_notes().note(touched);
    return updated;
}

bool VirtualEngine::delete_desktop_item(qint64 item_id) const
{
    QString item_uuid;
    QString target;
    const bool deleted = m_db->transaction([&](Connection &conn) {
        // Both values are needed after the commit, when the row is gone, so they are read first
        // and kept outside the lambda.
        if (const auto row = conn.query_one(
                QStringLiteral("SELECT item_uuid, target_path FROM workspace_desktop_items WHERE id = ?"), {item_id})) {
            item_uuid = textnum::strip(row->value(u"item_uuid").toString());
            target = row->value(u"target_path").toString();
        }
        return conn.execute(QStringLiteral("DELETE FROM workspace_desktop_items WHERE id = ?"), {item_id}) > 0;
    });
    if (deleted)
        m_db->target_notes().note(target);
    // An item stored without a uuid has no key to find a shortcut by, so the removal is skipped.
    if (deleted && !item_uuid.isEmpty())
        removeTrackingShortcut(item_uuid);
    return deleted;
}

// Puts the item back as a new row that keeps its uuid, or gets a fresh one if that is blank. The
// result is read from the table, so it carries the new id and not the one in the record passed in.
// A failed insert throws before anything is noted.
std::optional<DesktopItem> VirtualEngine::restore_desktop_item(const DesktopItem &item) const
{
    QString item_uuid = textnum::strip(item.item_uuid);
    if (item_uuid.isEmpty())
        item_uuid = item_sql::new_item_uuid();
    // Written exactly as the record holds it: a NULL name or target fails
    // on the table's NOT NULL and stores nothing.
    const QVariantList params{item.workspace_id,
                              item_sql::text_or_null(item.item_type),
                              item_sql::text_or_null(item.name),
                              item_sql::text_or_null(item.target_path),
                              item.pos_x,
                              item.pos_y,
                              item_sql::nullable(item.icon_path),
                              item_uuid,
                              item_sql::nullable(item.vol_serial),
                              item_sql::nullable(item.file_index),
                              item_sql::nullable(item.dna),
                              item_sql::nullable(item.source_lnk_path),
                              item_sql::nullable(item.missing_silenced_path)};
    const qint64 new_id = m_db->transaction([&](Connection &conn) {
        conn.execute(kRestoreItem, params);
        return conn.last_insert_rowid();
    });
    m_db->target_notes().note(item.target_path);
    // Read back after the commit, on a fresh connection.
    return get_desktop_item_by_id(new_id);
}

std::optional<DesktopItem> VirtualEngine::restore_desktop_item(const std::optional<DesktopItem> &item) const
{
    if (!item)
        return std::nullopt;
    // The dereferenced record picks the overload above, an exact match, so this does not call
    // itself.
    return restore_desktop_item(*item);
}

} // namespace kestrune::core
