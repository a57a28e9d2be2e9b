// The new-file prompt: a document saved next to a file opened from the
// canvas or a virtual folder is offered for adding there; and linking a
// path into a virtual folder.

#include "ui/desktop/canvas/adding/new_file_prompt.h"

#include "ui/desktop/canvas/shared/editing_canvas.h"
#include "ui/desktop/canvas/items/fence_coordinator.h"
#include "ui/desktop/canvas/adding/outside_items.h"
#include "ui/desktop/canvas/shared/canvas_file_changes.h"

#include "core/workspace/canonical_path.h"
#include "core/engine/engine.h"
#include "base/entry_guard.h"
#include "base/plain_text.h"
#include "core/sync/watcher.h"
#include "ui/desktop/fence/fence.h"
#include "ui/dialogs/folder_window/folder_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>

using namespace kestrune;

namespace {

constexpr int kNewFilePromptDelayMs = 1500;
constexpr int kNewFileToastMs = 12000;

// Whether any of the stored targets is the saved file itself.
bool holds_path(const QStringList &targets, const QString &resolved)
{
    for (const QString &target : targets) {
        const std::optional<QString> form = core::canonical_path_or_none(target);
        if (form && core::same_path(*form, resolved))
            return true;
    }
    return false;
}

QString new_file_message(const QString &resolved, const QString &where, const QString &name)
{
    return QStringLiteral("\"%1\" was saved in the source folder.\nAdd to %2 \"%3\"?")
        .arg(QFileInfo(resolved).fileName(), where, name);
}

} // namespace

