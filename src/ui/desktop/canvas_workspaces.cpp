// The canvas's wallpaper, workspace switching and loading, layer order and
// fences. Pictures are decoded off the GUI thread: the paint shows the
// wallpaper colour until the scaled picture arrives.

#include "ui/desktop/canvas.h"

#include "core/database.h"
#include "core/engine.h"
#include "core/entry_guard.h"
#include "core/i18n.h"
#include "core/netpath.h"
#include "core/wallpaper_resolve.h"
#include "ui/desktop/desktop_icon.h"
#include "ui/desktop/dock.h"
#include "ui/desktop/fence.h"
#include "ui/prompts.h"

#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QRubberBand>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace kestrune;

namespace {

constexpr auto kDefaultWallpaperColor = "#0D0F18";
constexpr int kPrewarmWorkspaces = 8;
constexpr int kPrewarmMinSide = 100;
// How often retired widgets are looked at again while a nested loop runs.
constexpr int kRetiredRetryMs = 50;

QColor wallpaper_color(const core::Workspace &workspace)
{
    const QString value = workspace.wallpaper_value.trimmed();
    // Only #RRGGBB / #AARRGGBB from stored data; anything else is the default.
    static const QRegularExpression hex(QStringLiteral("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    if (workspace.wallpaper_type.compare(QLatin1String("COLOR"), Qt::CaseInsensitive) == 0
        && hex.match(value).hasMatch())
        return QColor::fromString(value);
    return QColor::fromString(kDefaultWallpaperColor);
}

bool is_image(const core::Workspace &workspace)
{
    return workspace.wallpaper_type.compare(QLatin1String("IMAGE"), Qt::CaseInsensitive) == 0;
}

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

double monotonic_seconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.nsecsElapsed() / 1e9;
}

double modified_seconds(const QString &path)
{
    return QFileInfo(path).lastModified().toMSecsSinceEpoch() / 1000.0;
}

} // namespace

// ---- paint ---------------------------------------------------------------

void KestruneCanvas::paintEvent(QPaintEvent *)
{
    ++m_paint_count;
    QPainter painter(this);
    const QString path = is_image(m_active_workspace) ? active_wallpaper_file() : QString();
    if (!path.isEmpty()) {
        const bool fits = !m_cached_pixmap.isNull() && m_cached_pixmap_path == path
                          && m_cached_pixmap.deviceIndependentSize().toSize() == size();
        if (!fits) {
            const WallpaperKey key{path, modified_seconds(path), width(), height()};
            if (const auto cached = m_wallpaper_cache.find(key); cached != m_wallpaper_cache.end()) {
                m_cached_pixmap = cached->second;
                m_cached_pixmap_path = cached->second.isNull() ? QString() : path;
            } else if (const auto warm = m_prewarmed_wallpaper_images.find(key);
                       warm != m_prewarmed_wallpaper_images.end()) {
                m_cached_pixmap = QPixmap::fromImage(warm->second);
                m_cached_pixmap_path = path;
                m_wallpaper_cache[key] = m_cached_pixmap;
                m_prewarmed_wallpaper_images.erase(warm);
            } else {
                request_wallpaper_pixmap(path, size());
            }
        }
        if (!m_cached_pixmap.isNull() && m_cached_pixmap_path == path) {
            painter.drawPixmap(0, 0, m_cached_pixmap);
            return;
        }
    }
    painter.fillRect(rect(), wallpaper_color(m_active_workspace));
}

QString KestruneCanvas::active_wallpaper_file() const
{
    if (!m_active_workspace.id)
        return QString();
    const QString value = m_active_workspace.wallpaper_value.trimmed();
    return m_resolved_wallpaper_paths.value(value);
}

void KestruneCanvas::request_wallpaper_pixmap(const QString &path, const QSize &size)
{
    const QString request = QStringLiteral("%1|%2x%3").arg(path).arg(size.width()).arg(size.height());
    if (m_decode_thread && !m_decode_thread->isFinished()) {
        // One decode at a time; the paint after it asks again if still needed.
        return;
    }
    if (m_decode_pending_key == request)
        return;
    if (m_decode_thread) {
        m_decode_thread->wait();
        m_decode_thread.reset();
    }
    m_decode_pending_key = request;
    const std::shared_ptr<std::atomic_bool> stop = m_stop_wallpaper_threads;
    const int w = size.width(), h = size.height();
    const double mtime = modified_seconds(path);
    m_decode_thread.reset(QThread::create([this, stop, path, w, h, mtime] {
        const std::optional<QImage> image = _load_scaled_wallpaper_image(path, w, h);
        if (*stop)
            return;
        // Joined before the canvas goes, so `this` is alive while posting;
        // a post still queued at destruction is dropped with the canvas.
        QMetaObject::invokeMethod(
            this,
            core::guard_entry(lcCanvas(), "wallpaper decoded",
                              [this, path, w, h, mtime, image = image.value_or(QImage())] {
                                  m_decode_pending_key.clear();
                                  m_wallpaper_cache[WallpaperKey{path, mtime, w, h}] =
                                      image.isNull() ? QPixmap() : QPixmap::fromImage(image);
                                  update();
                              }),
            Qt::QueuedConnection);
    }));
    m_decode_thread->setObjectName(QStringLiteral("Kestrune-WallpaperDecode"));
    m_decode_thread->start(QThread::LowPriority);
}

