// A fence's construction and disposal.

#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_tile.h"

#include "core/storage/database.h"
#include "base/entry_guard.h"
#include "core/web/web_favicon_worker.h"
#include "ui/desktop/fence/fence_host.h"
#include "ui/desktop/fence/fence_log.h"
#include "ui/desktop/fence/fence_tile_pool.h"

#include <QCloseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace kestrune::ui::desktop {

Q_LOGGING_CATEGORY(lcFence, "kestrune.ui.desktop.fence")

namespace {

// A stored side of 0 (or none) means the default; anything else is kept
// within the fence's limits, negative sides included.
int fence_side(qint64 stored, int fallback, int least, int most)
{
    const qint64 side = stored == 0 ? fallback : stored;
    return int(std::clamp<qint64>(side, least, most));
}

} // namespace

DesktopFenceWidget::DesktopFenceWidget(std::shared_ptr<core::DatabaseManager> db_manager, core::VirtualEngine *engine,
                                       platform::WindowsIntegration *win_integration,
                                       const core::DesktopItem &desktop_item,
                                       const core::VirtualFolder &virtual_folder, QWidget *parent)
    : QFrame(parent)
    , m_db(std::move(db_manager))
    , m_engine(engine)
    , m_win(win_integration)
    , m_desktop_item(desktop_item)
    , m_virtual_folder(virtual_folder)
    , m_folder_id(virtual_folder.id.value_or(0))
    , m_folder_name(virtual_folder.name.isEmpty() ? desktop_item.name : virtual_folder.name)
{
    read_stored_opacity();

    m_hover_hide_timer = new QTimer(this);
    m_hover_hide_timer->setSingleShot(true);
    connect(m_hover_hide_timer, &QTimer::timeout, this,
            core::guard_entry(lcFence(), "fence hover hide", [this] { _on_hover_hide_timeout(); }));
    m_reflow_timer = new QTimer(this);
    m_reflow_timer->setSingleShot(true);
    connect(m_reflow_timer, &QTimer::timeout, this,
            core::guard_entry(lcFence(), "fence reflow", [this] { _reflow_grid(false); }));

    setMinimumSize(MIN_W, MIN_H);
    setMaximumSize(MAX_W, MAX_H);
    apply_stored_geometry();
    setAcceptDrops(true);
    setMouseTracking(true);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            core::guard_entry(lcFence(), "fence context menu",
                              [this](const QPoint &pos) { _show_fence_context_menu(pos); }));

    // Favicons are announced from worker threads; the queued connection
    // brings each announcement to this thread's event loop.
    m_favicon_connection = connect(core::get_web_icon_events(), &core::WebIconEvents::favicon_ready, this,
                                   core::guard_entry(lcFence(), "fence favicon",
                                                     [this](const QString &domain) { _on_favicon_ready(domain); }),
                                   Qt::QueuedConnection);

    // Made before the first tiles, so that a fence built on a canvas that
    // took fences down before takes their tiles.
    m_tile_pool = FenceTilePool::of(parentWidget());
    _init_ui();
    reload_items();
}

DesktopFenceWidget::~DesktopFenceWidget()
{
    // The tiles go to the pool of the widget the fence was built on, for
    // the fences built there next; the pool is gone with that widget.
    if (!m_tile_pool)
        return;
    const QList<FenceItemTile *> tiles = std::exchange(m_tiles, {});
    m_reorder_hovered_tile.clear();
    for (FenceItemTile *tile : tiles) {
        disconnect(tile, nullptr, this, nullptr);
        // A busy tile stays a child and goes with the fence.
        if (!tile->busy())
            m_tile_pool->give(tile);
    }
}

void DesktopFenceWidget::read_stored_opacity()
{
    if (!m_db)
        return;
    const std::optional<QString> stored =
        m_db->get_setting(QStringLiteral("fence_opacity"), QString::number(DEFAULT_FENCE_OPACITY));
    m_opacity_pct = clamp_fence_opacity(stored ? QVariant(*stored) : QVariant());
}

void DesktopFenceWidget::apply_stored_geometry()
{
    // Placed as stored; keeping it inside the canvas is the owner's business.
    setGeometry(int(m_desktop_item.pos_x), int(m_desktop_item.pos_y),
                fence_side(m_virtual_folder.fence_width, DEFAULT_W, MIN_W, MAX_W),
                fence_side(m_virtual_folder.fence_height, DEFAULT_H, MIN_H, MAX_H));
}

bool DesktopFenceWidget::can_show_another_folder() const
{
    if (!_is_alive() || m_drag_mode || m_header_popup_open)
        return false;
    // A menu, a dialog or the popover the fence opened is a window of its
    // own among the fence's children, and the call that opened it may still
    // be waiting on it.
    for (const QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() && child->isVisible())
            return false;
    }
    return std::none_of(m_tiles.cbegin(), m_tiles.cend(), [](const FenceItemTile *tile) { return tile->busy(); });
}

void DesktopFenceWidget::show_folder(const core::DesktopItem &desktop_item,
                                     const core::VirtualFolder &virtual_folder)
{
    m_desktop_item = desktop_item;
    m_virtual_folder = virtual_folder;
    m_folder_id = virtual_folder.id.value_or(0);
    m_folder_name = virtual_folder.name.isEmpty() ? desktop_item.name : virtual_folder.name;
    m_is_drop_hovered = false;
    m_hover_hide_timer->stop();
    set_header_actions_visible(false);
    read_stored_opacity();
    apply_stored_geometry();
    reload_items();
    if (QScrollArea *scroll = m_scroll_area.data())
        scroll->verticalScrollBar()->setValue(0);
    update();
}

bool DesktopFenceWidget::_is_alive() const
{
    if (m_disposed)
        return false;
    // Built and since destroyed: the fence is on its way out.
    return !m_scroll_area_built || !m_scroll_area.isNull();
}

void DesktopFenceWidget::cleanup_signals()
{
    m_disposed = true;
    if (FenceOpacityPopover *popover = m_opacity_popover.data()) {
        // Its ordinary close: a pending percent is committed and relayed,
        // and the close handler, finding the fence disposed, starts no timer.
        popover->close();
        popover->deleteLater();
    }
    m_opacity_popover.clear();
    if (m_hover_hide_timer)
        m_hover_hide_timer->stop();
    if (m_reflow_timer)
        m_reflow_timer->stop();
    // False on a second call, which is the expected answer then.
    QObject::disconnect(m_favicon_connection);
}

void DesktopFenceWidget::closeEvent(QCloseEvent *event)
{
    cleanup_signals();
    QFrame::closeEvent(event);
}

FenceHost *DesktopFenceWidget::host() const
{
    return dynamic_cast<FenceHost *>(parentWidget());
}

void DesktopFenceWidget::raise_with_toast()
{
    raise();
    if (FenceHost *canvas = host())
        canvas->raise_toast_if_visible();
}

void DesktopFenceWidget::_cancel_parent_marquee()
{
    if (FenceHost *canvas = host())
        canvas->_cancel_rubber_band();
}

QStringList DesktopFenceWidget::entry_names() const
{
    QStringList names;
    for (const FenceItemTile *tile : m_tiles)
        names << tile->name();
    return names;
}

} // namespace kestrune::ui::desktop
