// Adding desktop items: one at a time with its tracking data captured
// first, or many in one write block with the tracking data left to the
// metadata back-fill, so a drop of many files or large folders returns at
// once.

#include "core/engine/engine.h"

#include "core/storage/database.h"
#include "core/engine/engine_item_sql.h"
#include "core/engine/entry_notes.h"
#include "core/engine/metadata_backfill.h"
#include "base/textnum.h"
#include "platform/paths.h"

#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace kestrune::core {

namespace {

// The back-fill stores only what it captured (COALESCE keeps the rest) and
// only while the row still targets the path it captured for: a rename or
// retarget that happened meanwhile brought data of its own, which data
// about the old path must not overwrite.
const QString kBackfillUpdate = QStringLiteral(
    "UPDATE workspace_desktop_items SET vol_serial = COALESCE(?, vol_serial), "
    "file_index = COALESCE(?, file_index), dna = COALESCE(?, dna) "
    "WHERE id = ? AND target_path = ?");

const QString kItemsTableCheck = QStringLiteral(
    "SELECT 1 FROM sqlite_master WHERE type='table' AND name='workspace_desktop_items'");

// The record as it will be stored; the id comes with the insert. Name and
// target are trimmed here, the type and the optional texts are kept as given.
DesktopItem newItem(const DesktopItemSpec &spec, const QString &item_uuid, const TrackingMetadata &tracking)
{
    DesktopItem item;
    item.workspace_id = spec.workspace_id;
    item.item_type = spec.item_type;
    item.name = textnum::strip(spec.name);
    item.target_path = textnum::strip(spec.target_path);
    item.pos_x = spec.pos_x;
    item.pos_y = spec.pos_y;
    item.icon_path = spec.icon_path;
    item.item_uuid = item_uuid;
    item.vol_serial = tracking.vol_serial;
    item.file_index = tracking.file_index;
    item.dna = tracking.dna;
    item.source_lnk_path = spec.source_lnk_path;
    return item;
}

// Rows per INSERT of a batch. Each statement pays its own start and end,
// and the AUTOINCREMENT counter is written back once per statement, not
// once per row; 64 rows stay far below SQLite's limit on parameters.
constexpr qsizetype kRowsPerInsert = 64;

void appendValues(QVariantList &params, const DesktopItem &item)
{
    params << item.workspace_id << item.item_type << item_sql::text(item.name) << item_sql::text(item.target_path)
           << item.pos_x << item.pos_y << item_sql::nullable(item.icon_path) << item.item_uuid
           << item_sql::nullable(item.vol_serial) << item_sql::nullable(item.file_index)
           << item_sql::nullable(item.dna) << item_sql::nullable(item.source_lnk_path);
}

qint64 insertItem(Connection &conn, const DesktopItem &item)
{
    QVariantList params;
    params.reserve(item_sql::kInsertItemColumnCount);
    appendValues(params, item);
    conn.execute(item_sql::kInsertItem, params);
    return conn.last_insert_rowid();
}

QString multiRowInsert(qsizetype rows)
{
    QString sql = item_sql::kInsertItemInto;
    for (qsizetype i = 0; i < rows; ++i) {
        if (i > 0)
            sql += QLatin1String(", ");
        sql += item_sql::kInsertItemValues;
    }
    return sql + QLatin1String(" RETURNING id, item_uuid");
}

// Inserts items[first, first + count) in one statement and gives each its
// id. The ids are matched by uuid, new and unique to each item, since the
// order of returned rows is not promised.
void insertChunk(Connection &conn, QList<DesktopItem> &items, qsizetype first, qsizetype count)
{
    QVariantList params;
    params.reserve(count * item_sql::kInsertItemColumnCount);
    QHash<QString, qsizetype> byUuid;
    byUuid.reserve(count);
    for (qsizetype i = first; i < first + count; ++i) {
        appendValues(params, items[i]);
        byUuid.insert(items[i].item_uuid, i);
    }
    const QList<Row> rows = conn.query_all(multiRowInsert(count), params);
    for (const Row &row : rows) {
        const auto found = byUuid.constFind(row.at(1).toString());
        if (found != byUuid.constEnd())
            items[*found].id = row.at(0).toLongLong();
    }
    if (rows.size() != count) {
        throw DatabaseError(SQLITE_MISMATCH,
                            QStringLiteral("A batch insert gave back %1 of %2 rows").arg(rows.size()).arg(count));
    }
}

QList<DesktopItem> insertAll(DatabaseManager &db, QList<DesktopItem> items)
{
    return db.transaction([&items](Connection &conn) {
        for (qsizetype first = 0; first < items.size(); first += kRowsPerInsert)
            insertChunk(conn, items, first, std::min(kRowsPerInsert, items.size() - first));
        return std::move(items);
    });
}

// Web links, shortcuts to workspaces and folders, relative and network
// paths have nothing on this machine's disk to track.
QList<BackfillJob> backfillJobs(const QList<DesktopItem> &inserted)
{
    QList<BackfillJob> jobs;
    for (const DesktopItem &item : inserted) {
        if (!item.id || *item.id == 0 || !platform::paths::is_local_fs_target(item.item_type, item.target_path))
            continue;
        jobs.append(BackfillJob{*item.id, item.target_path, item.item_type, item.item_uuid});
    }
    return jobs;
}

bool hasAny(const TrackingMetadata &tracking)
{
    return tracking.vol_serial || tracking.file_index || tracking.dna;
}

// A database file removed in the meantime must not be created anew by the
// back-fill's connection.
bool databaseStillThere(const DatabaseManager &db)
{
    return db.db_path() == QLatin1String(":memory:") || QFileInfo::exists(db.db_path());
}

} // namespace