void KestruneCanvas::stop_wallpaper_threads()
{
    m_stop_wallpaper_threads->store(true);
    for (std::unique_ptr<QThread> *thread : {&m_prewarm_thread, &m_decode_thread}) {
        if (*thread) {
            (*thread)->wait();
            thread->reset();
        }
    }
    // Later requests (a canvas shown again) run with a fresh flag.
    m_stop_wallpaper_threads = std::make_shared<std::atomic_bool>(false);
}

// ---- wallpaper -----------------------------------------------------------

QString KestruneCanvas::_resolve_or_fetch_wallpaper(qint64 ws_id, const QString &wallpaper_value)
{
    Q_UNUSED(ws_id);
    const QString value = wallpaper_value.trimmed();
    if (value.isEmpty() || core::is_network_path(value))
        return QString();
    if (const auto known = m_resolved_wallpaper_paths.constFind(value); known != m_resolved_wallpaper_paths.cend())
        return *known;
    QString path;
    core::guarded(lcCanvas(), "wallpaper resolve", [&] { path = core::resolve_wallpaper_file(value); });
    // Fetching a missing built-in picture arrives with the wallpaper
    // download; until then an absent picture paints the colour.
    if (!path.isEmpty())
        m_resolved_wallpaper_paths.insert(value, path);
    return path;
}

void KestruneCanvas::_on_wallpaper_resolved(qint64 ws_id, const QString &fname, const QString &resolved_path)
{
    m_pending_wallpaper_fetches.remove(fname);
    if (resolved_path.isEmpty() || !QFileInfo::exists(resolved_path)) {
        m_failed_wallpaper_retry_after.insert(fname, monotonic_seconds() + m_wallpaper_retry_cooldown_sec);
        return;
    }
    m_failed_wallpaper_retry_after.remove(fname);
    m_engine->update_workspace_wallpaper(ws_id, QStringLiteral("IMAGE"), resolved_path);
    m_resolved_wallpaper_paths.insert(resolved_path, resolved_path);
    if (m_active_workspace.id && *m_active_workspace.id == ws_id) {
        if (auto workspace = m_engine->get_workspace(ws_id))
            m_active_workspace = *workspace;
    }
    m_cached_pixmap = QPixmap();
    update();
}

