// Taking items out of the database when their targets are gone: all items
// of one path, the missing items of one workspace, and everything at or
// below a deleted path. Each runs in one write block. Indexed entries are
// never deleted here: an entry whose links go is marked "MISSING", so the
// entry (with its tracking data) is still there when the target returns or
// the removal is undone.

#include "core/engine/engine.h"

#include "core/storage/database.h"
#include "base/textnum.h"
#include "core/engine/tracked_path_match.h"
#include "platform/linux/file_identity.h"
#include "platform/path_rules.h"
#include "platform/paths.h"
#include "base/profile.h"
#include "platform/volumes.h"
#include "core/storage/row_values.h"

#include <QSet>

namespace kestrune::core {

using rowvalues::textOrEmpty;

namespace {

namespace paths = platform::paths;

// Leaves the links to the caller, which deletes them in the same transaction. An entry already
// marked gets a fresh last_verified_at.
void markEntryMissing(Connection &conn, qint64 fileId)
{
    conn.execute(QStringLiteral("UPDATE indexed_files SET status = 'MISSING', last_verified_at = CURRENT_TIMESTAMP "
                                "WHERE id = ?"),
                 {fileId});
}

// A target counts as lost only when nothing is at it and the volume that
// would hold it is attached: an unplugged disk or an absent drive does not
// take its items with it.
bool isLostTarget(const QString &itemType, const QString &target)
{
    // A target that is still there ends the test, so the volume is asked about only when nothing
    // was found.
    if (!paths::is_local_target_missing(itemType, target))
        return false;
    return !platform::volumes::is_on_absent_volume(target);
}

// Tells apart the types remove_deleted_path passes over, since it does not treat their target_path
// as a file path. Case is ignored, so "link" counts as "LINK".
bool isShortcutType(const QString &itemType)
{
    const QString type = itemType.toUpper();
    return type == QLatin1String("VIRTUAL_FOLDER") || type == QLatin1String("VIRTUAL_WORKSPACE")
        || type == QLatin1String("LINK");
}

// Display names listed once each regardless of letter case, in the
// spelling first met.
class RemovedNames
{
public:
    // Adding "Notes" and then " notes " leaves the one name "Notes". Blank names are dropped.
    void add(const QString &name)
    {
        const QString trimmed = textnum::strip(name);
        if (trimmed.isEmpty())
            return;
        const QString folded = textnum::lower(trimmed);
        if (m_seen.contains(folded))
            return;
        m_seen.insert(folded);
        m_names.append(trimmed);
    }
    const QStringList &names() const { return m_names; }

private:
    // Holds the lower-case forms for the lookup, while m_names keeps the shown spelling in order
    // of arrival.
    QSet<QString> m_seen;
    QStringList m_names;
};

// Falls back to the path's last part when no name is stored, so /a/b.txt is listed as b.txt.
QString nameOrLastComponent(const QString &name, const QString &path)
{
    return name.isEmpty() ? platform::path_rules::final_component(path, platform::current_profile()) : name;
}

} // namespace

// Removes desktop items with this target in all workspaces, and the entry's links in all folders,
// without checking whether the target still exists. The database work commits first; notes,
// tracking shortcuts and change events follow. A blank path returns an empty result and touches
// nothing.
PathRemoval VirtualEngine::remove_items_by_path(const QString &target_path) const
{
    const QString path = textnum::strip(target_path);
    if (path.isEmpty())
        return {};

    const TrackedPathMatch match;
    // The select and the delete share this condition, so inside one transaction the rows returned
    // are the rows deleted.
    const QString sameTarget = QStringLiteral(" WHERE target_path ") + match.sql_equals();
    PathRemoval removal = m_db->transaction([&](Connection &conn) {
        PathRemoval result;
        // Read in full before the delete, because the result hands the removed items back and
        // their item_uuid is needed after the commit.
        const QList<Row> rows = conn.query_all(
            QStringLiteral("SELECT id, workspace_id, item_type, name, target_path, pos_x, pos_y, icon_path, created_at, "
                           "item_uuid, vol_serial, file_index, dna, source_lnk_path, missing_silenced_path "
                           "FROM workspace_desktop_items")
                + sameTarget + QStringLiteral(" ORDER BY id"),
            {path});
        for (const Row &row : rows)
            result.removed_items.append(_row_to_desktop_item(row));
        result.desktop_count = conn.execute(QStringLiteral("DELETE FROM workspace_desktop_items") + sameTarget, {path});

        // Where several entries differ only in letter case, the one spelled
        // exactly as asked goes first, then the oldest.
        const std::optional<Row> entry = conn.query_one(
            QStringLiteral("SELECT id FROM indexed_files WHERE original_path ") + match.sql_equals()
                + QStringLiteral(" ORDER BY (original_path = ?) DESC, id LIMIT 1"),
            {path, path});
        // One entry at most is handled. It is marked missing even when it had no links, and
        // link_count is then 0.
        if (entry) {
            const qint64 fileId = entry->value(u"id").toLongLong();
            result.link_count =
                conn.execute(QStringLiteral("DELETE FROM virtual_folder_items WHERE file_id = ?"), {fileId});
            markEntryMissing(conn, fileId);
        }
        return result;
    });

    // Runs even when no row matched, as does the resolving of change events at the end.
    m_db->target_notes().note(path);
    // Only after the commit: a rolled-back removal must keep its shortcuts.
    for (const DesktopItem &item : removal.removed_items) {
        // Without an item_uuid there is nothing to name the shortcut by.
        if (item.item_uuid.isEmpty())
            continue;
        try {
            platform::windows::delete_tracking_lnk(item.item_uuid);
        } catch (...) {
            // One shortcut that cannot go must not keep the others.
        }
    }
    resolve_file_change_events_for_path(path);
    return removal;
}

// Checks each target on disk and removes those that are lost. Desktop items are deleted, while
// indexed entries lose their links in this workspace and are marked.
MissingRemoval VirtualEngine::remove_missing_items_in_workspace(qint64 workspace_id) const
{
    // Filled inside the transaction and noted after it, so paths are reported once the removal is
    // stored.
    QStringList gone;
    const MissingRemoval removed = m_db->transaction([workspace_id, &gone](Connection &conn) {
        MissingRemoval removal;

        const QList<Row> items = conn.query_all(
            QStringLiteral("SELECT id, item_type, target_path FROM workspace_desktop_items WHERE workspace_id = ?"),
            {workspace_id});
        for (const Row &row : items) {
            if (!isLostTarget(textOrEmpty(row.value(u"item_type")), textOrEmpty(row.value(u"target_path"))))
                continue;
            removal.desktop_count += conn.execute(QStringLiteral("DELETE FROM workspace_desktop_items WHERE id = ?"),
                                                  {row.value(u"id")});
            gone.append(textOrEmpty(row.value(u"target_path")));
        }

        // Gives one row per link, so an entry in two folders appears twice. Links in other
        // workspaces are not touched; get_files_in_virtual_folder stops showing them once the
        // entry is no longer ACTIVE.
        const QList<Row> links = conn.query_all(
            QStringLiteral("SELECT vfi.virtual_folder_id AS folder_id, vfi.file_id AS file_id, f.original_path "
                           "FROM virtual_folder_items vfi "
                           "JOIN virtual_folders vf ON vf.id = vfi.virtual_folder_id "
                           "JOIN indexed_files f ON f.id = vfi.file_id "
                           "WHERE vf.workspace_id = ? AND f.status = 'ACTIVE'"),
            {workspace_id});
        for (const Row &row : links) {
            // The query yields no item type, so indexed entries are tested as plain files.
            if (!isLostTarget(QStringLiteral("FILE"), textOrEmpty(row.value(u"original_path"))))
                continue;
            const qint64 fileId = row.value(u"file_id").toLongLong();
            removal.link_count += conn.execute(
                QStringLiteral("DELETE FROM virtual_folder_items WHERE virtual_folder_id = ? AND file_id = ?"),
                {row.value(u"folder_id"), fileId});
            // The rows were all read before the loop, so marking an entry at its first link does
            // not hide its second one from this pass.
            markEntryMissing(conn, fileId);
            gone.append(textOrEmpty(row.value(u"original_path")));
        }
        return removal;
    });
    m_db->target_notes().note(gone);
    return removed;
}

// Goes by the given path alone, without looking at the disk, and covers all workspaces. Paths are
// compared here in code rather than in SQL, which is why both tables are read whole.
DeletedPathRemoval VirtualEngine::remove_deleted_path(const QString &deleted_path) const
{
    const QString path = textnum::strip(deleted_path);
    if (path.isEmpty())
        return {};

    const TrackedPathMatch match;
    const QString exactKey = match.subtree_key(path);
    const QString prefixKey = match.folder_prefix_key(path);
    // For a deleted /a/docs, the equal key catches the folder itself and the prefix catches
    // /a/docs/x.txt below it. An empty stored path matches nothing.
    const auto _matches = [&](const QString &p) {
        const QString stored = textnum::strip(p);
        if (stored.isEmpty())
            return false;
        const QString key = match.subtree_key(stored);
        return key == exactKey || key.startsWith(prefixKey);
    };

    QStringList gone;
    const DeletedPathRemoval removed = m_db->transaction([&](Connection &conn) {
        DeletedPathRemoval removal;
        RemovedNames names;

        const QList<Row> items = conn.query_all(
            QStringLiteral("SELECT id, item_type, name, target_path FROM workspace_desktop_items ORDER BY id"));
        for (const Row &row : items) {
            const QString target = textOrEmpty(row.value(u"target_path"));
            // Shortcut types stay even if their target text happens to match.
            if (isShortcutType(textOrEmpty(row.value(u"item_type"))) || !_matches(target))
                continue;
            removal.desktop_count += conn.execute(QStringLiteral("DELETE FROM workspace_desktop_items WHERE id = ?"),
                                                  {row.value(u"id")});
            gone.append(target);
            names.add(nameOrLastComponent(textOrEmpty(row.value(u"name")), target));
        }

        const QList<Row> entries =
            conn.query_all(QStringLiteral("SELECT id, filename, original_path FROM indexed_files ORDER BY id"));
        // Entries of any status are tested, so one already missing is marked again and loses links
        // it still has.
        for (const Row &row : entries) {
            const QString original = textOrEmpty(row.value(u"original_path"));
            if (!_matches(original))
                continue;
            const qint64 fileId = row.value(u"id").toLongLong();
            const int unlinked =
                conn.execute(QStringLiteral("DELETE FROM virtual_folder_items WHERE file_id = ?"), {fileId});
            removal.link_count += unlinked;
            markEntryMissing(conn, fileId);
            gone.append(original);
            // An entry that was in no folder is marked and its path noted, but its name is not
            // listed.
            if (unlinked > 0)
                names.add(nameOrLastComponent(textOrEmpty(row.value(u"filename")), original));
        }

        // Desktop names come first. A file that was both on a desktop and in a folder under the
        // same name is listed once.
        removal.names = names.names();
        return removal;
    });
    m_db->target_notes().note(gone);
    return removed;
}

} // namespace kestrune::core
