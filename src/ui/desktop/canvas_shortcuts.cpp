// The wallpaper chosen from the canvas, and shortcuts to websites, new
// virtual folders and workspaces.

#include "ui/desktop/canvas.h"

#include "core/engine.h"
#include "ui/desktop/dock.h"

using namespace kestrune;

void KestruneCanvas::_open_wallpaper_dialog()
{
    // Arrives with the wallpaper dialog.
}

void KestruneCanvas::_apply_wallpaper(const QString &wtype, const QString &wval, bool apply_to_all)
{
    // A new choice may name a picture whose fetch failed or was resolved
    // before: both are asked again. Decoded pictures stay, keyed by file.
    m_resolved_wallpaper_paths.clear();
    m_failed_wallpaper_retry_after.clear();
    if (apply_to_all) {
        for (const core::Workspace &workspace : m_engine->list_workspaces()) {
            if (workspace.id)
                m_engine->update_workspace_wallpaper(*workspace.id, wtype, wval);
        }
    } else if (m_active_workspace.id) {
        m_engine->update_workspace_wallpaper(*m_active_workspace.id, wtype, wval);
    }
    if (m_active_workspace.id) {
        if (std::optional<core::Workspace> workspace = m_engine->get_workspace(*m_active_workspace.id))
            m_active_workspace = std::move(*workspace);
    }
    m_cached_pixmap = QPixmap();
    update();
    // The dock's glass shows the wallpaper: it and its capsule repaint.
    if (m_dock)
        m_dock->update();
}

void KestruneCanvas::_add_virtual_workspace_shortcut(const QPoint &)
{
    // Arrives with the canvas menu.
}

void KestruneCanvas::_open_add_web_folder_dialog(const QPoint &)
{
    // Arrives with the web folder dialog.
}

void KestruneCanvas::_add_virtual_folder(const QPoint &)
{
    // Arrives with the canvas menu.
}
