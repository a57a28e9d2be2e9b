/*
 * Builds the canvas's keyboard shortcuts and connects each one to a caller-supplied handler.
 * make() sends every key through make_shortcut, which parents the shortcut to the owner widget and
 * wraps the handler in an entry guard. The resulting pointers are kept in members, and the
 * workspace keys also go into one ordered list. rename_selected_icon stands apart: it uses no
 * stored state and works only on the icon lists it is given.
 */
#include "ui/desktop/canvas/editing/canvas_key_shortcuts.h"

#include "base/entry_guard.h"
#include "ui/desktop/canvas/shared/editing_canvas.h"
#include "ui/desktop/icon/desktop_icon.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include <algorithm>

using namespace kestrune;

void ui::desktop::CanvasShortcuts::make(QWidget &owner, const Handlers &handlers)
{
    // With false the shortcut keeps Qt's default window context, so it fires wherever the focus is
    // in the active window. The editing keys below pass true and need the focus on the canvas or
    // one of its children, so Delete pressed elsewhere in the window removes nothing.
    m_shortcut_esc = make_shortcut(owner, QKeySequence(QStringLiteral("Esc")), false, handlers.escape, "Esc");
    m_shortcut_delete = make_shortcut(owner, QKeySequence(Qt::Key_Delete), true, handlers.remove, "Delete");
    m_shortcut_backspace = make_shortcut(owner, QKeySequence(Qt::Key_Backspace), true, handlers.remove, "Backspace");
    m_shortcut_f2 = make_shortcut(owner, QKeySequence(Qt::Key_F2), true, handlers.rename, "F2");
    m_shortcut_select_all =
        make_shortcut(owner, QKeySequence(QStringLiteral("Ctrl+A")), true, handlers.select_all, "Ctrl+A");
    m_shortcut_undo = make_shortcut(owner, QKeySequence(QKeySequence::Undo), true, handlers.undo, "Undo");

    // The two shortcuts of one digit sit next to each other: Ctrl+Shift
    // first, then Ctrl.
    for (int digit = 1; digit <= 9; ++digit) {
        // Digit 3 gives index 2, and its two shortcuts land at list positions 4 (Ctrl+Shift+3) and
        // 5 (Ctrl+3).
        const int index = digit - 1;
        for (const char *prefix : {"Ctrl+Shift+", "Ctrl+"}) {
            m_workspace_shortcuts << make_shortcut(
                owner, QKeySequence(QLatin1String(prefix) + QString::number(digit)), false,
                [workspace_at = handlers.workspace_at, index] { workspace_at(index); }, "workspace digit");
        }
    }
    m_workspace_shortcuts << make_shortcut(owner, QKeySequence(QStringLiteral("Ctrl+Shift+Left")), false,
                                           handlers.previous_workspace, "previous workspace");
    m_workspace_shortcuts << make_shortcut(owner, QKeySequence(QStringLiteral("Ctrl+Shift+Right")), false,
                                           handlers.next_workspace, "next workspace");
    m_shortcut_on_top =
        make_shortcut(owner, QKeySequence(QStringLiteral("Ctrl+Shift+T")), false, handlers.dock_on_top, "dock on top");
    // The list holds the same pointer as the member, not a second shortcut.
    m_workspace_shortcuts << m_shortcut_on_top;
    m_shortcut_restart =
        make_shortcut(owner, QKeySequence(QStringLiteral("Ctrl+Shift+F5")), false, handlers.restart, "restart");
    m_workspace_shortcuts << m_shortcut_restart;
}

void ui::desktop::CanvasShortcuts::rename_selected_icon(const QList<DraggableDesktopIcon *> &selected,
                                                       const QList<DraggableDesktopIcon *> &icons)
{
    QList<DraggableDesktopIcon *> chosen = selected;
    if (chosen.isEmpty()) {
        const auto focused = std::find_if(icons.cbegin(), icons.cend(),
                                          [](const DraggableDesktopIcon *icon) { return icon->hasFocus(); });
        // Without a focused icon the list stays empty, and the size check below then renames
        // nothing.
        if (focused != icons.cend())
            chosen << *focused;
    }
    // Renaming several icons at once is not offered.
    if (chosen.size() == 1)
        chosen.constFirst()->_rename_item();
}

QShortcut *ui::desktop::CanvasShortcuts::make_shortcut(QWidget &owner, const QKeySequence &key,
                                                       bool widget_with_children, std::function<void()> handler,
                                                       const char *where)
{
    auto *shortcut = new QShortcut(key, &owner);
    if (widget_with_children)
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // With the owner as context object, the connection ends when the owner is destroyed.
    QObject::connect(shortcut, &QShortcut::activated, &owner, core::guard_entry(lcCanvas(), where, std::move(handler)));
    return shortcut;
}
