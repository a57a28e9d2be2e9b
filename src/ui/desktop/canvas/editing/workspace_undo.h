#pragma once

// The per-workspace undo stacks of removals, moves and renames, and the
// undoing of their last entry. The stacks live in memory only, one for each
// workspace, at most thirty entries deep.

#include "ui/desktop/canvas/shared/canvas_undo.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>
#include <tuple>

namespace kestrune::ui::desktop {

class EditingCanvas;

class WorkspaceUndo
{
public:
    explicit WorkspaceUndo(EditingCanvas &canvas) : m_canvas(canvas) {}

    // The virtual folders that removing `items` deletes with them, taken
    // before the removal so that undoing it brings them back.
    UndoEntry::FolderSnapshots _capture_orphaning_vf_snapshots(const QList<core::DesktopItem> &items) const;
    void _push_undo_entry(std::optional<qint64> workspace_id, const UndoEntry &entry);
    void _record_move_undo(const QList<std::tuple<qint64, int, int>> &moved_entries);
    void _record_rename_undo(std::optional<qint64> item_id, const QString &old_name, const QString &new_name,
                             std::optional<qint64> vf_id = std::nullopt);
    // The active workspace's stack when no id is given.
    bool can_undo_workspace_action(std::optional<qint64> workspace_id = std::nullopt) const;
    QString get_undo_action_label(std::optional<qint64> workspace_id = std::nullopt) const;
    bool undo_last_workspace_action();
    const std::map<qint64, QList<UndoEntry>> &_undo_stacks() const { return m_undo_stacks; }

private:
    // Undoing one entry of each kind; each gives the confirming message,
    // empty when nothing was undone.
    QString _undo_delete_items(const UndoEntry &entry);
    QString _undo_move_items(const UndoEntry &entry);
    QString _undo_rename_item(const UndoEntry &entry);

    EditingCanvas &m_canvas;
    std::map<qint64, QList<UndoEntry>> m_undo_stacks;
};

} // namespace kestrune::ui::desktop
