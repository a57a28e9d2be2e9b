#pragma once

// CanvasContextMenu: the right-click menu of the canvas background
// (canvas_context_menu.cpp). It only dispatches, to nearly every part of
// the canvas (undo, sorting, the pickers, the import, the dock, the
// restart), so it holds the canvas itself.

class KestruneCanvas;
class QMenu;
class QPoint;
class QString;

namespace kestrune::ui::desktop {

class CanvasContextMenu
{
public:
    explicit CanvasContextMenu(KestruneCanvas &canvas) : m_canvas(canvas) {}
    CanvasContextMenu(const CanvasContextMenu &) = delete;
    CanvasContextMenu &operator=(const CanvasContextMenu &) = delete;

    // The menu for a click at `pos` (canvas coordinates), built from the
    // state of now; a hidden child of the canvas, the caller's to delete.
    QMenu *_build_canvas_context_menu(const QPoint &pos);
    void _apply_dock_theme(const QString &theme_key);
    void _show_canvas_context_menu(const QPoint &pos);

private:
    KestruneCanvas &m_canvas;
};

} // namespace kestrune::ui::desktop
