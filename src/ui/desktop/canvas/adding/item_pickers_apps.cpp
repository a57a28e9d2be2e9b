// Installed applications and application files become application items of
// the active workspace: the picker's programs at the next free grid slots,
// files picked in a file dialog with the first one near the clicked point.

#include "ui/desktop/canvas/adding/item_pickers.h"

#include "ui/desktop/canvas/items/icon_grid.h"

#include "core/workspace/canonical_path.h"
#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "base/netpath.h"
#include "platform/linux/desktop_entries.h"
#include "base/profile.h"
#include "platform/windows.h"
#include "ui/desktop/pickers.h"
#include "ui/dialogs/add/installed_apps_dialog.h"
#include "ui/prompts.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLoggingCategory>

#include <QPointer>

Q_DECLARE_LOGGING_CATEGORY(lcCanvas)

using namespace kestrune;

namespace {

// The last component without its last extension, as a path's stem is
// read: "Tool.Pro.app" gives "Tool.Pro"; ".profile" and "name." are kept.
QString path_stem(const QString &path)
{
    const QString file_name = QFileInfo(path).fileName();
    const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && dot < file_name.size() - 1)
        return file_name.left(dot);
    return file_name;
}

bool on_linux_desktop()
{
    return platform::current_profile() == platform::PlatformProfile::linux;
}

bool holds_desktop_entry(const QString &dir)
{
    return QDirIterator(dir, {QStringLiteral("*.desktop")}, QDir::Files).hasNext();
}

// Where the application file dialog starts: the application folder of a
// Mac. Under linux the installed programs are the desktop entries of the
// XDG application folders: the dialog starts in the first system folder
// that holds one (as the Mac's is the system's), else in the user's, else
// in the first folder that exists at all.
QString application_start_folder()
{
    if (!on_linux_desktop())
        return QStringLiteral("/Applications");
    const QStringList dirs = platform::desktop::application_dirs();
    for (qsizetype i = 1; i < dirs.size(); ++i) {
        if (holds_desktop_entry(dirs[i]))
            return dirs[i];
    }
    if (!dirs.isEmpty() && holds_desktop_entry(dirs.first()))
        return dirs.first();
    for (const QString &dir : dirs) {
        if (QFileInfo(dir).isDir())
            return dir;
    }
    return QDir::homePath();
}

QString application_filter()
{
    return on_linux_desktop() ? QStringLiteral("Applications (*.desktop);;All Files (*)")
                              : QStringLiteral("Applications (*.app *.command);;All Files (*)");
}

// The type and label of a picked file: a launcher is the program its entry
// names, anything else a program named by its stem.
std::pair<QString, QString> picked_app_kind(const QString &path)
{
    if (std::optional<platform::desktop::LauncherItem> launcher = platform::desktop::launcher_item(path))
        return {launcher->item_type, launcher->name};
    return {QStringLiteral("APP"), path_stem(path)};
}

} // namespace

namespace kestrune::ui::desktop {

void ItemPickers::_open_installed_apps_dialog()
{
    if (!m_active_workspace.id)
        return;
    const ui::desktop::PresentOnWorkspace present =
        ui::desktop::present_on_workspace(m_host.engine()->get_desktop_items(*m_active_workspace.id));
    // The picker lists the programs itself, off the GUI thread where that
    // is slow. Only the object that listed them knows their Start Menu
    // shortcuts, so the picks are looked up on the picker's object; the
    // dialog is the sender, alive while it hands them over.
    auto *dialog = new ui::dialogs::InstalledAppsDialog(&m_canvas, present.targets, present.names);
    QObject::connect(dialog, &ui::dialogs::InstalledAppsDialog::apps_selected, &m_canvas,
            core::guard_entry(lcCanvas(), "_on_installed_apps_selected",
                              [this, dialog](const QList<ui::dialogs::AppPick> &apps) {
                                  _on_installed_apps_selected(apps, *dialog->win());
                              }),
            Qt::DirectConnection);
    ui::desktop::run_picker(dialog);
}

void ItemPickers::_on_installed_apps_selected(const QList<std::pair<QString, QString>> &selected_apps)
{
    _on_installed_apps_selected(selected_apps, *m_host.win());
}

void ItemPickers::_on_installed_apps_selected(const QList<std::pair<QString, QString>> &selected_apps,
                                              const platform::WindowsIntegration &lister)
{
    if (!m_active_workspace.id)
        return;
    const qint64 workspace_id = *m_active_workspace.id;
    Positions occupied = m_grid.get_occupied_positions(workspace_id);
    for (const auto &[name, target] : selected_apps) {
        const auto [x, y] = m_grid.find_next_free_slot(occupied, workspace_id);
        occupied.emplace(x, y);
        const std::optional<QString> lnk = lister.find_start_menu_lnk(target);
        m_host.engine()->add_desktop_item(workspace_id, QStringLiteral("APP"), name, target, x, y, std::nullopt, lnk);
    }
    // Also for an empty list: the picker's adds are shown at once.
    load_workspace_icons();
}

void ItemPickers::_add_app_shortcut(const QPoint &pos)
{
    if (!m_active_workspace.id)
        return;
    const QPointer<QWidget> self(&m_canvas);
    const QStringList picked = ui::prompts().open_files(
        &m_canvas, QStringLiteral("Select Application(s) or Executable(s)"), application_start_folder(),
        application_filter());
    // The dialog was a nested loop: the canvas or its workspace may have
    // changed under it.
    if (!self || picked.isEmpty() || !m_active_workspace.id)
        return;
    const qint64 workspace_id = *m_active_workspace.id;

    QList<QString> existing;
    for (const DesktopItem &item : m_host.engine()->get_desktop_items(workspace_id)) {
        if (item.target_path.isEmpty())
            continue;
        if (const std::optional<QString> resolved = core::canonical_path_or_none(item.target_path))
            existing.append(*resolved);
    }
    const auto known = [&existing](const QString &path) {
        return std::any_of(existing.cbegin(), existing.cend(),
                           [&path](const QString &other) { return core::same_path(other, path); });
    };

    Positions occupied = m_grid.get_occupied_positions(workspace_id);
    int added = 0;
    for (qsizetype i = 0; i < picked.size(); ++i) {
        const std::optional<QString> path = core::canonical_path_or_none(picked[i]);
        if (!path) {
            qCWarning(lcCanvas) << "Picked application left out: on another machine or not resolvable";
            continue;
        }
        if (known(*path))
            continue;
        existing.append(*path);
        // The place in the picked list counts, not the number added: when
        // the first pick is already there nothing goes to the clicked point.
        const auto [x, y] = i == 0 ? m_grid.find_nearest_non_overlapping_pos(pos.x(), pos.y(), occupied, workspace_id)
                                   : m_grid.find_next_free_slot(occupied, workspace_id);
        occupied.emplace(x, y);
        const auto [type, name] = picked_app_kind(*path);
        m_host.engine()->add_desktop_item(workspace_id, type, name, *path, x, y);
        ++added;
    }
    if (added > 0)
        load_workspace_icons();
}

} // namespace kestrune::ui::desktop
