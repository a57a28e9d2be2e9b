// The icon's image by item type, through the canvas's shared cache. Icons
// are made and handed between items on every switch, so an item's source is
// found once per key, a source's picture is asked of the system once, and
// every icon showing that source holds the same pixmap.

#include "ui/desktop/icon/desktop_icon.h"

#include "base/entry_guard.h"
#include "core/web/web_favicon_worker.h"
#include "core/web/web_icons.h"
#include "platform/windows.h"
#include "ui/desktop/icon/icon_actions.h"
#include "ui/desktop/icon/icon_pixmap_cache.h"
#include "ui/icons/web_tiles.h"

#include <QAbstractFileIconProvider>
#include <QGuiApplication>
#include <QIcon>
#include <QLoggingCategory>

namespace kestrune::ui::desktop {

namespace {

Q_LOGGING_CATEGORY(lcIconImage, "kestrune.ui.desktop.icon.image")

constexpr qreal kMissingIconOpacity = 0.5;
const QLatin1String kNetworkConnectionsPanel("C:\\Windows\\System32\\ncpa.cpl");

bool is_workspace_shortcut(const core::DesktopItem &item)
{
    return item.item_type == QLatin1String("VIRTUAL_WORKSPACE") || item.item_type == QLatin1String("WORKSPACE")
           || item.target_path.startsWith(QLatin1String("workspace://"));
}

// The icon's picture at the image size, brought to exactly that size when
// the system handed back another one.
QPixmap fitted(const QIcon &icon)
{
    QPixmap pixmap = icon.pixmap(DraggableDesktopIcon::IMAGE_SIZE, DraggableDesktopIcon::IMAGE_SIZE);
    if (!pixmap.isNull() && _needs_fit(pixmap, DraggableDesktopIcon::IMAGE_SIZE))
        pixmap = _fit_icon(pixmap, DraggableDesktopIcon::IMAGE_SIZE);
    return pixmap;
}

QPixmap stock_icon(const platform::WindowsIntegration *win, QAbstractFileIconProvider::IconType type)
{
    if (!win)
        return QPixmap();
    return win->_icon_provider().icon(type).pixmap(DraggableDesktopIcon::IMAGE_SIZE, DraggableDesktopIcon::IMAGE_SIZE);
}

// A platform icon fitted, or nothing when the icon or its picture is null.
QPixmap fitted_file_icon(platform::WindowsIntegration &win, const QString &path)
{
    const QIcon icon = win.get_icon_for_file(path);
    if (icon.isNull())
        return QPixmap();
    return fitted(icon);
}

} // namespace

IconCacheKey DraggableDesktopIcon::_icon_cache_key() const
{
    return IconCacheKey{m_item.item_type, m_item.target_path,
                        m_item.item_type == QLatin1String("VIRTUAL_FOLDER") ? m_item.name : QString(), m_is_missing};
}

IconSource DraggableDesktopIcon::_icon_source() const
{
    // The rules of _load_raw_icon_pixmap, in its order: each names what the
    // picture it takes depends on.
    using Kind = IconSource::Kind;
    const QString &type = m_item.item_type;
    const QString &target = m_item.target_path;
    if (is_workspace_shortcut(m_item))
        return {Kind::Stock, QStringLiteral("desktop")};
    if (type == QLatin1String("LINK"))
        return {Kind::Thumbnail, core::favicon_domain(target)};
    if (type == QLatin1String("VIRTUAL_FOLDER")) {
        const QString name = m_item.name.toLower();
        const bool desktop = name.contains(QLatin1String("workspace")) || name.contains(QLatin1String("desktop"));
        return {Kind::Stock, desktop ? QStringLiteral("desktop") : QStringLiteral("folder")};
    }
    if (type == QLatin1String("FOLDER") && m_is_missing)
        return {Kind::Stock, QStringLiteral("folder")};
    // The network connections' icon stands in for the target's own.
    const bool network_panel = target.toLower().contains(QLatin1String("ncpa.cpl"))
                               || m_item.name.toLower().contains(QLatin1String("network connections"));
    if (m_win && !network_panel) {
        if (std::optional<QString> type_key = m_win->icon_type_key(target))
            return {Kind::TypeIcon, *type_key};
    }
    return {type == QLatin1String("APP") ? Kind::ProgramIcon : Kind::FileIcon, target};
}

IconPictureKey DraggableDesktopIcon::_icon_picture_key() const
{
    // QIcon::pixmap and the tiles draw at the application's pixel ratio.
    return IconPictureKey{_icon_source(), m_is_missing, IMAGE_SIZE, qApp ? qApp->devicePixelRatio() : 1.0};
}

void DraggableDesktopIcon::_on_favicon_domain_ready(const QString &domain)
{
    // Queued from a worker's notice: nothing may escape into the event loop.
    core::guarded(lcIconImage(), "favicon ready", [&] {
        if (m_item.item_type != QLatin1String("LINK"))
            return;
        if (core::extract_domain(m_item.target_path) != domain)
            return;
        QPixmap pixmap = _load_raw_icon_pixmap();
        if (m_is_missing)
            pixmap = dim_pixmap(pixmap, kMissingIconOpacity);
        if (pixmap.isNull())
            return;
        // The site's tile takes the fallback's place for every icon that
        // shows it; the cache's listener repaints them.
        IconCacheKey key = _icon_cache_key();
        if (IconPixmapCache *cache = actions() ? actions()->_icon_pixmap_cache() : nullptr) {
            const IconPictureKey picture_key = _icon_picture_key();
            cache->replace(picture_key, pixmap);
            cache->remember(key, picture_key);
            pixmap = cache->picture(picture_key);
            m_picture_key = picture_key;
        }
        if (m_image.cacheKey() != pixmap.cacheKey())
            _set_image(pixmap);
    });
}

QPixmap DraggableDesktopIcon::_load_icon_pixmap()
{
    IconActions *canvas = actions();
    IconPixmapCache *cache = canvas ? canvas->_icon_pixmap_cache() : nullptr;
    m_picture_key.reset();
    if (!cache) {
        QPixmap pixmap = _load_raw_icon_pixmap();
        return m_is_missing ? dim_pixmap(pixmap, kMissingIconOpacity) : pixmap;
    }
    const IconCacheKey key = _icon_cache_key();
    if (const std::optional<IconPictureKey> known = cache->picture_key_of(key)) {
        if (QPixmap hit = cache->picture(*known); !hit.isNull()) {
            m_picture_key = known;
            return hit;
        }
    }
    const IconPictureKey picture_key = _icon_picture_key();
    QPixmap pixmap = cache->picture(picture_key);
    if (pixmap.isNull()) {
        pixmap = _load_raw_icon_pixmap();
        if (m_is_missing)
            pixmap = dim_pixmap(pixmap, kMissingIconOpacity);
        // A null picture is never kept: the next icon asks again.
        if (pixmap.isNull())
            return pixmap;
        pixmap = cache->store(picture_key, pixmap);
    }
    cache->remember(key, picture_key);
    m_picture_key = picture_key;
    return pixmap;
}

QPixmap DraggableDesktopIcon::_load_raw_icon_pixmap() const
{
    const QString &type = m_item.item_type;
    const QString &target = m_item.target_path;

    if (is_workspace_shortcut(m_item))
        return m_win ? fitted(m_win->get_desktop_icon()) : QPixmap();

    if (type == QLatin1String("LINK")) {
        if (const std::optional<QPixmap> tile = get_web_icon_pixmap(target, IMAGE_SIZE); tile && !tile->isNull())
            return *tile;
        // One fetch per domain at most; its notice swaps the tile later.
        core::async_fetch_favicon(target);
        return create_fallback_web_pixmap(IMAGE_SIZE);
    }

    if (type == QLatin1String("VIRTUAL_FOLDER")) {
        const QString name = m_item.name.toLower();
        if (name.contains(QLatin1String("workspace")) || name.contains(QLatin1String("desktop")))
            return m_win ? fitted(m_win->get_desktop_icon()) : QPixmap();
        return stock_icon(m_win, QAbstractFileIconProvider::Folder);
    }

    // A folder that is gone has no icon of its own to ask for.
    if (type == QLatin1String("FOLDER") && m_is_missing)
        return stock_icon(m_win, QAbstractFileIconProvider::Folder);

    if (!m_win)
        return QPixmap();
    if (target.toLower().contains(QLatin1String("ncpa.cpl"))
        || m_item.name.toLower().contains(QLatin1String("network connections"))) {
        if (QPixmap pixmap = fitted_file_icon(*m_win, kNetworkConnectionsPanel); !pixmap.isNull())
            return pixmap;
    }
    if (QPixmap pixmap = fitted_file_icon(*m_win, target); !pixmap.isNull())
        return pixmap;
    return stock_icon(m_win, QAbstractFileIconProvider::File);
}

} // namespace kestrune::ui::desktop
