// The icon's image by item type, through the canvas's shared cache.

#include "ui/desktop/desktop_icon.h"

namespace kestrune::ui::desktop {

IconCacheKey DraggableDesktopIcon::_icon_cache_key() const
{
    return IconCacheKey{m_item.item_type, m_item.target_path,
                        m_item.item_type == QLatin1String("VIRTUAL_FOLDER") ? m_item.name : QString(), m_is_missing};
}

void DraggableDesktopIcon::_on_favicon_domain_ready(const QString &)
{
}

QPixmap DraggableDesktopIcon::_load_icon_pixmap()
{
    return _load_raw_icon_pixmap();
}

QPixmap DraggableDesktopIcon::_load_raw_icon_pixmap() const
{
    return QPixmap();
}

} // namespace kestrune::ui::desktop
