/*
 * Passes the icons' edits and queries on to the engine, the database and the sync service, which
 * is fetched anew for each call. A missing engine or service turns the calls on it into no-ops or
 * neutral results. For a target that moved, find_moved_target asks the service for a new path, and
 * follow_moved_target writes a found path into the records.
 */
#include "ui/desktop/canvas/items/engine_icon_records.h"

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "core/sync/target_sync.h"
#include "ui/import_trust.h"

#include <sqlite3.h>

namespace kestrune::ui::desktop {

EngineIconRecords::EngineIconRecords(core::VirtualEngine *engine, std::shared_ptr<core::DatabaseManager> db,
                                     SyncSource sync)
    : m_engine(engine)
    , m_db(std::move(db))
    , m_sync(std::move(sync))
{
}

bool EngineIconRecords::keeps_items() const
{
    return m_engine != nullptr;
}

bool EngineIconRecords::keeps_items_in(const core::DatabaseManager *db) const
{
    // Compares identity, not content; a null db matches nothing, even when no database is held
    // here.
    return db && db == m_db.get();
}

bool EngineIconRecords::store_position(qint64 item_id, int x, int y)
{
    if (!m_engine)
        return false;
    // The engine's own result is dropped: true means an engine was there to ask, not that a row
    // changed.
    m_engine->update_desktop_item_pos(item_id, x, y);
    return true;
}

void EngineIconRecords::rename_item(qint64 item_id, const QString &name, const std::optional<QString> &target)
{
    if (m_engine)
        m_engine->update_desktop_item(item_id, name, target);
}

bool EngineIconRecords::rename_virtual_folder(qint64 folder_id, const QString &name)
{
    if (!m_engine)
        return false;
    // SQLite's extended codes carry the primary code in their low byte: SQLITE_CONSTRAINT_UNIQUE
    // is 2067, and 2067 & 0xFF gives 19, SQLITE_CONSTRAINT, so that refusal returns false.
    try {
        m_engine->rename_virtual_folder(folder_id, name);
    } catch (const core::DatabaseError &error) {
        // Only the store's refusal is ours to absorb.
        if ((error.code() & 0xFF) != SQLITE_CONSTRAINT)
            throw;
        return false;
    }
    return true;
}

void EngineIconRecords::retarget(const QString &old_path, const QString &new_path)
{
    if (m_engine)
        m_engine->retarget_path(old_path, new_path);
}

qint64 EngineIconRecords::count_placements(const QString &target) const
{
    return m_engine ? m_engine->count_desktop_items_for_target(target) : 0;
}

bool EngineIconRecords::native_menu_enabled() const
{
    return m_db
           && m_db->get_setting(QStringLiteral("enable_windows_native_menu"), QStringLiteral("false"))
                  == QStringLiteral("true");
}

bool EngineIconRecords::confirm_launch(QWidget *asker, const QString &target)
{
    return confirm_imported_target_launch(asker, m_db, target);
}

void EngineIconRecords::refresh_fingerprint(const QString &target)
{
    if (m_engine)
        m_engine->refresh_item_dna(target);
}

void EngineIconRecords::resolve_changes(const QString &target)
{
    if (m_engine)
        m_engine->resolve_file_change_events_for_path(target);
}

std::optional<QString> EngineIconRecords::find_moved_target(const QString &target,
                                                            const core::QuickResolveQuery &query)
{
    // Calling an empty std::function throws, so the source is tested first; the service it returns
    // may still be null.
    core::TargetSyncService *sync = m_sync ? m_sync() : nullptr;
    return sync ? sync->try_quick_resolve_item(target, query) : std::nullopt;
}

void EngineIconRecords::follow_moved_target(const QString &target, const QString &found)
{
    // Marked before the records change, and even when there is no engine to change them.
    mark_self_change(found);
    if (!m_engine)
        return;
    m_engine->retarget_path_detailed(target, found);
    if (m_db)
        move_untrusted_marks(*m_db, target, found);
    // Resolved under the old path, although the records were just pointed at the new one.
    m_engine->resolve_file_change_events_for_path(target);
}

void EngineIconRecords::mark_self_change(const QString &path)
{
    if (core::TargetSyncService *sync = m_sync ? m_sync() : nullptr)
        sync->mark_self_change(path);
}

} // namespace kestrune::ui::desktop
