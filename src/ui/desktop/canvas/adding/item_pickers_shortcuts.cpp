// The wallpaper chosen from the canvas, and shortcuts to websites, new
// virtual folders and workspaces placed where the canvas menu was opened.

#include "ui/desktop/canvas/adding/item_pickers.h"

#include "ui/desktop/canvas/wallpaper/canvas_wallpaper.h"
#include "ui/desktop/canvas/items/icon_grid.h"
#include "ui/desktop/drops/drop_plan.h"

#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "core/storage/sqlite.h"
#include "core/web/url_split.h"
#include "core/web/web_favicon_worker.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/dialogs/add/add_web_folder_dialog.h"
#include "ui/modal_runner.h"
#include "ui/dialogs/add/new_folder_dialog.h"
#include "ui/dialogs/workspace/new_workspace_dialog.h"
#include "ui/dialogs/wallpaper/wallpaper_selection_dialog.h"
#include "ui/prompts.h"

#include <QLoggingCategory>
#include <QPointer>

#include <sqlite3.h>

Q_DECLARE_LOGGING_CATEGORY(lcCanvas)

using namespace kestrune;

namespace {

const QString kDefaultWallpaperType = QStringLiteral("COLOR");
const QString kDefaultWallpaperValue = QStringLiteral("#0D0F18");

// A dialog made for one question and parented to the canvas. Held through
// a QPointer: should the canvas go away during the modal loop, it takes the
// dialog with it and nothing is deleted twice.
template <typename Dialog>
class OneShotDialog
{
public:
    template <typename... Args>
    explicit OneShotDialog(Args &&...args) : m_dialog(new Dialog(std::forward<Args>(args)...))
    {
    }
    ~OneShotDialog() { delete m_dialog.data(); }
    OneShotDialog(const OneShotDialog &) = delete;
    OneShotDialog &operator=(const OneShotDialog &) = delete;

    Dialog *get() const { return m_dialog.data(); }
    // Runs it modally; true when it closed as accepted and is still there.
    bool accepted()
    {
        const int code = ui::dialogs::run_modal(*m_dialog);
        return m_dialog && code == QDialog::Accepted;
    }

private:
    QPointer<Dialog> m_dialog;
};

// The workspaces table refusing a name that another workspace has (SQLite
// names the column in its message); any other storage error is not ours to
// absorb.
bool is_name_clash(const core::DatabaseError &error)
{
    return (error.code() & 0xFF) == SQLITE_CONSTRAINT
           && error.message().contains(QLatin1String("UNIQUE constraint failed: workspaces.name"));
}

// A typed website as a link stores it: normalised, an http(s) address with
// a host and without control characters or blanks; nothing otherwise.
std::optional<QString> stored_web_address(const QString &typed)
{
    const std::optional<QString> address = ui::desktop::accepted_drop_address(typed);
    if (!address)
        return std::nullopt;
    const std::optional<core::UrlParts> parts = core::split_url(*address);
    if (!parts || parts->netloc.isEmpty())
        return std::nullopt;
    return address;
}

} // namespace