namespace kestrune::ui::desktop {

void NewFilePrompt::watch_source_folder_for_save_as(const QString &folder, qint64 workspace_id,
                                                    const QString &original_filename,
                                                    std::optional<qint64> virtual_folder_id)
{
    core::SaveAsMonitorService *monitor = m_wiring.changes.save_as_monitor();
    if (!monitor)
        return;
    // The monitor refuses folders on another machine, on network file
    // systems and on removable disks before it touches them.
    monitor->watch_folder(folder, workspace_id, original_filename, virtual_folder_id);
}

void NewFilePrompt::_on_new_file_saved(const QString &file_path, qint64 workspace_id, qint64 virtual_folder_id)
{
    // Every report waits on its own: an application that saves in steps
    // has finished (or removed its scratch file) by then.
    m_run_later("new file prompt", kNewFilePromptDelayMs,
                [=, this] { _prompt_new_file(file_path, workspace_id, virtual_folder_id); });
}

void NewFilePrompt::_prompt_new_file(const QString &file_path, qint64 workspace_id, qint64 virtual_folder_id)
{
    // An error here (resolving the path, reading the store) ends the
    // prompt through the caller's guard, with nothing shown or changed.
    const std::optional<QString> resolved = core::canonical_path(file_path);
    if (!resolved || !QFileInfo::exists(*resolved))
        return;
    const QString title = QStringLiteral("\U0001F4BE New File Detected");
    const QPointer<QWidget> self(&m_wiring.window);

    if (virtual_folder_id > 0) {
        // A folder deleted since the watch was armed falls back to the
        // workspace of the watch.
        const std::optional<core::VirtualFolder> folder = m_wiring.canvas.engine()->get_virtual_folder(virtual_folder_id);
        if (folder) {
            QStringList entries;
            for (const core::FileRecord &entry : m_wiring.canvas.engine()->get_files_in_virtual_folder(virtual_folder_id)) {
                if (!entry.original_path.isEmpty())
                    entries << entry.original_path;
            }
            if (holds_path(entries, *resolved))
                return;
            ui::desktop::ShowToastOptions options;
            options.action_text = QStringLiteral("\u2795 Add to Folder");
            options.timeout_ms = kNewFileToastMs;
            options.on_action = [self, this, virtual_folder_id, path = *resolved] {
                core::guarded(lcCanvas(), "new file toast: add to folder", [&] {
                    if (self)
                        add_external_item_to_virtual_folder(virtual_folder_id, path);
                });
            };
            m_wiring.canvas.show_toast(title, new_file_message(*resolved, QStringLiteral("virtual folder"), folder->name),
                                options);
            return;
        }
    }

    // The workspace of the watch, also when another one is shown by now.
    QStringList targets;
    for (const core::DesktopItem &item : m_wiring.canvas.engine()->get_desktop_items(workspace_id)) {
        // A web link's target is an address, whatever its text looks like.
        if (!item.target_path.isEmpty() && item.item_type != QLatin1String("LINK"))
            targets << item.target_path;
    }
    if (holds_path(targets, *resolved))
        return;
    const std::optional<core::Workspace> workspace = m_wiring.canvas.engine()->get_workspace(workspace_id);
    const QString label = workspace ? workspace->name : QStringLiteral("Workspace #%1").arg(workspace_id);
    ui::desktop::ShowToastOptions options;
    options.action_text = QStringLiteral("\u2795 Add to Workspace");
    options.timeout_ms = kNewFileToastMs;
    OutsideItems &outside = m_wiring.outside_items;
    options.on_action = [self, &outside, workspace_id, path = *resolved] {
        core::guarded(lcCanvas(), "new file toast: add to workspace", [&] {
            if (self)
                outside.add_external_item_to_workspace(workspace_id, path, false);
        });
    };
    m_wiring.canvas.show_toast(title, new_file_message(*resolved, QStringLiteral("workspace"), label), options);
}

bool NewFilePrompt::add_external_item_to_virtual_folder(qint64 virtual_folder_id, const QString &target_path)
{
    try {
        if (!m_wiring.canvas.engine()->get_virtual_folder(virtual_folder_id))
            return false;
        // No value for a path on another machine: it is refused untouched.
        const std::optional<QString> resolved = core::canonical_path(target_path);
        if (!resolved || !QFileInfo::exists(*resolved))
            return false;
        if (!m_wiring.canvas.engine()->link_path_to_virtual_folder(virtual_folder_id, *resolved))
            return false;
        _refresh_virtual_folder_views(virtual_folder_id);
        // Target sync starts watching the new entry's folder.
        m_wiring.canvas._sync_target_watcher();
        return true;
    } catch (const std::exception &error) {
        qCWarning(lcCanvas).noquote() << QStringLiteral("Failed to adopt '%1' into virtual folder %2: %3")
                                             .arg(core::escape_line_breaks(target_path))
                                             .arg(virtual_folder_id)
                                             .arg(QString::fromUtf8(error.what()));
    }
    return false;
}

void NewFilePrompt::_refresh_virtual_folder_views(qint64 virtual_folder_id)
{
    // A reload may change the lists walked here: each view is held by a
    // guarded pointer and one failing view does not keep the next from
    // its reload. Desktop icons stay: a folder entry is no desktop item.
    QList<QPointer<DesktopFenceWidget>> fences;
    for (DesktopFenceWidget *fence : std::as_const(m_wiring.fences.widgets())) {
        if (fence->folder_id() == virtual_folder_id)
            fences << fence;
    }
    for (const QPointer<DesktopFenceWidget> &fence : std::as_const(fences)) {
        if (fence)
            core::guarded(lcCanvas(), "new file: fence reload", [&] { fence->reload_items(); });
    }
    QList<QPointer<ui::dialogs::VirtualFolderWindow>> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<ui::dialogs::VirtualFolderWindow *>(widget);
        if (window && window->folder_id() == virtual_folder_id)
            windows << window;
    }
    for (const QPointer<ui::dialogs::VirtualFolderWindow> &window : std::as_const(windows)) {
        if (window)
            core::guarded(lcCanvas(), "new file: folder window reload", [&] { window->load_folder_items(); });
    }
}

} // namespace kestrune::ui::desktop
