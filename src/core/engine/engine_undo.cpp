// Folder links and folder snapshots of VirtualEngine: the capture taken
// before a removal and the restore that an undo runs afterwards. The
// caller keeps the captured data; the engine keeps nothing between calls.

#include "core/engine/engine.h"
#include "core/engine/entry_notes.h"

#include "core/storage/database.h"
#include "core/engine/engine_path_match.h"
#include "core/storage/sqlite.h"
#include "base/textnum.h"
#include "core/storage/row_values.h"

#include <nlohmann/json.hpp>

#include <QVariant>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace kestrune::core {

using rowvalues::optionalInteger;
using rowvalues::optionalText;

namespace {

using Json = nlohmann::ordered_json;

constexpr qint64 kDefaultFenceWidth = 360;
constexpr qint64 kDefaultFenceHeight = 270;

[[noreturn]] void throwNotInteger(const Json &value)
{
    throw std::invalid_argument("Not an integer: " + value.dump());
}

// An undo record's value read as an integer: whole numbers, fractions cut
// toward zero, booleans and integer text. A missing key or null gives the
// fallback. Anything else is an error, which ends the restore: guessing an
// id could link an entry into the wrong folder.
qint64 integerOf(const Json &record, const char *key, qint64 fallback)
{
    const auto found = record.find(key);
    if (found == record.end() || found->is_null())
        return fallback;
    const Json &value = *found;
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<qint64>();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            throwNotInteger(value);
        return qint64(number);
    }
    if (value.is_number_float()) {
        const double number = std::trunc(value.get<double>());
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
            throwNotInteger(value);
        return qint64(number);
    }
    if (value.is_string()) {
        if (const auto number = textnum::parse_int(QString::fromStdString(value.get<std::string>())))
            return *number;
    }
    throwNotInteger(value);
}

// As integerOf, and a stored 0 means "not set" too.
qint64 nonZeroIntegerOf(const Json &record, const char *key, qint64 fallback)
{
    const qint64 number = integerOf(record, key, fallback);
    return number == 0 ? fallback : number;
}

// A value read as text: strings as they stand, other values in their JSON
// form; a missing key or null gives empty text.
QString textOf(const Json &record, const char *key)
{
    const auto found = record.find(key);
    if (found == record.end() || found->is_null())
        return QString();
    if (found->is_string())
        return QString::fromStdString(found->get<std::string>());
    return QString::fromStdString(found->dump());
}

// A value bound as it is: null as NULL, so the table's own rules decide.
QVariant paramOf(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return QVariant();
    case Json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case Json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case Json::value_t::number_integer:
        return QVariant(value.get<qint64>());
    case Json::value_t::number_unsigned:
        if (value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return QVariant(qint64(value.get<std::uint64_t>()));
        return value.get<double>();
    case Json::value_t::number_float:
        return value.get<double>();
    default:
        return QString::fromStdString(value.dump());
    }
}

// The value of a key, its fallback when the key is missing; a key present
// with null stays null.
QVariant paramOr(const Json &record, const char *key, const QString &fallback)
{
    const auto found = record.find(key);
    return found == record.end() ? QVariant(fallback) : paramOf(*found);
}

// Truth as a loose mapping states it: false, 0, null and empty values are
// false, everything else true.
bool truthOf(const Json &record, const char *key)
{
    const auto found = record.find(key);
    if (found == record.end())
        return false;
    const Json &value = *found;
    switch (value.type()) {
    case Json::value_t::null:
        return false;
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return value.get<double>() != 0.0;
    default:
        return !value.empty() && !(value.is_string() && value.get<std::string>().empty());
    }
}

bool rowExists(Connection &conn, const QString &sql, const QVariant &id)
{
    return conn.query_one(sql, {id}).has_value();
}

bool folderExists(Connection &conn, qint64 folderId)
{
    return rowExists(conn, QStringLiteral("SELECT 1 FROM virtual_folders WHERE id = ?"), folderId);
}

// The entry a link record names: by id while that entry exists (so a link
// returns to its entry even after a retarget), else the first entry at the
// recorded path. Entries are never created here.
std::optional<qint64> findEntry(Connection &conn, qint64 fileId, const QString &path)
{
    if (fileId > 0 && rowExists(conn, QStringLiteral("SELECT 1 FROM indexed_files WHERE id = ?"), fileId))
        return fileId;
    if (path.isEmpty())
        return std::nullopt;
    const auto row = conn.query_one(
        QStringLiteral("SELECT id FROM indexed_files WHERE original_path ") + stored_path_equals()
            + QStringLiteral(" LIMIT 1"),
        {path});
    if (!row)
        return std::nullopt;
    return row->value(u"id").toLongLong();
}

