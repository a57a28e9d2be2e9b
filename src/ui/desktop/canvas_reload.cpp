// Switching workspaces and rebuilding the canvas's icons and fences.

#include "ui/desktop/canvas.h"

#include "core/database.h"
#include "core/engine.h"
#include "core/entry_guard.h"
#include "ui/desktop/canvas_wallpaper.h"
#include "ui/desktop/desktop_icon.h"
#include "ui/desktop/fence.h"

#include <QRubberBand>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>

using namespace kestrune;
using kestrune::ui::desktop::is_image;

namespace {

// How often retired widgets are looked at again while a nested loop runs.
constexpr int kRetiredRetryMs = 50;

// The missing entries of a virtual folder shown by a desktop item
// "virtual://<id>"; 0 for every other item and for a folder not listed.
int missing_child_count_of(const core::DesktopItem &item, const QMap<qint64, qint64> &missing_counts)
{
    static const QLatin1String prefix("virtual://");
    if (item.item_type != QLatin1String("VIRTUAL_FOLDER") || !item.target_path.startsWith(prefix))
        return 0;
    const std::optional<qint64> folder_id =
        ui::desktop::parse_item_id(QStringView(item.target_path).mid(prefix.size()));
    if (!folder_id)
        return 0;
    const qint64 count = missing_counts.value(*folder_id, 0);
    return int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max()));
}

} // namespace

void KestruneCanvas::switch_workspace(qint64 workspace_id)
{
    if (!m_virtual_desktop_active || !isVisible()) {
        switch_to_virtual_desktop(workspace_id);
        return;
    }
    _switch_to_workspace(workspace_id);
}

void KestruneCanvas::_switch_to_workspace(qint64 ws_id)
{
    std::optional<core::Workspace> workspace = m_engine->get_workspace(ws_id);
    if (!workspace)
        return;
    m_engine->set_active_workspace(ws_id);
    workspace->is_active = true;
    m_active_workspace = std::move(*workspace);
    m_cached_pixmap = QPixmap();
    m_cached_pixmap_path.clear();
    m_failed_wallpaper_retry_after.clear();
    load_workspace_icons(false);
    update();
    _pin_canvas_and_dock();
}

void KestruneCanvas::clear_icon_widgets()
{
    // A reload may run inside an icon's own handler, or inside a menu or a
    // message box that an icon opened; the icon's method is then still on
    // the stack and must find its object alive when the nested loop ends.
    for (DraggableDesktopIcon *icon : std::as_const(m_icon_widgets))
        retire_widget(icon);
    m_icon_widgets.clear();
    // Other icons of this canvas (one made outside the list) go the same way.
    for (DraggableDesktopIcon *icon : findChildren<DraggableDesktopIcon *>(Qt::FindDirectChildrenOnly))
        retire_widget(icon);
    for (DesktopFenceWidget *fence : std::as_const(m_fence_widgets))
        retire_widget(fence);
    m_fence_widgets.clear();
}

void KestruneCanvas::retire_widget(QWidget *widget)
{
    widget->hide();
    widget->setParent(nullptr);
    m_retired_widgets << widget;
    if (!m_retired_flush_pending) {
        m_retired_flush_pending = true;
        QTimer::singleShot(0, this, core::guard_entry(lcCanvas(), "retired widgets", [this] { flush_retired_widgets(); }));
    }
}

void KestruneCanvas::flush_retired_widgets()
{
    m_retired_flush_pending = false;
    // deleteLater is not enough: a deferred delete posted inside a nested
    // loop runs in that loop, while the method that opened it still holds
    // the widget. Only the main loop (level 1, or none in a test) is sure
    // to have no widget method below it.
    if (QThread::currentThread()->loopLevel() > 1) {
        m_retired_flush_pending = true;
        QTimer::singleShot(kRetiredRetryMs, this,
                           core::guard_entry(lcCanvas(), "retired widgets", [this] { flush_retired_widgets(); }));
        return;
    }
    delete_retired_widgets();
}

void KestruneCanvas::delete_retired_widgets()
{
    const QList<QPointer<QWidget>> retired = std::exchange(m_retired_widgets, {});
    for (const QPointer<QWidget> &widget : retired)
        delete widget.data();
}

void KestruneCanvas::load_workspace_icons(bool sync_watcher)
{
    clear_icon_widgets();
    if (m_active_workspace.id) {
        if (is_image(m_active_workspace))
            _resolve_or_fetch_wallpaper(*m_active_workspace.id, m_active_workspace.wallpaper_value);
        const QList<core::DesktopItem> items = m_engine->get_desktop_items(*m_active_workspace.id);
        // One query for the whole workspace: each folder icon shows how many
        // of its entries are gone.
        const QMap<qint64, qint64> missing_counts =
            m_engine->get_virtual_folder_missing_counts(*m_active_workspace.id);
        m_icon_widgets.reserve(items.size());
        for (const core::DesktopItem &item : items)
            _create_icon_widget(item, missing_child_count_of(item, missing_counts));
    }
    _restack_canvas_layers();
    update();
    if (sync_watcher && m_watcher_started)
        _sync_target_watcher();
}


void KestruneCanvas::_restack_canvas_layers()
{
    // Fences lie under the icons; the toast and the band over both.
    for (DesktopFenceWidget *fence : std::as_const(m_fence_widgets))
        fence->lower();
    m_rubber_band->raise();
}

KestruneCanvas::DraggableDesktopIcon *KestruneCanvas::_create_icon_widget(const DesktopItem &item,
                                                                        int missing_child_count)
{
    auto *icon = new DraggableDesktopIcon(item, m_win.get(), this, missing_child_count);
    connect(icon, &DraggableDesktopIcon::moved, this,
            core::guard_entry(lcCanvas(), "icon moved",
                              [this](qint64 id, int x, int y) { _on_item_moved(id, x, y); }));
    connect(icon, &DraggableDesktopIcon::deleted, this,
            core::guard_entry(lcCanvas(), "icon deleted", [this](qint64 id) { _on_item_deleted(id); }));
    connect(icon, &DraggableDesktopIcon::open_virtual_folder, this,
            core::guard_entry(lcCanvas(), "icon folder",
                              [this](qint64 id, const QString &name) { _open_virtual_folder_window(id, name); }));
    connect(icon, &DraggableDesktopIcon::open_workspace, this,
            core::guard_entry(lcCanvas(), "icon workspace", [this](qint64 id) { _switch_to_workspace(id); }));
    connect(icon, &DraggableDesktopIcon::toggle_fence, this,
            core::guard_entry(lcCanvas(), "icon fence", [this](qint64 id) { _on_toggle_virtual_folder_fence(id); }));
    icon->show();
    m_icon_widgets << icon;
    _restack_canvas_layers();
    return icon;
}

KestruneCanvas::DesktopFenceWidget *KestruneCanvas::_create_fence_widget(const DesktopItem &item,
                                                                         const VirtualFolder &vf)
{
    auto *fence = new DesktopFenceWidget(item, vf, this);
    const QString stored = m_db->get_setting(QStringLiteral("fence_opacity"),
                                             QString::number(ui::desktop::DEFAULT_FENCE_OPACITY))
                               .value_or(QString());
    fence->set_fence_opacity(ui::desktop::clamp_fence_opacity(stored));
    m_fence_widgets << fence;
    if (isVisible())
        fence->show();
    return fence;
}
