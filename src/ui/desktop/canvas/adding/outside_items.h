#pragma once

// OutsideItems: paths from outside the program becoming desktop items of a
// workspace: one at a time or in a batch (outside_items.cpp), sent by
// another launch (outside_items_sent.cpp), copied from another workspace
// (outside_items_copy.cpp) and imported from the system's desktop folders
// (outside_items_import.cpp); and the coalesced hand-over of new targets to
// target sync.
//
// It answers to the canvas it adds to through the few objects it is given:
// the icons and the toasts are the canvas's, the relink offers the file
// changes', the free places the grid's; an add may run a nested loop in
// which the canvas goes away, which the canvas window's own liveness tells.

#include "base/models.h"
#include "ui/desktop/canvas/items/icon_places.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace kestrune::ui::desktop {

class CanvasFileChanges;
class DraggableDesktopIcon;
class EditingCanvas;
class IconGrid;
struct RelinkMatch;
class WorkspaceReload;
class WorkspaceSorter;

class OutsideItems
{
public:
    using DesktopItem = core::DesktopItem;
    using FileRecord = core::FileRecord;
    using VirtualFolder = core::VirtualFolder;
    using Workspace = core::Workspace;
    using Positions = IconPositions;

    // What the adds work with; all of it outlives this. `window` is the
    // canvas, watched across nested loops and the parent of its prompts.
    struct Wiring
    {
        QWidget &window;
        EditingCanvas &canvas;
        const IconGrid &grid;
        CanvasFileChanges &changes;
        WorkspaceReload &reload;
        const WorkspaceSorter &sorter;
    };

    explicit OutsideItems(Wiring wiring) : m_wiring(wiring) {}
    OutsideItems(const OutsideItems &) = delete;
    OutsideItems &operator=(const OutsideItems &) = delete;

    std::optional<DesktopItem> add_external_item_to_workspace(qint64 workspace_id, const QString &target_path,
                                                              bool skip_dna_check = false);
    QList<DesktopItem> add_external_items_to_workspace(qint64 workspace_id, const QStringList &target_paths,
                                                       bool skip_dna_check = false);
    // Hands the targets to target sync once, `delay_ms` after the last of a
    // burst of requests; nothing before the watcher's first start.
    void _schedule_watcher_sync(int delay_ms = 60);

    // What add_sent_item did: the item that holds the path (nothing when
    // the path is gone or was relinked to a missing item instead), and
    // whether it was stored just now rather than found there already.
    struct SentItem
    {
        std::optional<DesktopItem> item{};
        bool added = false;
    };
    // Stores the path as a new item of the workspace before it returns; the
    // canvas then shows that one icon once control is back in the event
    // loop, without rebuilding the others, and only when the workspace is
    // the one shown.
    SentItem add_sent_item(qint64 workspace_id, const QString &target_path);

    bool copy_file_record_to_workspace(const core::FileRecord &file_record, qint64 target_workspace_id);
    int copy_icons_to_workspace(const QList<DraggableDesktopIcon *> &icons, qint64 target_workspace_id);

    // The entries of the system's desktop folders into the active workspace.
    void import_native_desktop_icons();

    // Offers the first of `matches` whose missing item no earlier path of
    // the same batch took over; true when the user relinked it, which
    // `relinked` then remembers. The offer may run a nested loop.
    bool offer_unclaimed_match(const QString &candidate, const QList<RelinkMatch> &matches,
                               QSet<QString> &relinked);

    // The workspace's name, or "Workspace <id>" when there is none.
    QString workspace_label(qint64 workspace_id) const;
    // Whether the canvas shows this workspace now.
    bool shows_workspace(qint64 workspace_id) const;

private:
    // Shows one stored item of the shown workspace as a new icon (a reload
    // under automatic sorting, which may move every icon).
    void show_sent_item(const DesktopItem &item);

    Wiring m_wiring;
};

} // namespace kestrune::ui::desktop