// Restores the links of `links` (a JSON array of link records) on the
// caller's write block; returns how many were added. The paths of the
// entries linked again go to `linked`.
qint64 restoreLinksOn(Connection &conn, const Json &links, QStringList &linked)
{
    if (links.is_null())
        return 0;
    if (!links.is_array())
        throw std::invalid_argument("A list of folder links was expected, got: " + links.dump());
    qint64 added = 0;
    for (const Json &record : links) {
        if (!record.is_object())
            throw std::invalid_argument("A folder link was expected, got: " + record.dump());
        const qint64 folderId = integerOf(record, "virtual_folder_id", 0);
        if (folderId <= 0 || !folderExists(conn, folderId))
            continue;
        const qint64 fileId = integerOf(record, "file_id", 0);
        const QString path = textnum::strip(textOf(record, "original_path"));
        const auto entryId = findEntry(conn, fileId, path);
        if (!entryId)
            continue;
        // Linked again means tracked again: a later disappearance of the
        // entry must be reported, whatever the user accepted before.
        conn.execute(QStringLiteral("UPDATE indexed_files SET status = 'ACTIVE', missing_silenced_path = NULL "
                                    "WHERE id = ?"),
                     {*entryId});
        const qint64 order = integerOf(record, "manual_order", 0);
        added += conn.execute(QStringLiteral("INSERT OR IGNORE INTO virtual_folder_items "
                                             "(virtual_folder_id, file_id, manual_order) VALUES (?, ?, ?)"),
                              {folderId, *entryId, order});
        linked.append(entry_notes::entry_path(conn, *entryId));
    }
    return added;
}

// The parent a restored folder goes under: the recorded one while it
// exists, else none (the top level).
QVariant restoredParent(Connection &conn, const Json &snapshot)
{
    const auto found = snapshot.find("parent_id");
    if (found == snapshot.end() || found->is_null())
        return QVariant();
    const qint64 parentId = integerOf(snapshot, "parent_id", 0);
    return folderExists(conn, parentId) ? QVariant(parentId) : QVariant();
}

// The snapshot's links, each carrying the id the folder came back under.
Json linksOfSnapshot(const Json &snapshot, qint64 folderId)
{
    const auto found = snapshot.find("items");
    Json links = Json::array();
    if (found == snapshot.end() || found->is_null())
        return links;
    if (!found->is_array())
        throw std::invalid_argument("A list of folder links was expected, got: " + found->dump());
    for (const Json &item : *found) {
        if (!item.is_object())
            throw std::invalid_argument("A folder link was expected, got: " + item.dump());
        Json link = item;
        link["virtual_folder_id"] = folderId;
        links.push_back(std::move(link));
    }
    return links;
}

} // namespace

QList<VirtualFolderLink> VirtualEngine::get_virtual_folder_links_for_path(const QString &target_path) const
{
    const QString path = textnum::strip(target_path);
    if (path.isEmpty())
        return {};
    return m_db->connection([&](Connection &conn) {
        const QList<Row> rows = conn.query_all(
            QStringLiteral("SELECT vfi.virtual_folder_id AS virtual_folder_id, vfi.file_id AS file_id, "
                           "vfi.manual_order AS manual_order, f.original_path AS original_path "
                           "FROM virtual_folder_items AS vfi JOIN indexed_files AS f ON f.id = vfi.file_id "
                           "WHERE f.original_path ")
                + stored_path_equals()
                + QStringLiteral(" ORDER BY vfi.virtual_folder_id ASC, vfi.manual_order ASC, vfi.file_id ASC"),
            {path});
        QList<VirtualFolderLink> links;
        links.reserve(rows.size());
        for (const Row &row : rows) {
            links.append(VirtualFolderLink{.virtual_folder_id = row.value(u"virtual_folder_id").toLongLong(),
                                           .file_id = row.value(u"file_id").toLongLong(),
                                           .manual_order = row.value(u"manual_order").toLongLong(),
                                           .original_path = row.value(u"original_path").toString()});
        }
        return links;
    });
}

qint64 VirtualEngine::restore_virtual_folder_links(const QList<VirtualFolderLink> &vf_links) const
{
    Json links = Json::array();
    for (const VirtualFolderLink &link : vf_links)
        links.push_back(link.to_json());
    return restore_virtual_folder_links(links);
}

qint64 VirtualEngine::restore_virtual_folder_links(const nlohmann::ordered_json &vf_links) const
{
    if (vf_links.is_null() || (vf_links.is_array() && vf_links.empty()))
        return 0;
    QStringList linked;
    const qint64 added = m_db->transaction([&](Connection &conn) { return restoreLinksOn(conn, vf_links, linked); });
    m_db->target_notes().note(linked);
    return added;
}

