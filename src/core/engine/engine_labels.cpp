// Label suggestions and silencing of VirtualEngine: two writes that act on
// every row targeting one path, desktop items and indexed entries alike,
// in every workspace.

#include "core/engine/engine.h"

#include "core/storage/database.h"
#include "core/engine/engine_path_match.h"
#include "core/storage/sqlite.h"
#include "base/textnum.h"

namespace kestrune::core {

qint64 VirtualEngine::apply_suggested_label(const QString &target_path, const QString &new_label) const
{
    const QString path = textnum::strip(target_path);
    const QString label = textnum::strip(new_label);
    if (path.isEmpty() || label.isEmpty())
        return 0;
    const QString equals = stored_path_equals();
    return m_db->transaction([&](Connection &conn) -> qint64 {
        const qint64 items = conn.execute(
            QStringLiteral("UPDATE workspace_desktop_items SET name = ? WHERE target_path ") + equals, {label, path});
        const qint64 entries = conn.execute(
            QStringLiteral("UPDATE indexed_files SET filename = ? WHERE original_path ") + equals, {label, path});
        return items + entries;
    });
}

qint64 VirtualEngine::silence_missing_item(const QString &target_path) const
{
    const QString path = textnum::strip(target_path);
    if (path.isEmpty())
        return 0;
    const QString equals = stored_path_equals();
    // The marker keeps the path as the caller spelled it; the readers
    // compare it with the current target themselves.
    const qint64 marked = m_db->transaction([&](Connection &conn) -> qint64 {
        const qint64 items = conn.execute(
            QStringLiteral("UPDATE workspace_desktop_items SET missing_silenced_path = ? WHERE target_path ") + equals,
            {path, path});
        const qint64 entries = conn.execute(
            QStringLiteral("UPDATE indexed_files SET missing_silenced_path = ? WHERE original_path ") + equals,
            {path, path});
        return items + entries;
    });
    // Only once the markers are committed: the user has answered for this
    // path, so nothing about it stays open in the history, also when no
    // item targets it any more.
    resolve_file_change_events_for_path(path);
    return marked;
}

} // namespace kestrune::core
