// Selecting, creating, editing and deleting workspaces from the dock. Every
// change is written through the engine, the bar is rebuilt from what the
// database then holds, and only then are the dock's signals emitted. A
// cancelled dialog or a refused write emits nothing.

#include "ui/desktop/dock/dock.h"

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "ui/desktop/dock/shared/dock_log.h"
#include "ui/modal_runner.h"
#include "ui/dialogs/workspace/new_workspace_dialog.h"
#include "ui/dialogs/workspace/rename_workspace_dialog.h"
#include "ui/prompts.h"

#include <QPointer>

#include <sqlite3.h>

namespace kestrune::ui {

namespace {

// The workspaces table refusing a name another workspace has; any other
// storage error is not ours to absorb.
bool is_name_clash(const core::DatabaseError &error)
{
    return (error.code() & 0xFF) == SQLITE_CONSTRAINT
           && error.message().contains(QLatin1String("UNIQUE constraint failed: workspaces.name"));
}

// The name is the user's or an imported file's: shown as typed.
void warn_name_in_use(QWidget *parent, const QString &name)
{
    prompts().warning(parent, QStringLiteral("Name in use"),
                      plain_prompt_text(QStringLiteral("A workspace named '") + name + QStringLiteral("' already exists.")));
}

// Runs a workspace dialog and takes its answer. The dialog is parented to
// the dock's window and goes with it should the dock go during the loop.
template <typename Dialog>
std::optional<dialogs::NewWorkspaceResult> ask(Dialog *made, const QSet<QString> &taken)
{
    const QPointer<Dialog> dialog(made);
    dialog->taken_names = taken;
    const int code = dialogs::run_modal(*dialog);
    std::optional<dialogs::NewWorkspaceResult> result;
    if (dialog && code == QDialog::Accepted)
        result = dialog->get_result();
    delete dialog.data();
    return result;
}

} // namespace

void KestruneDock::_on_select_workspace(const core::Workspace &ws)
{
    if (!ws.id)
        return;
    m_engine->set_active_workspace(*ws.id);
    m_active_workspace = m_engine->get_active_workspace();
    set_virtual_desktop_visibility(true);
    Q_EMIT workspace_switched(*ws.id);
}

void KestruneDock::select_workspace_by_id(qint64 workspace_id)
{
    if (const std::optional<core::Workspace> ws = m_engine->get_workspace(workspace_id))
        _on_select_workspace(*ws);
}

void KestruneDock::_on_add_workspace()
{
    const QPointer<KestruneDock> self(this);
    const std::optional<dialogs::NewWorkspaceResult> result =
        ask(new dialogs::NewWorkspaceDialog(window()), m_engine->workspace_names());
    if (!self || !result)
        return;
    core::Workspace created;
    try {
        created = m_engine->create_workspace(result->name, QString(), result->icon, result->color,
                                             result->wallpaper_type, result->wallpaper_value);
    } catch (const core::DatabaseError &error) {
        if (!is_name_clash(error))
            throw;
        warn_name_in_use(this, result->name);
        return;
    }
    refresh_dock();
    _on_select_workspace(created);
    Q_EMIT workspaces_changed();
}

void KestruneDock::_on_rename_workspace(qint64 ws_id)
{
    const std::optional<core::Workspace> ws = m_engine->get_workspace(ws_id);
    if (!ws)
        return;
    const QPointer<KestruneDock> self(this);
    const std::optional<dialogs::NewWorkspaceResult> result =
        ask(new dialogs::RenameWorkspaceDialog(ws->name, ws->icon, ws->color, window(), ws->wallpaper_type,
                                               ws->wallpaper_value),
            m_engine->workspace_names(ws_id));
    if (!self || !result)
        return;
    try {
        m_engine->rename_workspace(ws_id, result->name);
    } catch (const core::DatabaseError &error) {
        if (!is_name_clash(error))
            throw;
        warn_name_in_use(this, result->name);
        return;
    }
    // The name is stored; should a later write fail, the bar still shows
    // what the database holds rather than the old name.
    try {
        m_engine->update_workspace_icon_and_color(ws_id, result->icon, result->color);
        m_engine->update_workspace_wallpaper(ws_id, result->wallpaper_type, result->wallpaper_value);
    } catch (const std::exception &error) {
        qCWarning(lcDock) << "Editing workspace" << ws_id << "stopped after its name was stored:" << error.what();
        refresh_dock();
        return;
    }
    refresh_dock();
    Q_EMIT workspaces_changed();
    if (m_active_workspace.id == ws_id)
        Q_EMIT workspace_switched(ws_id);
}

void KestruneDock::_on_delete_workspace(qint64 ws_id)
{
    const std::optional<core::Workspace> ws = m_engine->get_workspace(ws_id);
    if (!ws)
        return;
    const QPointer<KestruneDock> self(this);
    const QString question = QStringLiteral("Are you sure you want to delete workspace '") + ws->name
                             + QStringLiteral("'?\n\nSAFETY GUARANTEE: Original applications and files on your "
                                              "computer will NEVER be deleted.");
    const QMessageBox::StandardButton answer =
        prompts().question(this, QStringLiteral("Delete Workspace"), plain_prompt_text(question),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (!self || answer != QMessageBox::Yes)
        return;
    if (!m_engine->delete_workspace(ws_id)) {
        prompts().warning(this, QStringLiteral("Notice"), QStringLiteral("You cannot delete the only remaining workspace."));
        return;
    }
    m_active_workspace = m_engine->get_active_workspace();
    refresh_dock();
    // Always, so the canvas re-applies the active workspace.
    Q_EMIT workspace_switched(m_active_workspace.id.value_or(0));
    Q_EMIT workspaces_changed();
}

void KestruneDock::_on_toggle_native()
{
    Q_EMIT toggle_virtual_desktop();
}

} // namespace kestrune::ui