std::optional<VirtualFolderSnapshot> VirtualEngine::capture_virtual_folder_snapshot(qint64 virtual_folder_id) const
{
    // The folder and its links are read on one connection, so the snapshot
    // is of one moment.
    return m_db->connection([&](Connection &conn) -> std::optional<VirtualFolderSnapshot> {
        const auto folder = conn.query_one(
            QStringLiteral("SELECT id, workspace_id, parent_id, name, folder_type, icon, color, display_order, "
                           "is_expanded, fence_width, fence_height FROM virtual_folders WHERE id = ?"),
            {virtual_folder_id});
        if (!folder)
            return std::nullopt;

        VirtualFolderSnapshot snapshot;
        snapshot.id = optionalInteger(folder->value(u"id")).value_or(virtual_folder_id);
        snapshot.workspace_id = folder->value(u"workspace_id").toLongLong();
        snapshot.parent_id = optionalInteger(folder->value(u"parent_id"));
        snapshot.name = folder->value(u"name").toString();
        snapshot.folder_type = to_text(require_from_text<FolderType>(folder->value(u"folder_type").toString()));
        snapshot.icon = optionalText(folder->value(u"icon"));
        snapshot.color = optionalText(folder->value(u"color"));
        snapshot.display_order = folder->value(u"display_order").toLongLong();
        snapshot.is_expanded = folder->value(u"is_expanded").toLongLong() != 0;
        const qint64 width = folder->value(u"fence_width").toLongLong();
        const qint64 height = folder->value(u"fence_height").toLongLong();
        snapshot.fence_width = width != 0 ? width : kDefaultFenceWidth;
        snapshot.fence_height = height != 0 ? height : kDefaultFenceHeight;

        const QList<Row> rows = conn.query_all(
            QStringLiteral("SELECT vfi.file_id AS file_id, vfi.manual_order AS manual_order, "
                           "f.original_path AS original_path "
                           "FROM virtual_folder_items AS vfi JOIN indexed_files AS f ON f.id = vfi.file_id "
                           "WHERE vfi.virtual_folder_id = ? ORDER BY vfi.manual_order ASC, vfi.file_id ASC"),
            {virtual_folder_id});
        snapshot.items.reserve(rows.size());
        for (const Row &row : rows) {
            snapshot.items.append({.file_id = row.value(u"file_id").toLongLong(),
                                   .manual_order = row.value(u"manual_order").toLongLong(),
                                   .original_path = row.value(u"original_path").toString()});
        }
        return snapshot;
    });
}

std::optional<qint64> VirtualEngine::restore_virtual_folder_snapshot(const VirtualFolderSnapshot &snapshot) const
{
    return restore_virtual_folder_snapshot(snapshot.to_json());
}

std::optional<qint64> VirtualEngine::restore_virtual_folder_snapshot(const nlohmann::ordered_json &snapshot) const
{
    if (snapshot.is_null() || (snapshot.is_object() && snapshot.empty()))
        return std::nullopt;
    if (!snapshot.is_object())
        throw std::invalid_argument("A folder snapshot was expected, got: " + snapshot.dump());
    const qint64 oldId = integerOf(snapshot, "id", 0);
    const qint64 workspaceId = integerOf(snapshot, "workspace_id", 0);
    if (workspaceId <= 0)
        return std::nullopt;

    // The folder and its links in one write block: an undo that fails
    // halfway must not leave an empty folder behind that the canvas, having
    // received no id, would never point its icons at.
    QStringList linked;
    const std::optional<qint64> restored = m_db->transaction([&](Connection &conn) -> std::optional<qint64> {
        if (!rowExists(conn, QStringLiteral("SELECT 1 FROM workspaces WHERE id = ?"), workspaceId))
            return std::nullopt;
        const bool reuseId = oldId > 0 && !folderExists(conn, oldId);

        const QVariantList values{
            workspaceId,
            restoredParent(conn, snapshot),
            paramOr(snapshot, "name", QStringLiteral("Virtual Folder")),
            paramOr(snapshot, "folder_type", QStringLiteral("MANUAL")),
            paramOr(snapshot, "icon", QStringLiteral("folder_default")),
            paramOr(snapshot, "color", QStringLiteral("#607D8B")),
            integerOf(snapshot, "display_order", 0),
            truthOf(snapshot, "is_expanded") ? 1 : 0,
            // Written as recorded: the undo brings back the size the user
            // had, not one the fence setter's limits would make of it.
            nonZeroIntegerOf(snapshot, "fence_width", kDefaultFenceWidth),
            nonZeroIntegerOf(snapshot, "fence_height", kDefaultFenceHeight),
        };
        const QString columns = QStringLiteral(
            "workspace_id, parent_id, name, folder_type, icon, color, display_order, is_expanded, "
            "fence_width, fence_height");
        qint64 folderId = 0;
        if (reuseId) {
            conn.execute(QStringLiteral("INSERT INTO virtual_folders (id, ") + columns
                             + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         QVariantList{oldId} + values);
            folderId = oldId;
        } else {
            conn.execute(QStringLiteral("INSERT INTO virtual_folders (") + columns
                             + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         values);
            folderId = conn.last_insert_rowid();
        }

        restoreLinksOn(conn, linksOfSnapshot(snapshot, folderId), linked);
        return folderId;
    });
    m_db->target_notes().note(linked);
    return restored;
}

} // namespace kestrune::core
