#pragma once

// What the canvas does after the dock changed the workspaces or restored
// a backup: bring the canvas, the dock's bar and the file manager's
// send-to-workspace entries back in line with the stored data.

#include "base/models.h"

#include <QList>

#include <functional>
#include <memory>

namespace kestrune::core {
class DatabaseManager;
class VirtualEngine;
} // namespace kestrune::core

namespace kestrune::ui::desktop {

class CanvasRelays
{
public:
    using ExplorerMenuSync = std::function<bool(const QList<core::Workspace> &)>;

    // Where the relays land: the canvas, the dock and the platform.
    struct Hooks
    {
        std::function<void(qint64 workspace_id)> switch_workspace;
        std::function<void()> reload;
        std::function<void(int percent)> apply_fence_opacity;
        // Rebuilds the dock's bar; nothing without a dock.
        std::function<void()> refresh_dock;
        // The platform's send-to-workspace entries of the file manager.
        ExplorerMenuSync platform_explorer_menu_sync;
    };

    // The two are the canvas's members, read when a relay runs.
    CanvasRelays(const std::shared_ptr<core::DatabaseManager> &db, const std::unique_ptr<core::VirtualEngine> &engine,
                 Hooks hooks);

    void on_backup_restored();
    void on_workspaces_changed_sync();
    void sync_explorer_menu();
    // Takes the platform's explorer-menu sync in place of the platform
    // object (tests); nothing goes back to the platform.
    void set_explorer_menu_sync(ExplorerMenuSync sync) { m_explorer_menu_sync = std::move(sync); }

private:
    const std::shared_ptr<core::DatabaseManager> &m_db;
    const std::unique_ptr<core::VirtualEngine> &m_engine;
    Hooks m_hooks;
    ExplorerMenuSync m_explorer_menu_sync;
};

} // namespace kestrune::ui::desktop
