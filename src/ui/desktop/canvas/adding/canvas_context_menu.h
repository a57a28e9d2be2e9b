#pragma once

// CanvasContextMenu: the right-click menu of the canvas background
// (canvas_context_menu.cpp). It only dispatches, to nearly every part of
// the canvas (undo, sorting, the pickers, the import, the dock, the
// restart), which it is handed one by one.

class QMenu;
class QPoint;
class QString;
class QWidget;

namespace kestrune::ui {
class DockHost;
} // namespace kestrune::ui

namespace kestrune::ui::desktop {

class CanvasFileChanges;
class EditingCanvas;
class ItemPickers;
class OutsideItems;
class WorkspaceSorter;
class WorkspaceUndo;

class CanvasContextMenu
{
public:
    // What the entries call; all of it outlives this. `window` is the
    // canvas, the menu's parent; `desktop` answers the native desktop and
    // the restart entries.
    struct Wiring
    {
        QWidget &window;
        EditingCanvas &canvas;
        DockHost &desktop;
        WorkspaceUndo &undo;
        ItemPickers &pickers;
        WorkspaceSorter &sorter;
        OutsideItems &outside_items;
        CanvasFileChanges &changes;
    };

    explicit CanvasContextMenu(Wiring wiring) : m_wiring(wiring) {}
    CanvasContextMenu(const CanvasContextMenu &) = delete;
    CanvasContextMenu &operator=(const CanvasContextMenu &) = delete;

    // The menu for a click at `pos` (canvas coordinates), built from the
    // state of now; a hidden child of the canvas, the caller's to delete.
    QMenu *_build_canvas_context_menu(const QPoint &pos);
    void _apply_dock_theme(const QString &theme_key);
    void _show_canvas_context_menu(const QPoint &pos);

private:
    Wiring m_wiring;
};

} // namespace kestrune::ui::desktop
