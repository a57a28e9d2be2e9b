#pragma once

// The built-in wallpaper list as one platform class keeps it. The GUI
// thread (picture grids) and the thumbnail pre-warm ask for it at the same
// time, so a finished list is published whole under the lock and every
// reader leaves with its own copy; nothing ever edits a published list.

#include <QList>
#include <QString>

#include <mutex>
#include <optional>
#include <utility>

namespace kestrune::platform {

using WallpaperEntry = std::pair<QString, QString>;

class WallpaperListCache
{
public:
    std::optional<QList<WallpaperEntry>> get() const
    {
        const std::lock_guard lock(m_mutex);
        return m_list;
    }
    void publish(QList<WallpaperEntry> list)
    {
        const std::lock_guard lock(m_mutex);
        m_list = std::move(list);
    }
    void clear()
    {
        const std::lock_guard lock(m_mutex);
        m_list.reset();
    }

private:
    mutable std::mutex m_mutex;
    std::optional<QList<WallpaperEntry>> m_list;
};

// The list of the Windows class and the separate list of the macOS class.
WallpaperListCache &windows_wallpaper_list_cache();
WallpaperListCache &mac_wallpaper_list_cache();

} // namespace kestrune::platform