DesktopItem VirtualEngine::add_desktop_item(qint64 workspace_id, const QString &item_type, const QString &name,
                                            const QString &target_path, qint64 pos_x, qint64 pos_y,
                                            const std::optional<QString> &icon_path,
                                            const std::optional<QString> &source_lnk_path) const
{
    const DesktopItemSpec spec{workspace_id, item_type, name, target_path, pos_x, pos_y, icon_path, source_lnk_path};
    const QString item_uuid = item_sql::new_item_uuid();
    // The disk is read before the write block opens, never while it holds
    // the database.
    const TrackingMetadata tracking =
        _capture_local_metadata(textnum::strip(target_path), item_type, item_uuid, true);
    DesktopItem item = newItem(spec, item_uuid, tracking);
    item.id = m_db->transaction([&item](Connection &conn) { return insertItem(conn, item); });
    m_db->target_notes().note(item.target_path);
    return item;
}

bool VirtualEngine::move_file_out_to_desktop(qint64 virtual_folder_id, qint64 file_id,
                                             const std::optional<DesktopItemSpec> &spec) const
{
    std::optional<DesktopItem> item;
    if (spec) {
        const QString item_uuid = item_sql::new_item_uuid();
        // Read before the write block opens, as for a single add.
        const TrackingMetadata tracking =
            _capture_local_metadata(textnum::strip(spec->target_path), spec->item_type, item_uuid, true);
        item = newItem(*spec, item_uuid, tracking);
    }
    QStringList touched;
    const bool moved = m_db->transaction([&](Connection &conn) {
        touched = QStringList{entry_notes::entry_path(conn, file_id)};
        const int removed = conn.execute(
            QStringLiteral("DELETE FROM virtual_folder_items WHERE virtual_folder_id = ? AND file_id = ?"),
            {virtual_folder_id, file_id});
        if (item) {
            insertItem(conn, *item);
            touched.append(item->target_path);
        }
        return removed > 0;
    });
    m_db->target_notes().note(touched);
    return moved;
}

QList<DesktopItem> VirtualEngine::add_desktop_items_batch(const QList<DesktopItemSpec> &items_spec,
                                                          bool defer_metadata) const
{
    if (items_spec.isEmpty())
        return {};
    QList<DesktopItem> prepared;
    prepared.reserve(items_spec.size());
    for (const DesktopItemSpec &spec : items_spec) {
        const QString item_uuid = item_sql::new_item_uuid();
        const TrackingMetadata tracking =
            defer_metadata ? TrackingMetadata{}
                           : _capture_local_metadata(textnum::strip(spec.target_path), spec.item_type, item_uuid, true);
        prepared.append(newItem(spec, item_uuid, tracking));
    }
    QList<DesktopItem> inserted = insertAll(*m_db, std::move(prepared));
    QStringList targets;
    targets.reserve(inserted.size());
    for (const DesktopItem &item : std::as_const(inserted))
        targets.append(item.target_path);
    m_db->target_notes().note(targets);
    if (defer_metadata) {
        // Started only after the commit, so every row is visible to the
        // back-fill's own connection.
        QList<BackfillJob> jobs = backfillJobs(inserted);
        if (!jobs.isEmpty())
            MetadataBackfillService::instance().submit(std::move(jobs), m_db);
    }
    return inserted;
}

QList<DesktopItem> VirtualEngine::add_desktop_items_batch(const QList<QVariantMap> &items_spec,
                                                          bool defer_metadata) const
{
    QList<DesktopItemSpec> specs;
    specs.reserve(items_spec.size());
    for (const QVariantMap &map : items_spec)
        specs.append(DesktopItemSpec::from_variant_map(map));
    return add_desktop_items_batch(specs, defer_metadata);
}

void VirtualEngine::_backfill_metadata(const QList<BackfillJob> &jobs, const std::shared_ptr<DatabaseManager> &db_ref,
                                       const std::function<bool()> &stop_requested)
{
    const auto stopping = [&stop_requested] { return stop_requested && stop_requested(); };
    QList<QVariantList> updates;
    for (const BackfillJob &job : jobs) {
        if (stopping())
            return;
        TrackingMetadata tracking;
        try {
            tracking = _capture_local_metadata(job.target_path, job.item_type, job.item_uuid, true);
        } catch (...) {
            continue;
        }
        if (hasAny(tracking)) {
            updates.append({item_sql::nullable(tracking.vol_serial), item_sql::nullable(tracking.file_index),
                            item_sql::nullable(tracking.dna), job.item_id, job.target_path});
        }
    }
    if (updates.isEmpty() || stopping() || !db_ref)
        return;
    // Reports to nobody: a failed write leaves the rows without tracking
    // data, and a failed write block has already logged its rollback.
    try {
        if (!databaseStillThere(*db_ref))
            return;
        db_ref->transaction([&updates](Connection &conn) {
            if (!conn.query_one(kItemsTableCheck))
                return;
            conn.execute_many(kBackfillUpdate, updates);
        });
    } catch (...) {
    }
}

} // namespace kestrune::core
