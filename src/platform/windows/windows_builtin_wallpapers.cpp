// The accent colour and the built-in wallpaper list of the Windows class.
//
// The list offers, in this order: the program's own shipped pictures (or
// their thumbnails), the online catalogue's pictures whose thumbnails are
// already on disk, and the pictures Windows keeps in its own wallpaper and
// lock-screen folders. It is built once per class and kept until cleared,
// because every picture grid and the thumbnail pre-warm ask for it.

#include "platform/accent_colours.h"
#include "platform/wallpaper_list_cache.h"
#include "platform/windows.h"

#include "platform/native/win32/registry.h"
#include "platform/wallpaper_sources.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <array>
#include <exception>
#include <mutex>
#include <stdexcept>

namespace kestrune::platform {

namespace {

constexpr auto kDwmKey = "Software\\Microsoft\\Windows\\DWM";
constexpr auto kColorizationValue = "ColorizationColor";
constexpr auto kDefaultAccent = WINDOWS_FALLBACK_ACCENT;
constexpr auto kDefaultWebFolder = "C:\\Windows\\Web";

struct ShippedWallpaper
{
    const char *title;
    const char *file_name;
};

// The program's own pictures in the order the grids show them. The file
// names are also the names stored in "builtin://" wallpaper references.
constexpr std::array<ShippedWallpaper, 43> kShippedWallpapers{{
    {"Kestrune Sculptural Work", "kestrune_work_sculptural.jpg"},
    {"Kestrune Glass Arch", "kestrune_arch_glass.jpg"},
    {"Kestrune Daylight Desk", "kestrune_work_daylight.jpg"},
    {"Kestrune Gaming Night", "kestrune_gaming.jpg"},
    {"Kestrune Developer Desk", "kestrune_developer.jpg"},
    {"Kestrune Design Studio", "kestrune_design.jpg"},
    {"Kestrune Zen Focus", "kestrune_focus_zen.jpg"},
    {"Kestrune Travel Light", "kestrune_travel.jpg"},
    {"Kestrune Travel Dark", "kestrune_travel_dark.jpg"},
    {"Kestrune Winter Morning", "kestrune_winter.jpg"},
    {"Kestrune Sport Field", "kestrune_sport.jpg"},
    {"Kestrune Study Hall", "kestrune_study.jpg"},
    {"Kestrune Mesh Waves", "kestrune_3d_mesh.jpg"},
    {"Kestrune Work Focus", "kestrune_work_focus.jpg"},
    {"Kestrune Media Room", "kestrune_media.jpg"},
    {"Kestrune Server Room", "kestrune_server_room.jpg"},
    {"Kestrune Underwater Reef", "kestrune_underwater_reef.jpg"},
    {"Kestrune Flower Market", "kestrune_paris_flower_market.jpg"},
    {"Kestrune Cosmic Orbit", "kestrune_cosmic_orbit.jpg"},
    {"Kestrune Quiet Work", "kestrune_work.jpg"},
    {"Kestrune Soft Contours", "kestrune_sc1.jpg"},
    {"Kestrune Music Studio", "kestrune_music.jpg"},
    {"Kestrune Music Lounge", "kestrune_music_2.jpg"},
    {"Kestrune Home Corner", "kestrune_home.jpg"},
    {"Kestrune Home Evening", "kestrune_home_2.jpg"},
    {"Kestrune School Days", "kestrune_school.jpg"},
    {"Kestrune London Street", "kestrune_london_street.jpg"},
    {"Kestrune Lakeside Pavilion", "kestrune_lakeside_pavilion.jpg"},
    {"Kestrune Sunset Clouds", "kestrune_sunset_clouds.jpg"},
    {"Kestrune Paris Skyline", "kestrune_paris_eiffel.jpg"},
    {"Kestrune Desert Temple", "kestrune_egyptian_temple.jpg"},
    {"Kestrune Cosmic Nebula", "kestrune_cosmic_nebula.jpg"},
    {"Kestrune Old Town", "kestrune_european_street.jpg"},
    {"Kestrune Train Window", "kestrune_train_window.jpg"},
    {"Kestrune Bright Office", "kestrune_office.jpg"},
    {"Kestrune Work Mode", "kestrune_workmode.jpg"},
    {"Kestrune Amber Dunes", "kestrune_pic_923d.jpg"},
    {"Kestrune Violet Haze", "kestrune_pic_9ykt.jpg"},
    {"Kestrune Ocean Drift", "kestrune_pic_er76.jpg"},
    {"Kestrune Forest Light", "kestrune_pic_mwxk.jpg"},
    {"Kestrune Coral Dawn", "kestrune_pic_q6u2.jpg"},
    {"Kestrune Slate Ridge", "kestrune_pic_rfuq.jpg"},
    {"Kestrune Midnight Bloom", "kestrune_pic_ym60.jpg"},
}};

std::mutex &web_folder_mutex()
{
    static std::mutex mutex;
    return mutex;
}

QString &web_folder_override()
{
    static QString folder;
    return folder;
}

bool is_existing_file(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The absolute path with links followed, in the system's separator form;
// the absolute path when it cannot be resolved.
QString resolved_path(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return QDir::toNativeSeparators(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

QString seen_key(const QString &text)
{
    return text.toLower();
}

// A catalogue value as text: strings as they are, other scalars in their
// JSON spelling, absent and null as the empty text.
QString item_text(const nlohmann::ordered_json &item, const char *key)
{
    const auto it = item.find(key);
    if (it == item.end() || it->is_null())
        return QString();
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

class WallpaperListBuilder
{
public:
    void add_shipped_pictures()
    {
        if (!m_sources.builtin_picture_path)
            return;
        for (const ShippedWallpaper &row : kShippedWallpapers) {
            const QString file_name = QLatin1String(row.file_name);
            QString path = m_sources.builtin_picture_path(file_name);
            if (!is_existing_file(path))
                path = m_sources.builtin_picture_path(QStringLiteral("thumbs/") + file_name);
            if (!is_existing_file(path))
                continue;
            m_result.append({QLatin1String(row.title), path});
            m_seen.insert(seen_key(resolved_path(path)));
            m_seen.insert(seen_key(file_name));
        }
    }

    // Never goes to the network; a broken catalogue copy or item ends this
    // stage only, keeping what it added so far.
    void add_catalogue_pictures()
    {
        if (!m_sources.offline_catalogue || !m_sources.cached_thumbnail)
            return;
        try {
            for (const nlohmann::ordered_json &item : m_sources.offline_catalogue())
                add_catalogue_picture(item);
        } catch (...) {
        }
    }

    void add_windows_pictures(const QString &web_folder)
    {
        // "C:\Windows\Web" means nothing on a system without drive letters;
        // a relative reading of it would walk the working folder.
        if (web_folder.isEmpty() || !QDir::isAbsolutePath(web_folder))
            return;
        const QDir web(web_folder);
        const QString wallpapers = web.filePath(QStringLiteral("Wallpaper"));
        if (QFileInfo(wallpapers).isDir())
            walk_wallpaper_folder(wallpapers, 0);
        const QString screen = web.filePath(QStringLiteral("Screen"));
        if (QFileInfo(screen).isDir())
            add_lock_screen_pictures(screen);
    }

    QList<WallpaperEntry> take() { return std::move(m_result); }

private:
    void add_catalogue_picture(const nlohmann::ordered_json &item)
    {
        if (!item.is_object())
            throw std::invalid_argument("catalogue item is not an object");
        const QString file_name = item_text(item, "filename").trimmed();
        if (file_name.isEmpty() || m_seen.contains(seen_key(file_name)))
            return;
        QString title = item_text(item, "title");
        if (title.isEmpty())
            title = item_text(item, "id");
        if (title.isEmpty())
            title = path_stem(file_name);
        title = title.trimmed();

        const std::optional<QString> thumbnail = m_sources.cached_thumbnail(file_name);
        if (!thumbnail || !is_existing_file(*thumbnail))
            return;
        m_result.append({title, resolved_path(*thumbnail)});
        m_seen.insert(seen_key(file_name));
    }

    static bool has_suffix(const QString &name, std::initializer_list<const char *> suffixes)
    {
        const QString lower = name.toLower();
        return std::any_of(suffixes.begin(), suffixes.end(),
                           [&lower](const char *suffix) { return lower.endsWith(QLatin1String(suffix)); });
    }

    // Top-down: a folder's pictures, then its sub-folders, each by name so
    // the list is the same on every run. Links to folders are not entered,
    // so a link cycle cannot keep the walk going.
    void walk_wallpaper_folder(const QString &folder, int depth)
    {
        if (depth > 32)
            return;
        const QDir dir(folder);
        for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            if (!entry.isFile() || !has_suffix(entry.fileName(), {".jpg", ".jpeg", ".png", ".webp"}))
                continue;
            const QString path = resolved_path(entry.filePath());
            if (m_seen.contains(seen_key(entry.fileName())) || m_seen.contains(seen_key(path)))
                continue;
            m_result.append({QStringLiteral("Windows (%1) - %2").arg(dir.dirName(), path_stem(entry.fileName())), path});
            m_seen.insert(seen_key(path));
        }
        for (const QFileInfo &sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
            if (!sub.isSymLink())
                walk_wallpaper_folder(sub.filePath(), depth + 1);
        }
    }

    void add_lock_screen_pictures(const QString &folder)
    {
        const QDir dir(folder);
        for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            if (!entry.isFile() || !has_suffix(entry.fileName(), {".jpg", ".jpeg", ".png"}))
                continue;
            const QString path = resolved_path(entry.filePath());
            if (m_seen.contains(seen_key(path)))
                continue;
            m_result.append({QStringLiteral("Windows Lockscreen - ") + path_stem(entry.fileName()), path});
            m_seen.insert(seen_key(path));
        }
    }

    // Taken once, so one list is built from one set of sources.
    const WallpaperSources m_sources = wallpaper_sources();
    QList<WallpaperEntry> m_result;
    QSet<QString> m_seen;
};

} // namespace

WallpaperListCache &windows_wallpaper_list_cache()
{
    static WallpaperListCache cache;
    return cache;
}

QString WindowsIntegration::get_windows_accent_color() const
{
    quint32 colour = 0;
    // Without a registry (any system but Windows) the read fails like a
    // missing value.
    if (native::registry_api()->read_dword(native::RegistryHive::current_user, QLatin1String(kDwmKey),
                                           QLatin1String(kColorizationValue), &colour))
        return QLatin1String(kDefaultAccent);
    // 0xAARRGGBB: the alpha byte is dropped, the colour keeps its digits.
    return QLatin1Char('#') + QStringLiteral("%1").arg(colour & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

void WindowsIntegration::clear_wallpaper_cache()
{
    wallpaper_list_cache().clear();
}

QList<WallpaperEntry> WindowsIntegration::discover_built_in_wallpapers()
{
    WallpaperListCache &cache = wallpaper_list_cache();
    if (std::optional<QList<WallpaperEntry>> cached = cache.get())
        return *cached;
    // Built outside the lock: two first calls may both build, the later
    // publication stands, and both callers get a complete list.
    QList<WallpaperEntry> built = scan_built_in_wallpapers();
    cache.publish(built);
    return built;
}

QList<WallpaperEntry> WindowsIntegration::scan_built_in_wallpapers()
{
    WallpaperListBuilder builder;
    builder.add_shipped_pictures();
    builder.add_catalogue_pictures();
    builder.add_windows_pictures(windows_web_folder());
    return builder.take();
}

WallpaperListCache &WindowsIntegration::wallpaper_list_cache() const
{
    return windows_wallpaper_list_cache();
}

std::optional<QList<WallpaperEntry>> WindowsIntegration::class_built_in_wallpapers_cache() const
{
    return wallpaper_list_cache().get();
}

std::optional<QList<WallpaperEntry>> WindowsIntegration::_cached_built_in_wallpapers()
{
    return windows_wallpaper_list_cache().get();
}

QString WindowsIntegration::windows_web_folder()
{
    const std::lock_guard lock(web_folder_mutex());
    const QString &folder = web_folder_override();
    return folder.isEmpty() ? QLatin1String(kDefaultWebFolder) : folder;
}

void WindowsIntegration::set_windows_web_folder(const QString &folder)
{
    const std::lock_guard lock(web_folder_mutex());
    web_folder_override() = folder;
}

} // namespace kestrune::platform
