#pragma once

// The canvas's in-window shortcuts: Esc, Delete and Backspace, F2, Ctrl+A,
// Undo, the workspace keys (a digit with Ctrl or Ctrl+Shift, the previous
// and next workspace), the dock's always-on-top switch and the restart.
// They are children of the canvas and live as long as it does; this only
// makes them and names them.

#include <QList>

#include <functional>

class QKeySequence;
class QShortcut;
class QWidget;

namespace kestrune::ui::desktop {

class DraggableDesktopIcon;

class CanvasShortcuts
{
public:
    // What each shortcut runs; each runs under its own entry guard.
    struct Handlers
    {
        std::function<void()> escape;
        std::function<void()> remove;
        std::function<void()> rename;
        std::function<void()> select_all;
        std::function<void()> undo;
        // The workspace at that place of the list (0 first).
        std::function<void(int index)> workspace_at;
        std::function<void()> previous_workspace;
        std::function<void()> next_workspace;
        std::function<void()> dock_on_top;
        std::function<void()> restart;
    };

    // Makes them all on `owner`, once, in a fixed order.
    void make(QWidget &owner, const Handlers &handlers);

    // What F2 renames: the one selected icon, else the icon of `icons` that
    // has the focus when none is selected; nothing for several selected.
    // Only this shortcut falls back to the focus (canvas_keys.cpp says why).
    static void rename_selected_icon(const QList<DraggableDesktopIcon *> &selected,
                                     const QList<DraggableDesktopIcon *> &icons);

    // The workspace keys in the order made, with the dock's switch and the
    // restart at the end.
    const QList<QShortcut *> &_workspace_shortcuts() const { return m_workspace_shortcuts; }
    QShortcut *shortcut_esc() const { return m_shortcut_esc; }
    QShortcut *shortcut_delete() const { return m_shortcut_delete; }
    QShortcut *shortcut_backspace() const { return m_shortcut_backspace; }
    QShortcut *shortcut_f2() const { return m_shortcut_f2; }
    QShortcut *shortcut_select_all() const { return m_shortcut_select_all; }
    QShortcut *shortcut_undo() const { return m_shortcut_undo; }
    QShortcut *shortcut_on_top() const { return m_shortcut_on_top; }
    QShortcut *shortcut_restart() const { return m_shortcut_restart; }

private:
    static QShortcut *make_shortcut(QWidget &owner, const QKeySequence &key, bool widget_with_children,
                                    std::function<void()> handler, const char *where);

    QShortcut *m_shortcut_esc = nullptr;
    QShortcut *m_shortcut_delete = nullptr;
    QShortcut *m_shortcut_backspace = nullptr;
    QShortcut *m_shortcut_f2 = nullptr;
    QShortcut *m_shortcut_select_all = nullptr;
    QShortcut *m_shortcut_undo = nullptr;
    QList<QShortcut *> m_workspace_shortcuts;
    QShortcut *m_shortcut_on_top = nullptr;
    QShortcut *m_shortcut_restart = nullptr;
};

} // namespace kestrune::ui::desktop
