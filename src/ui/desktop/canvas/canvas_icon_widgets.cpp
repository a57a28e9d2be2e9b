// The canvas's icon widgets as the pool and the fences ask for them: their
// making and connecting, their retiring, and the stacking of the layers
// over the wallpaper.

#include "ui/desktop/canvas/canvas.h"

#include "base/entry_guard.h"
#include "core/engine/engine.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/icon/desktop_icon.h"

#include <QRubberBand>

#include <array>

using namespace kestrune;

void KestruneCanvas::retire_widgets(const QList<QWidget *> &widgets)
{
    m_retired.retire(widgets);
}

QMap<qint64, qint64> KestruneCanvas::missing_child_counts(const QSet<qint64> &folder_ids)
{
    if (!m_active_workspace.id || folder_ids.isEmpty())
        return {};
    return m_engine->get_virtual_folder_missing_counts(*m_active_workspace.id, folder_ids);
}

std::optional<KestruneCanvas::DesktopItem> KestruneCanvas::item_record(qint64 item_id) const
{
    std::optional<DesktopItem> record = m_engine->get_desktop_item_by_id(item_id);
    // Only the shown workspace's: a record moved elsewhere is not this canvas's.
    if (record && record->workspace_id != m_active_workspace.id.value_or(0))
        return std::nullopt;
    return record;
}

QList<KestruneCanvas::DesktopItem> KestruneCanvas::item_records(const QList<qint64> &item_ids) const
{
    QList<DesktopItem> records = m_engine->get_desktop_items_by_ids(item_ids);
    const qint64 shown = m_active_workspace.id.value_or(0);
    records.removeIf([shown](const DesktopItem &record) { return record.workspace_id != shown; });
    return records;
}

void KestruneCanvas::show_replaced_picture(const ui::desktop::IconPictureKey &key, const QPixmap &pixmap)
{
    // The spares too: one handed to an item of the same source keeps its picture.
    const std::array<const QList<DraggableDesktopIcon *> *, 2> lists{&m_icon_widgets, &m_icons.pooled()};
    for (const QList<DraggableDesktopIcon *> *icons : lists) {
        for (DraggableDesktopIcon *icon : *icons) {
            if (icon->_picture_key() == key)
                icon->_set_image(pixmap);
        }
    }
}

// ---- layers ----------------------------------------------------------------

void KestruneCanvas::_restack_canvas_layers()
{
    // Bottom to top: the painted wallpaper, icons, fences, the rubber band,
    // the toast. Raising the fences in list order puts them over every icon
    // and the later fence over the earlier.
    for (DesktopFenceWidget *fence : m_fences.widgets())
        fence->raise();
    if (_rubber_band()->isVisible())
        _rubber_band()->raise();
    m_toasts.raise_if_visible();
}

KestruneCanvas::DraggableDesktopIcon *KestruneCanvas::make_icon_widget(const DesktopItem &item, int missing_child_count)
{
    auto *icon = new DraggableDesktopIcon(item, m_win.get(), this, missing_child_count);
    connect(icon, &DraggableDesktopIcon::moved, this,
            core::guard_entry(lcCanvas(), "icon moved", [this](qint64 id, int x, int y) {
                m_icons.note_moved(id, x, y);
                m_fence_events._on_item_moved(id, x, y);
            }));
    connect(icon, &DraggableDesktopIcon::deleted, this,
            core::guard_entry(lcCanvas(), "icon deleted", [this](qint64 id) { m_removal._on_item_deleted(id); }));
    connect(icon, &DraggableDesktopIcon::open_virtual_folder, this,
            core::guard_entry(lcCanvas(), "icon folder window",
                              [this](qint64 id, const QString &name) { _open_virtual_folder_window(id, name); }));
    connect(icon, &DraggableDesktopIcon::open_workspace, this,
            core::guard_entry(lcCanvas(), "icon workspace", [this](qint64 id) { m_navigator._switch_to_workspace(id); }));
    connect(icon, &DraggableDesktopIcon::toggle_fence, this,
            core::guard_entry(lcCanvas(), "icon fence toggle",
                              [this](qint64 id) { m_fence_events._on_toggle_virtual_folder_fence(id); }));
    // Out of both lists when destroyed by any other road.
    QObject::connect(icon, &QObject::destroyed, this, [this, icon] {
        m_icons.forget(icon);
    });
    return icon;
}
