// Workspace queries, lifecycle and deletion of VirtualEngine.

#include "core/engine/engine.h"
#include "core/engine/engine_ids.h"
#include "core/engine/entry_notes.h"

#include "core/storage/database.h"
#include "core/engine/engine_log.h"
#include "core/storage/sqlite.h"
#include "base/textnum.h"
#include "core/wallpaper/wallpaper_refs.h"
#include "core/storage/row_values.h"
#include "core/storage/workspace_row.h"

#include <QMetaType>
#include <QUuid>

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace kestrune::core {

using rowvalues::textParam;

namespace {

// delete_workspace spells these keys and the last_used value out again in its SQL, so a change
// here must be made there too.
const QString kStartupModeKey = QStringLiteral("startup_workspace_mode");
const QString kStartupIdKey = QStringLiteral("startup_workspace_id");
const QString kLastUsed = QStringLiteral("last_used");

// The tail is pasted into the SQL as it stands: it must begin with a space and carry its values as
// ? placeholders. Sharing the column list gives every reader here the same columns.
QString selectWorkspaces(const QString &tail)
{
    return QStringLiteral("SELECT ") + workspacerow::workspace_columns() + QStringLiteral(" FROM workspaces") + tail;
}

// Binds an empty text as '' and never as NULL, whatever its null-ness.
QString newUuid()
{
    // Gives the 36-character form with its hyphens kept.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Optional sign, ASCII decimal digits, white space around: the only text
// that names an id. Other scripts' digits are refused on purpose, so an id
// typed or stored elsewhere means exactly what it shows.

bool isAsciiDigits(const QString &text)
{
    // Empty text is refused, and so is anything beside digits: "12" passes, "-12" and "1 2" do
    // not. White space at the ends must be stripped by the caller.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        // A plain range test, because QChar::isDigit would also accept the decimal digits of other
        // scripts.
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    }
    return true;
}


} // namespace

// Inserts an inactive workspace at the end of the order and returns it as the table holds it, not
// as it was passed in.
Workspace VirtualEngine::create_workspace(const QString &name, const QString &description, const QString &icon,
                                          const QString &color, const QString &wallpaper_type,
                                          const QString &wallpaper_value, const std::optional<QString> &ws_uuid) const
{
    const QString cleanName = textnum::strip(name);
    const QString cleanDescription = textnum::strip(description);
    // A given uuid is kept, trimmed, so a caller can bring its own identity for the row; an absent
    // or blank one is replaced by a fresh uuid.
    const QString uuid = (ws_uuid && !textnum::is_blank(*ws_uuid)) ? textnum::strip(*ws_uuid) : newUuid();
    const QString storedWallpaper = normalize_wallpaper_value(wallpaper_type, wallpaper_value);

    const qint64 newId = m_db->transaction([&](Connection &conn) {
        // The position is computed within the insert itself. With orders 0, 1 and 2 present the
        // new row gets 3; on an empty table MAX is NULL, COALESCE makes it 0, and the row gets 1.
        conn.execute(QStringLiteral("INSERT INTO workspaces (uuid, name, description, icon, color, wallpaper_type, "
                                    "wallpaper_value, is_active, display_order) VALUES (?, ?, ?, ?, ?, ?, ?, 0, "
                                    "(SELECT COALESCE(MAX(display_order), 0) + 1 FROM workspaces))"),
                     {textParam(uuid), textParam(cleanName), textParam(cleanDescription), textParam(icon),
                      textParam(color), textParam(wallpaper_type), textParam(storedWallpaper)});
        // SQLite keeps this value per connection, so it has to be read here, on the connection
        // that did the insert.
        return conn.last_insert_rowid();
    });

    // Read back on a new connection: the insert is visible only after commit.
    if (auto created = get_workspace(newId))
        return *created;
    // Reached when the row is already gone at the time of the read, for example because another
    // connection deleted it after the commit.
    throw DatabaseError(SQLITE_INTERNAL,
                        QStringLiteral("Workspace %1 was not found after it was created").arg(newId));
}

std::optional<Workspace> VirtualEngine::get_workspace(qint64 workspace_id) const
{
    const auto row = m_db->connection([&](Connection &conn) {
        return conn.query_one(selectWorkspaces(QStringLiteral(" WHERE id = ?")), {workspace_id});
    });
    if (!row)
        return std::nullopt;
    return _row_to_workspace(*row);
}

std::optional<Workspace> VirtualEngine::get_workspace_by_uuid(const QString &ws_uuid) const
{
    // Empty text is answered without a query, so it cannot match a row whose stored uuid is empty.
    if (ws_uuid.isEmpty())
        return std::nullopt;
    const auto row = m_db->connection([&](Connection &conn) {
        return conn.query_one(selectWorkspaces(QStringLiteral(" WHERE uuid = ?")), {ws_uuid});
    });
    if (!row)
        return std::nullopt;
    return _row_to_workspace(*row);
}

// Tries three sources in turn: the row flagged active, the first row by display_order, and a newly
// created workspace. Because of the last one, this read can write to the database.
Workspace VirtualEngine::get_active_workspace() const
{
    const auto row = m_db->connection([&](Connection &conn) {
        auto found = conn.query_one(selectWorkspaces(QStringLiteral(" WHERE is_active = 1 LIMIT 1")));
        if (!found)
            found = conn.query_one(selectWorkspaces(QStringLiteral(" ORDER BY display_order ASC LIMIT 1")));
        return found;
    });
    if (row)
        return _row_to_workspace(*row);
    // An empty table is repaired here, on the first read of the active
    // workspace. The fallback is left inactive; later reads find it by order.
    return create_workspace(QStringLiteral("Admin"), QStringLiteral("Primary admin workspace"),
                            QStringLiteral("admin_shield"));
}

// Names are lowered so that callers can compare without regard to case; they must lower their own
// candidate the same way. exclude_id leaves out one workspace, so that its own name does not count
// as taken.
QSet<QString> VirtualEngine::workspace_names(std::optional<qint64> exclude_id) const
{
    QSet<QString> names;
    for (const Workspace &ws : list_workspaces()) {
        // exclude_id is tested first because two empty optionals compare equal: without the test,
        // a record lacking an id would be skipped when nothing was to be excluded.
        if (exclude_id && ws.id == exclude_id)
            continue;
        names.insert(textnum::lower(ws.name));
    }
    return names;
}

// Clears every flag and then sets one, in a single transaction, so other connections do not see
// the moment in which no workspace is active.
void VirtualEngine::set_active_workspace(qint64 workspace_id) const
{
    m_db->transaction([&](Connection &conn) {
        conn.execute(QStringLiteral("UPDATE workspaces SET is_active = 0"));
        // An id without a row matches nothing here, which leaves no workspace active;
        // get_active_workspace then falls back to the display order.
        conn.execute(QStringLiteral("UPDATE workspaces SET is_active = 1 WHERE id = ?"), {workspace_id});
    });
}

QList<Workspace> VirtualEngine::list_workspaces() const
{
    // Read where SQLite holds each row: the settings window lists every
    // workspace as it opens.
    QList<Workspace> workspaces;
    m_db->connection([&workspaces](Connection &conn) {
        // Room for them all at once: a record moved at every growth of
        // the list cost a share of its own.
        const auto count = conn.query_one(QStringLiteral("SELECT COUNT(*) FROM workspaces"));
        // The count only sizes the list. If it differs from the number of rows read next, the list
        // still holds exactly those rows.
        workspaces.reserve(count ? qsizetype(count->at(0).toLongLong()) : 0);
        conn.query_each(selectWorkspaces(QStringLiteral(" ORDER BY display_order ASC")), {},
                        [&workspaces](const RowReader &row) { workspaces.append(workspacerow::read_workspace(row)); });
    });
    return workspaces;
}

bool VirtualEngine::update_workspace_icon_and_color(qint64 workspace_id, const QString &icon,
                                                   const QString &color) const
{
    return m_db->transaction([&](Connection &conn) {
        // SQLite counts the rows matched, not the values altered, so writing the same icon and
        // color again still returns true.
        return conn.execute(QStringLiteral("UPDATE workspaces SET icon = ?, color = ? WHERE id = ?"),
                            {icon, color, workspace_id})
               > 0;
    });
}

void VirtualEngine::repair_workspace_icons() const
{
    // Written as escapes so the source encoding cannot change them.
    static const QString desktopGlyph = QString::fromUtf8("\U0001F5A5\uFE0F");
    static const QString folderGlyph = QString::fromUtf8("\U0001F4C1");
    m_db->transaction([&](Connection &conn) {
        // Only an icon that equals the folder glyph exactly is replaced. After one run no row
        // matches, so repeating the call changes nothing.
        conn.execute(QStringLiteral("UPDATE workspaces SET icon = ? WHERE icon = ?"), {desktopGlyph, folderGlyph});
    });
}

bool VirtualEngine::update_workspace_wallpaper(qint64 workspace_id, const QString &wallpaper_type,
                                               const QString &wallpaper_value) const
{
    // The same normalization as in create_workspace, so a value is stored in one form whichever
    // way it arrives. It depends on the type, which is why both are written together.
    const QString storedWallpaper = normalize_wallpaper_value(wallpaper_type, wallpaper_value);
    const int changed = m_db->transaction([&](Connection &conn) {
        return conn.execute(QStringLiteral("UPDATE workspaces SET wallpaper_type = ?, wallpaper_value = ?, "
                                           "updated_at = CURRENT_TIMESTAMP WHERE id = ?"),
                            {textParam(wallpaper_type), textParam(storedWallpaper), workspace_id});
    });
    return changed > 0;
}

// Builds a complete order from a possibly partial request, then renumbers every workspace from 0.
// With 1, 2, 3, 4 stored and 3, 9, 3, 1 requested, the unknown 9 and the second 3 are dropped and
// 2 and 4 follow, giving 3, 1, 2, 4 at positions 0 to 3.
bool VirtualEngine::reorder_workspaces(const QVariantList &ordered_workspace_ids) const
{
    QList<qint64> current;
    for (const Workspace &ws : list_workspaces())
        current.append(ws.id.value_or(0));
    // False means that there are no workspaces. A request without one usable id still returns true
    // and renumbers the present order.
    if (current.isEmpty())
        return false;

    QList<qint64> order;
    order.reserve(current.size());
    for (const QVariant &entry : ordered_workspace_ids) {
        const auto id = reorder_entry_as_id(entry);
        if (id && current.contains(*id) && !order.contains(*id))
            order.append(*id);
    }
    // Workspaces the request left out keep their present order relative to each other, behind the
    // requested ones.
    for (const qint64 id : std::as_const(current)) {
        if (!order.contains(id))
            order.append(id);
    }

    QList<QVariantList> positions;
    positions.reserve(order.size());
    // Each pair follows the placeholders of the UPDATE below: position first, then id.
    for (qsizetype i = 0; i < order.size(); ++i)
        positions.append({qint64(i), order[i]});
    m_db->transaction([&](Connection &conn) {
        conn.execute_many(QStringLiteral("UPDATE workspaces SET display_order = ?, updated_at = CURRENT_TIMESTAMP "
                                         "WHERE id = ?"),
                          positions);
    });
    return true;
}

// Wraps the ids as variants so that both overloads share one set of rules for unknown, repeated
// and left-out ids.
bool VirtualEngine::reorder_workspaces(const QList<qint64> &ordered_workspace_ids) const
{
    QVariantList entries;
    entries.reserve(ordered_workspace_ids.size());
    for (const qint64 id : ordered_workspace_ids)
        entries.append(id);
    return reorder_workspaces(entries);
}

// Applies the stored startup choice if it still names a workspace, and otherwise returns whichever
// workspace is active. A successful choice is also made the active one.
Workspace VirtualEngine::resolve_startup_workspace() const
{
    const QString mode = m_db->get_setting(kStartupModeKey, kLastUsed).value_or(QString());
    const QString idText = textnum::strip(m_db->get_setting(kStartupIdKey, QStringLiteral("")).value_or(QString()));

    // When the mode is not "specific", or the id text is not all digits, the block is skipped and
    // both settings stay as stored.
    if (mode == QStringLiteral("specific") && isAsciiDigits(idText)) {
        // Too many digits for an id names no workspace, like any other
        // stale choice.
        if (const auto id = parse_ascii_id(idText); id && get_workspace(*id)) {
            // Called only after get_workspace has found the id, since activating an id without a
            // row would clear the flag of the present workspace.
            set_active_workspace(*id);
            if (auto chosen = get_workspace(*id))
                return *chosen;
        }
        // A choice that names no workspace is forgotten, so the next start does not try it again.
        m_db->set_setting(kStartupModeKey, kLastUsed);
        m_db->set_setting(kStartupIdKey, QStringLiteral(""));
    }
    // "Last used" needs no record of its own: it is the workspace whose active flag is still set
    // from before.
    return get_active_workspace();
}

// Removes a workspace with everything that refers to it, in one transaction, so a failure at any
// step keeps all of it. Paths and folder ids must be collected before the rows holding them are
// deleted.
bool VirtualEngine::delete_workspace(qint64 workspace_id) const
{
    const QString idText = QString::number(workspace_id);
    QStringList gone;
    const bool deleted = m_db->transaction([&](Connection &conn) {
        // Counted inside the transaction, so the test and the deletion work on the same state.
        // COUNT(*) yields a row even for an empty table, so the result can be dereferenced.
        const qint64 count = conn.query_one(QStringLiteral("SELECT COUNT(*) FROM workspaces"))->at(0).toLongLong();
        if (count <= 1) {
            qCWarning(lcEngine, "Refusing to delete the only remaining workspace.");
            return false;
        }
        // What the cascades below take, for target sync to read again.
        for (const Row &row : conn.query_all(
                 QStringLiteral("SELECT target_path FROM workspace_desktop_items WHERE workspace_id = ?"), {workspace_id}))
            gone.append(row.at(0).toString());

        // Shortcuts to the workspace and to any of its folders may sit on
        // any desktop; the schema's cascades do not reach them.
        QList<QVariantList> targets{{QStringLiteral("workspace://") + idText}};
        const QList<Row> folders = conn.query_all(QStringLiteral("SELECT id FROM virtual_folders WHERE workspace_id = ?"),
                                                  {workspace_id});
        for (const Row &folder : folders) {
            targets.append({QStringLiteral("virtual://") + QString::number(folder.at(0).toLongLong())});
            gone += entry_notes::linked_paths(conn, folder.at(0).toLongLong());
        }
        conn.execute_many(QStringLiteral("DELETE FROM workspace_desktop_items WHERE target_path = ?"), targets);

        // These settings are tied to the workspace only by the id at the end of their key, such as
        // ws_sort_by_7, which no cascade can follow.
        conn.execute_many(QStringLiteral("DELETE FROM user_settings WHERE key = ?"),
                          {{QStringLiteral("ws_seeded_") + idText},
                           {QStringLiteral("ws_sort_by_") + idText},
                           {QStringLiteral("ws_auto_sort_") + idText}});

        // Items, folders, their entries and rules go by the cascades.
        conn.execute(QStringLiteral("DELETE FROM workspaces WHERE id = ?"), {workspace_id});

        const auto startup = conn.query_one(
            QStringLiteral("SELECT value FROM user_settings WHERE key = 'startup_workspace_id'"));
        // Stripped before comparing, as resolve_startup_workspace does, so both read the stored id
        // alike.
        if (startup && textnum::strip(startup->at(0).toString()) == idText) {
            // Written on this connection instead of through set_setting, so the reset is committed
            // or rolled back together with the deletion.
            conn.execute(QStringLiteral("INSERT OR REPLACE INTO user_settings (key, value) "
                                        "VALUES ('startup_workspace_mode', 'last_used')"));
            conn.execute(QStringLiteral("INSERT OR REPLACE INTO user_settings (key, value) "
                                        "VALUES ('startup_workspace_id', '')"));
        }

        // Counted after the deletion: zero means that the deleted workspace held the flag, or that
        // none was flagged before.
        const qint64 active =
            conn.query_one(QStringLiteral("SELECT COUNT(*) FROM workspaces WHERE is_active = 1"))->at(0).toLongLong();
        if (active == 0) {
            // The lowest id takes over, whatever its display_order: of 3 and 5, workspace 3
            // becomes active. The count test at the start leaves at least one row to choose.
            conn.execute(QStringLiteral("UPDATE workspaces SET is_active = 1 "
                                        "WHERE id = (SELECT MIN(id) FROM workspaces)"));
        }
        return true;
    });
    // Noted only after the commit, so that whoever reads these targets again finds the rows
    // already gone.
    if (deleted)
        m_db->target_notes().note(gone);
    return deleted;
}

bool VirtualEngine::rename_workspace(qint64 workspace_id, const QString &new_name) const
{
    const QString cleanName = textnum::strip(new_name);
    // A blank name is refused before any write. The caller gets the same false as for an id
    // without a row.
    if (cleanName.isEmpty())
        return false;
    const int changed = m_db->transaction([&](Connection &conn) {
        return conn.execute(QStringLiteral("UPDATE workspaces SET name = ?, updated_at = CURRENT_TIMESTAMP "
                                           "WHERE id = ?"),
                            {cleanName, workspace_id});
    });
    return changed > 0;
}

} // namespace kestrune::core