namespace kestrune::ui::desktop {

void ItemPickers::_open_wallpaper_dialog()
{
    core::guarded(lcCanvas(), "wallpaper dialog", [&] {
        const QString type = m_active_workspace.wallpaper_type.isEmpty() ? kDefaultWallpaperType
                                                                           : m_active_workspace.wallpaper_type;
        const QString value = m_active_workspace.wallpaper_value.isEmpty() ? kDefaultWallpaperValue
                                                                             : m_active_workspace.wallpaper_value;
        OneShotDialog<ui::dialogs::WallpaperSelectionDialog> dialog(type, value, m_active_workspace.name, &m_canvas);
        QObject::connect(dialog.get(), &ui::dialogs::WallpaperSelectionDialog::wallpaper_applied, &m_canvas,
                         [this](const QString &wtype, const QString &wval, bool apply_to_all) {
                             _apply_wallpaper(wtype, wval, apply_to_all);
                         });
        // The choice arrives through the signal; how the dialog ended says
        // nothing more.
        dialog.accepted();
    });
}

void ItemPickers::_apply_wallpaper(const QString &wtype, const QString &wval, bool apply_to_all)
{
    core::guarded(lcCanvas(), "apply wallpaper", [&] {
        // A new choice may name a picture whose fetch failed or was resolved
        // before: both are asked again, the failed one at once. Decoded
        // pictures stay, keyed by file.
        m_wallpaper.forget_resolutions();
        if (apply_to_all) {
            for (const core::Workspace &workspace : m_host.engine()->list_workspaces()) {
                if (workspace.id)
                    m_host.engine()->update_workspace_wallpaper(*workspace.id, wtype, wval);
            }
        } else if (m_active_workspace.id) {
            m_host.engine()->update_workspace_wallpaper(*m_active_workspace.id, wtype, wval);
        }
        // The shown workspace is read again by its id: the one the database
        // marks active may be another (a switch without the dock leaves the
        // mark alone), and taking that would send later adds elsewhere while
        // these icons stay on screen.
        if (m_active_workspace.id) {
            if (std::optional<core::Workspace> workspace = m_host.engine()->get_workspace(*m_active_workspace.id))
                m_active_workspace = std::move(*workspace);
        }
        m_calls.wallpaper_changed();
        // The dock's glass and capsule show the wallpaper: both repaint. The
        // bar stays as it is, and so does the backdrop taken before.
        if (m_host.dock()) {
            m_host.dock()->update();
            if (QWidget *capsule = m_host.dock()->capsule())
                capsule->update();
        }
    });
}

void ItemPickers::_open_add_web_folder_dialog(const QPoint &pos)
{
    core::guarded(lcCanvas(), "add website shortcut", [&] {
        OneShotDialog<ui::dialogs::AddWebFolderDialog> dialog(&m_canvas);
        if (!dialog.accepted())
            return;
        const auto [name, typed] = dialog.get()->get_data();
        if (name.isEmpty() || typed.isEmpty() || !m_active_workspace.id)
            return;
        // The dialog passes any scheme through: a link keeps only a web
        // address in its stored form, as a fence or folder stores it.
        const std::optional<QString> address = stored_web_address(typed);
        if (!address) {
            // The address is whatever was typed: shown as plain text.
            ui::prompts().warning(&m_canvas, QStringLiteral("Invalid Web Link"),
                                  ui::plain_prompt_text(QStringLiteral("Could not add unsafe or invalid URL:\n") + typed));
            return;
        }
        // The same address again is a second shortcut, never a duplicate.
        const auto [x, y] = m_grid.find_nearest_non_overlapping_pos(pos.x(), pos.y(), m_grid.get_occupied_positions());
        m_host.engine()->add_desktop_item(*m_active_workspace.id, QStringLiteral("LINK"), name, *address, x, y);
        load_workspace_icons();
        // After the reload, so the new icon is there to take the favicon.
        core::async_fetch_favicon(*address);
    });
}

void ItemPickers::_add_virtual_folder(const QPoint &pos)
{
    core::guarded(lcCanvas(), "new virtual folder", [&] {
        OneShotDialog<ui::dialogs::NewFolderDialog> dialog(&m_canvas);
        if (!dialog.accepted())
            return;
        const QString name = dialog.get()->get_name();
        if (name.isEmpty() || !m_active_workspace.id)
            return;
        const qint64 workspace_id = *m_active_workspace.id;
        const core::VirtualFolder folder = m_host.engine()->create_virtual_folder(workspace_id, name);
        const auto [x, y] = m_grid.find_nearest_non_overlapping_pos(pos.x(), pos.y(), m_grid.get_occupied_positions());
        m_host.engine()->add_desktop_item(workspace_id, QStringLiteral("VIRTUAL_FOLDER"), name,
                                   QStringLiteral("virtual://%1").arg(folder.id.value()), x, y);
        load_workspace_icons();
    });
}

void ItemPickers::_add_virtual_workspace_shortcut(const QPoint &pos)
{
    core::guarded(lcCanvas(), "new workspace shortcut", [&] {
        OneShotDialog<ui::dialogs::NewWorkspaceDialog> dialog(&m_canvas);
        dialog.get()->taken_names = m_host.engine()->workspace_names();
        if (!dialog.accepted())
            return;
        const std::optional<ui::dialogs::NewWorkspaceResult> result = dialog.get()->get_result();
        if (!result || !m_active_workspace.id)
            return;
        core::Workspace workspace;
        try {
            workspace = m_host.engine()->create_workspace(result->name, QString(), result->icon, result->color,
                                                   result->wallpaper_type, result->wallpaper_value);
        } catch (const core::DatabaseError &error) {
            if (!is_name_clash(error))
                throw;
            // The name is the user's own text: shown as typed, never as markup.
            ui::prompts().warning(&m_canvas, QStringLiteral("Name in use"),
                                  ui::plain_prompt_text(QStringLiteral("A workspace named '%1' already exists.")
                                                            .arg(result->name)));
            return;
        }
        // The shortcut goes to the shown workspace; the new one stays inactive.
        const auto [x, y] = m_grid.find_nearest_non_overlapping_pos(pos.x(), pos.y(), m_grid.get_occupied_positions());
        m_host.engine()->add_desktop_item(*m_active_workspace.id, QStringLiteral("VIRTUAL_WORKSPACE"), result->name,
                                   QStringLiteral("workspace://%1").arg(workspace.id.value()), x, y);
        if (m_host.dock())
            m_host.dock()->refresh_dock();
        load_workspace_icons();
    });
}

} // namespace kestrune::ui::desktop
