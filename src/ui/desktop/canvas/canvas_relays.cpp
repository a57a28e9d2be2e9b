// What the canvas does after the dock changed the workspaces or restored
// a backup: bring the canvas, the dock's bar and the file manager's
// send-to-workspace entries back in line with the stored data.

#include "ui/desktop/canvas/canvas.h"

#include "core/database.h"
#include "core/engine.h"
#include "base/plain_text.h"
#include "platform/windows.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/fence/fence.h"

#include <exception>

using namespace kestrune;

void KestruneCanvas::_on_backup_restored()
{
    // A restored backup rewrote everything the canvas and the dock were
    // built from. No step is guarded: an error ends the relay there and
    // reaches the signal's guard.
    const core::Workspace active = m_engine->get_active_workspace();
    if (active.id)
        switch_workspace(*active.id);
    const std::optional<QString> stored =
        m_db->get_setting(QStringLiteral("fence_opacity"), QString::number(ui::desktop::DEFAULT_FENCE_OPACITY));
    m_fences.apply_opacity(ui::desktop::clamp_fence_opacity(stored ? QVariant(*stored) : QVariant()));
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
    // The file manager's entries are a convenience: whatever goes wrong is
    // one warning, and the canvas carries on with what it shows.
    QString failure;
    try {
        const QList<core::Workspace> workspaces = m_engine->list_workspaces();
        if (m_explorer_menu_sync)
            m_explorer_menu_sync(workspaces);
        else
            m_win->sync_explorer_context_menu(workspaces);
        return;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    qCWarning(lcCanvas).noquote() << "Failed to sync explorer context menu:" << core::escape_line_breaks(failure);
}
