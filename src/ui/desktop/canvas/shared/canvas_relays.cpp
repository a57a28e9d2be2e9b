// What the canvas does after the dock changed the workspaces or restored
// a backup: bring the canvas, the dock's bar and the file manager's
// send-to-workspace entries back in line with the stored data.

#include "ui/desktop/canvas/shared/canvas_relays.h"

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "base/plain_text.h"
#include "ui/desktop/fence/fence.h"

#include <QLoggingCategory>

#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcCanvas)

namespace kestrune::ui::desktop {

CanvasRelays::CanvasRelays(const std::shared_ptr<core::DatabaseManager> &db,
                           const std::unique_ptr<core::VirtualEngine> &engine, Hooks hooks)
    : m_db(db)
    , m_engine(engine)
    , m_hooks(std::move(hooks))
{
}

void CanvasRelays::on_backup_restored()
{
    // A restored backup rewrote everything the canvas and the dock were
    // built from. No step is guarded: an error ends the relay there and
    // reaches the signal's guard.
    const core::Workspace active = m_engine->get_active_workspace();
    if (active.id)
        m_hooks.switch_workspace(*active.id);
    const std::optional<QString> stored =
        m_db->get_setting(QStringLiteral("fence_opacity"), QString::number(DEFAULT_FENCE_OPACITY));
    m_hooks.apply_fence_opacity(clamp_fence_opacity(stored ? QVariant(*stored) : QVariant()));
    m_hooks.refresh_dock();
}

void CanvasRelays::on_workspaces_changed_sync()
{
    m_hooks.reload();
    sync_explorer_menu();
}

void CanvasRelays::sync_explorer_menu()
{
    // The file manager's entries are a convenience: whatever goes wrong is
    // one warning, and the canvas carries on with what it shows.
    QString failure;
    try {
        const QList<core::Workspace> workspaces = m_engine->list_workspaces();
        if (m_explorer_menu_sync)
            m_explorer_menu_sync(workspaces);
        else
            m_hooks.platform_explorer_menu_sync(workspaces);
        return;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    qCWarning(lcCanvas).noquote() << "Failed to sync explorer context menu:" << core::escape_line_breaks(failure);
}

} // namespace kestrune::ui::desktop