std::optional<QImage> KestruneCanvas::_load_scaled_wallpaper_image(const QString &path, int w, int h)
{
    if (w <= 0 || h <= 0 || path.isEmpty() || core::is_network_path(path))
        return std::nullopt;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize source = reader.size();
    if (source.isValid() && !source.isEmpty()) {
        // Cover: scale until both sides are covered, decode at that size.
        const double scale = std::max(double(w) / source.width(), double(h) / source.height());
        reader.setScaledSize(QSize(std::max(w, int(std::ceil(source.width() * scale))),
                                   std::max(h, int(std::ceil(source.height() * scale)))));
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (image.width() < w || image.height() < h)
        image = image.scaled(w, h, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const int x = (image.width() - w) / 2, y = (image.height() - h) / 2;
    return image.copy(x, y, w, h).convertToFormat(QImage::Format_RGB32);
}

std::optional<QPixmap> KestruneCanvas::_load_scaled_wallpaper_pixmap(const QString &path, int w, int h)
{
    const std::optional<QImage> image = _load_scaled_wallpaper_image(path, w, h);
    if (!image)
        return std::nullopt;
    return QPixmap::fromImage(*image);
}

void KestruneCanvas::_prewarm_workspace_wallpapers_async()
{
    if (width() <= kPrewarmMinSide || height() <= kPrewarmMinSide)
        return;
    if (m_prewarm_thread)
        return;
    // Resolving is a stat per workspace, bounded by the eight; the decoding
    // runs on the pre-warm thread, whose images come back queued.
    QStringList paths;
    const QList<core::Workspace> workspaces = m_engine->list_workspaces();
    for (qsizetype index = 0; index < workspaces.size() && index < kPrewarmWorkspaces; ++index) {
        const core::Workspace &workspace = workspaces[index];
        if (!is_image(workspace) || !workspace.id)
            continue;
        const QString path = _resolve_or_fetch_wallpaper(*workspace.id, workspace.wallpaper_value);
        if (!path.isEmpty() && !paths.contains(path))
            paths << path;
    }
    if (paths.isEmpty())
        return;
    const std::shared_ptr<std::atomic_bool> stop = m_stop_wallpaper_threads;
    const int w = width(), h = height();
    m_prewarm_thread.reset(QThread::create([this, stop, paths, w, h] {
        for (const QString &path : paths) {
            if (*stop)
                return;
            const double mtime = modified_seconds(path);
            const std::optional<QImage> image = _load_scaled_wallpaper_image(path, w, h);
            if (!image || *stop)
                continue;
            QMetaObject::invokeMethod(this,
                                      core::guard_entry(lcCanvas(), "wallpaper pre-warmed",
                                                        [this, key = WallpaperKey{path, mtime, w, h}, image = *image] {
                                                            m_prewarmed_wallpaper_images[key] = image;
                                                        }),
                                      Qt::QueuedConnection);
        }
    }));
    m_prewarm_thread->setObjectName(QStringLiteral("Kestrune-WallpaperPrewarm"));
    m_prewarm_thread->start(QThread::LowPriority);
}

// ---- switching and loading -------------------------------------------------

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

QList<core::DesktopItem> KestruneCanvas::_seed_initial_workspace_items()
{
    // The starter items of a new workspace arrive with workspace seeding.
    return {};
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

void KestruneCanvas::_switch_to_workspace_by_index(int index)
{
    const QList<core::Workspace> workspaces = m_engine->list_workspaces();
    if (index < 0 || index >= workspaces.size() || !workspaces[index].id)
        return;
    const qint64 id = *workspaces[index].id;
    if (m_dock)
        m_dock->select_workspace_by_id(id);
    else
        switch_workspace(id);
}

namespace {

// The id `step` places from the active workspace in the list, wrapping.
std::optional<qint64> cycled_id(const QList<core::Workspace> &workspaces, const std::optional<qint64> &active, int step)
{
    if (workspaces.isEmpty())
        return std::nullopt;
    qsizetype current = -1;
    for (qsizetype index = 0; index < workspaces.size(); ++index) {
        if (workspaces[index].id == active)
            current = index;
    }
    const qsizetype count = workspaces.size();
    const qsizetype next = current < 0 ? 0 : ((current + step) % count + count) % count;
    return workspaces[next].id;
}

} // namespace

void KestruneCanvas::_cycle_workspace_prev()
{
    if (const auto id = cycled_id(m_engine->list_workspaces(), m_active_workspace.id, -1)) {
        if (m_dock)
            m_dock->select_workspace_by_id(*id);
        else
            switch_workspace(*id);
    }
}

void KestruneCanvas::_cycle_workspace_next()
{
    if (const auto id = cycled_id(m_engine->list_workspaces(), m_active_workspace.id, +1)) {
        if (m_dock)
            m_dock->select_workspace_by_id(*id);
        else
            switch_workspace(*id);
    }
}

void KestruneCanvas::_open_virtual_folder_window(qint64, const QString &)
{
    // The virtual folder window arrives with the folder window feature.
}

void KestruneCanvas::_on_toggle_virtual_folder_fence(qint64)
{
    // Opening a folder as a fence arrives with the fence feature.
}

void KestruneCanvas::_on_fence_collapse_requested(qint64)
{
    // Arrives with the fence feature.
}

void KestruneCanvas::_on_fence_send_to_right(qint64)
{
    // Arrives with the fence feature.
}

std::pair<QList<KestruneCanvas::DesktopFenceWidget *>, bool> KestruneCanvas::_fence_order_group(
    DesktopFenceWidget *fence) const
{
    // Fence columns arrive with the fence feature: each fence is its own group.
    return {{fence}, false};
}

void KestruneCanvas::_sync_fence_order_buttons()
{
    // Arrives with the fence feature.
}

void KestruneCanvas::_on_fence_move_order(qint64, int)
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

bool KestruneCanvas::_cleanup_orphaned_virtual_folder_if_unused(const QString &)
{
    // Arrives with the virtual-folder deletion workflow.
    return false;
}

bool KestruneCanvas::delete_virtual_folder_with_confirm(qint64 folder_id, const QString &folder_name)
{
    QString name = folder_name;
    if (name.isEmpty()) {
        const std::optional<core::VirtualFolder> folder = m_engine->get_virtual_folder(folder_id);
        name = folder ? folder->name : QStringLiteral("Virtual Folder #%1").arg(folder_id);
    }
    // The folder's name is the user's text: never markup in the question.
    const QString question = core::t(QStringLiteral("canvas.delete_vf_msg"),
                                     QStringLiteral("Delete virtual folder '{name}' and remove it from your desktop?"
                                                    "\n\nYour original files on disk will NOT be modified or deleted."),
                                     {{QStringLiteral("name"), name}});
    QPointer<KestruneCanvas> self(this);
    const auto answer = ui::prompts().question(
        this, core::t(QStringLiteral("canvas.delete_vf_title"), QStringLiteral("Delete Virtual Folder")),
        ui::plain_prompt_text(question), QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (!self || answer != QMessageBox::Yes)
        return false;
    m_engine->delete_virtual_folder(folder_id);
    // Open folder windows of the folder are closed here once folders have
    // windows of their own.
    load_workspace_icons();
    _sync_target_watcher();
    return true;
}

bool KestruneCanvas::_confirm_removing_last_virtual_folders(const QList<DesktopItem> &)
{
    // Nothing is removed without this confirmation, which arrives with the
    // virtual-folder deletion workflow.
    return false;
}

void KestruneCanvas::_on_item_deleted(qint64)
{
    // Removing one item from its own menu arrives with the icon feature.
}
