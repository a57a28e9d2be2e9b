// What the canvas does after the dock changed the workspaces or restored
// a backup.

#include "ui/desktop/canvas.h"

#include "core/blackbox.h"
#include "core/database.h"
#include "core/engine.h"
#include "core/entry_guard.h"
#include "core/target_sync.h"
#include "core/watcher.h"
#include "platform/mac_window.h"
#include "platform/native/process_launcher.h"
#include "platform/native/x11_window_layer.h"
#include "platform/profile.h"
#include "platform/windows.h"
#include "ui/desktop/canvas_toast.h"
#include "ui/desktop/desktop_icon.h"
#include "ui/desktop/dock.h"
#include "ui/desktop/fence.h"
#include "ui/desktop/file_change_ui.h"
#include "ui/desktop/restart_watchdog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

using namespace kestrune;

// Brings the canvas back in line with stored data after something else changed it. A restored
// backup switches to the workspace the engine now reports as active, which also shows the canvas
// if it was hidden, then applies the stored fence opacity and refreshes the dock. A changed
// workspace list rebuilds the icons first and then updates the context menu.
void KestruneCanvas::_on_backup_restored()
{
    const core::Workspace active = m_engine->get_active_workspace();
    if (active.id)
        switch_workspace(*active.id);
    const QString stored = m_db->get_setting(QStringLiteral("fence_opacity"),
                                             QString::number(ui::desktop::DEFAULT_FENCE_OPACITY))
                               .value_or(QString());
    // A setting that yields no value reaches the clamp as an empty string.
    apply_fence_opacity(ui::desktop::clamp_fence_opacity(stored));
    if (m_dock)
        m_dock->refresh_dock();
}

void KestruneCanvas::_on_workspaces_changed_sync()
{
    load_workspace_icons();
    _sync_explorer_menu();
}

void KestruneCanvas::_sync_explorer_menu()
{
    // A standard exception ends here as a warning, so the icons already rebuilt stay usable.
    try {
        m_win->sync_explorer_context_menu(m_engine->list_workspaces());
    } catch (const std::exception &error) {
        qCWarning(lcCanvas).noquote() << "Failed to sync explorer context menu:" << error.what();
    }
}
