// The fences' requests: expand and collapse, size, opacity, moves and
// entries moved out onto the desktop.

#include "ui/desktop/canvas.h"

#include "core/database.h"
#include "ui/desktop/fence.h"

using namespace kestrune;

void KestruneCanvas::_on_toggle_virtual_folder_fence(qint64)
{
    // Opening a folder as a fence arrives with the fence feature.
}

void KestruneCanvas::_on_fence_collapse_requested(qint64)
{
    // Arrives with the fence feature.
}

void KestruneCanvas::_on_fence_resized(qint64, int, int)
{
    // Arrives with the fence feature.
}

void KestruneCanvas::apply_fence_opacity(int pct)
{
    const int value = ui::desktop::clamp_fence_opacity(pct);
    for (DesktopFenceWidget *fence : std::as_const(m_fence_widgets))
        fence->set_fence_opacity(value);
}

void KestruneCanvas::_persist_fence_opacity(int pct)
{
    m_db->set_setting(QStringLiteral("fence_opacity"), QString::number(ui::desktop::clamp_fence_opacity(pct)));
}

void KestruneCanvas::_on_fence_move_out(qint64, qint64, const QString &, const QString &, const QString &)
{
    // Moving an entry out of a fence arrives with the fence feature.
}

void KestruneCanvas::_refresh_fence_if_open(qint64)
{
    // Arrives with the fence feature.
}

void KestruneCanvas::_on_item_moved(qint64, int, int)
{
    // Storing a dragged icon's position arrives with icon dragging.
}
