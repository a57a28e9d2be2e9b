#pragma once

// Removing desktop items and virtual folders: the selected icons, one item
// a fence or an icon asked to go, and a virtual folder, each with the
// question before the last shortcut of a virtual folder goes, and with the
// undo entry that brings them back.

#include "base/models.h"

#include <QList>
#include <QString>

class QWidget;

namespace kestrune::ui::desktop {

class EditingCanvas;
class WorkspaceUndo;

class ItemRemoval
{
public:
    // `window` is the parent of the questions; it may go while one is open.
    ItemRemoval(QWidget &window, EditingCanvas &canvas, WorkspaceUndo &undo)
        : m_window(window), m_canvas(canvas), m_undo(undo)
    {
    }

    // The selected icons, else the one with the focus.
    void delete_selected_icons();
    bool _cleanup_orphaned_virtual_folder_if_unused(const QString &target_path);
    bool delete_virtual_folder_with_confirm(qint64 folder_id, const QString &folder_name = QString());
    // Asks before the last shortcuts of virtual folders go; true to go on.
    bool _confirm_removing_last_virtual_folders(const QList<core::DesktopItem> &items_to_remove);
    void _on_item_deleted(qint64 item_id);

private:
    // Resolves the target's history entries, deletes its virtual folder when
    // nothing shows it any more and closes a toast about it.
    void _tidy_after_removal(const QString &target);
    // Closes the open windows of the folder; a failing one is skipped.
    static void _close_folder_windows(qint64 folder_id);
    void after_removal();

    QWidget &m_window;
    EditingCanvas &m_canvas;
    WorkspaceUndo &m_undo;
};

} // namespace kestrune::ui::desktop
