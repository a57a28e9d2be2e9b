#pragma once

// The icons' stored facts kept by the engine and the database, with the
// target watcher told of the changes the icons make themselves. The watcher
// is asked for each time: the canvas starts it after the first load.

#include "ui/desktop/icon/icon_records.h"

#include <functional>
#include <memory>

namespace kestrune::core {
class DatabaseManager;
class TargetSyncService;
class VirtualEngine;
} // namespace kestrune::core

namespace kestrune::ui::desktop {

class EngineIconRecords final : public IconRecords
{
public:
    using SyncSource = std::function<kestrune::core::TargetSyncService *()>;

    // `engine` may be null (nothing is kept); it must outlive this.
    EngineIconRecords(kestrune::core::VirtualEngine *engine, std::shared_ptr<kestrune::core::DatabaseManager> db,
                      SyncSource sync);

    bool keeps_items() const override;
    bool keeps_items_in(const kestrune::core::DatabaseManager *db) const override;
    bool store_position(qint64 item_id, int x, int y) override;
    void rename_item(qint64 item_id, const QString &name, const std::optional<QString> &target) override;
    bool rename_virtual_folder(qint64 folder_id, const QString &name) override;
    void retarget(const QString &old_path, const QString &new_path) override;
    qint64 count_placements(const QString &target) const override;
    bool native_menu_enabled() const override;
    bool confirm_launch(QWidget *asker, const QString &target) override;
    void refresh_fingerprint(const QString &target) override;
    void resolve_changes(const QString &target) override;
    std::optional<QString> find_moved_target(const QString &target,
                                             const kestrune::core::QuickResolveQuery &query) override;
    void follow_moved_target(const QString &target, const QString &found) override;
    void mark_self_change(const QString &path) override;

private:
    kestrune::core::VirtualEngine *m_engine;
    std::shared_ptr<kestrune::core::DatabaseManager> m_db;
    SyncSource m_sync;
};

} // namespace kestrune::ui::desktop
