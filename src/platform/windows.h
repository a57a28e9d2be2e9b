#pragma once

// The Windows module of the platform layer.
//
// WindowsIntegration is the platform object: the one class through which
// the rest of the program reaches the system's shell (launching, reveal,
// the shell's context menu, shortcuts, icons, wallpaper and accent colour,
// installed programs, known folders, start at login, the file manager's
// send-to menu and the workspace file type). It holds the Windows bodies,
// which reach the system only through the interfaces in platform/native/
// (stand-ins in tests). MacIntegration derives from it and answers for
// macOS and, under the linux profile, for the Linux desktop.
//
// There is no singleton: every holder makes its own object. Operations that
// are asked "of the class" (start at login, the send-to menu, the file
// association, the wallpaper list, the current wallpaper) are virtual, so
// they go through an object; platform_class() gives the process-wide object
// of the class that fits the profile for callers that hold none. State that
// every holder shares (the application lists, the wallpaper list) lives on
// the class; icon caches live on the object.
//
// Each operation asks is_windows() at run time, so the subclass runs the
// other-system branch of every operation it does not override.
//
// The bodies are spread over concern-named sources: windows_integration.cpp
// (object, class state, binding), windows_known_folders.cpp,
// windows_autostart.cpp, windows_send_to_menu.cpp,
// windows_file_association.cpp, windows_programs.cpp (Start Menu, browsers, the merged
// list), windows_store_apps.cpp, windows_recycle_bin.cpp,
// windows_launch.cpp, windows_reveal.cpp, windows_context_menu.cpp,
// windows_shortcuts.cpp, windows_icons.cpp, windows_wallpaper.cpp and
// windows_builtin_wallpapers.cpp.

#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class QAbstractFileIconProvider;
class QPoint;
class QThreadPool;
template <typename T> class QSet;

namespace kestrune::core {
struct Workspace;
}

namespace kestrune::platform {

class WallpaperListCache;

// (target, display name) of a shortcut-like file.
using ShortcutTarget = std::pair<QString, QString>;
// (name, target) of an installed program.
using ApplicationEntry = std::pair<QString, QString>;
// (title, picture path) of a built-in wallpaper.
using WallpaperEntry = std::pair<QString, QString>;

// One place or tool of the system that the user may add as an item.
struct SystemIconDescriptor
{
    QString id;
    QString name;
    QString target;
    QString icon_type;
    QString category;

    bool operator==(const SystemIconDescriptor &) const = default;
};

// Which lists get_installed_applications merges.
struct InstalledApplicationsOptions
{
    bool include_store_apps = true;
    // Take the Store list only from the class cache (empty while it is not
    // filled) instead of asking the system.
    bool cached_store_only = false;
};

// Called with the resolved path when the user picks "rename" in the shell's
// context menu; empty when the shell should rename by itself.
using RenameHandler = std::function<void(const QString &)>;

// Registry places of the Windows bodies, relative to the current user's hive.
inline constexpr auto REG_RUN_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr auto REG_STARTUP_APPROVED_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
inline constexpr auto REG_APP_NAME = "Kestrune";
inline constexpr auto REG_EXTENSION_KEY = "Software\\Classes\\.kestrune";
inline constexpr auto REG_PROGID_KEY = "Software\\Classes\\Kestrune.Workspace";
// The file manager's send-to-workspace menu: folders, folder backgrounds,
// all files.
inline constexpr const char *CONTEXT_MENU_ROOTS[] = {
    "Software\\Classes\\Directory\\shell\\Kestrune",
    "Software\\Classes\\Directory\\Background\\shell\\Kestrune",
    "Software\\Classes\\*\\shell\\Kestrune",
};

// The target that opens the recycle bin in the file manager.
inline constexpr auto RECYCLE_BIN_TARGET = "explorer.exe shell:RecycleBinFolder";

class WindowsIntegration
{
public:
    // ---- class state -----------------------------------------------------
    // Time-to-live of the two application lists, in seconds of the
    // monotonic clock.
    static constexpr double _start_menu_apps_cache_ttl = 300.0;
    static constexpr double _store_apps_cache_ttl = 300.0;

    // Copies of the class caches; absent until filled.
    static std::optional<QList<ApplicationEntry>> _start_menu_apps_cache();
    static double _start_menu_apps_cache_ts();
    static QHash<QString, QString> _start_menu_lnk_map_cache();
    static std::optional<QList<ApplicationEntry>> _store_apps_cache();
    static double _store_apps_cache_ts();
    static std::optional<QList<WallpaperEntry>> _cached_built_in_wallpapers();
    static std::optional<QString> _msix_startup_cache();
    static double _msix_startup_cache_ts();
    static bool _msix_startup_inflight();
    // Set once shortcut resolution has logged its one warning.
    static bool _lnk_resolve_warned();
    static void set_lnk_resolve_warned();

    // Seconds of the monotonic clock the class caches are stamped with.
    static double monotonic_seconds();
    // Replaces that clock (tests); an empty function restores it.
    static void set_monotonic_clock(std::function<double()> clock);
    // Empties every class cache (tests, which share one process per case).
    static void reset_class_state();

    // ---- module-level questions about packaged builds -----------------------
    // True when the program runs as an installed Windows package (MSIX);
    // always false outside the windows profile.
    static bool is_msix_packaged();
    // The running package's family name; empty when not packaged.
    static QString _get_msix_pfn();

    // ---- the operation set -------------------------------------------------
    WindowsIntegration();
    virtual ~WindowsIntegration();
    WindowsIntegration(const WindowsIntegration &) = delete;
    WindowsIntegration &operator=(const WindowsIntegration &) = delete;

    // True only for the Windows class; every operation branches on it.
    virtual bool is_windows() const { return true; }

    // True when the target was handed to the shell, the web browser or a
    // started process (windows_launch.cpp).
    virtual bool open_file(const QString &path);
    // True when the file manager was asked to show the item
    // (windows_reveal.cpp).
    virtual bool reveal_in_explorer(const QString &path);
    // True when the shell's menu was shown (windows_context_menu.cpp).
    virtual bool show_native_context_menu(const QString &path, const QPoint &global_pos,
                                          std::intptr_t parent_hwnd = 0, const RenameHandler &on_rename = {});
    // The file-system target of an existing .lnk file, or empty; never
    // throws (windows_shortcuts.cpp).
    static QString _resolve_lnk_natcall(const QString &path_str);
    // The shell icon of a shortcut without the arrow overlay; null when
    // unavailable (windows_icons.cpp).
    static QIcon _extract_no_overlay_shell_icon(const QString &path_str);
    // Whether this object offers the overlay-free shell icon of a shortcut.
    virtual bool offers_no_overlay_shell_icon() const { return true; }
    // Always a pair; anything that is no shortcut answers itself and its
    // name (windows_shortcuts.cpp).
    virtual ShortcutTarget resolve_shortcut(const QString &lnk_path);
    // The icon of a Store application; null when unavailable
    // (windows_icons.cpp).
    static QIcon _extract_appsfolder_icon(const QString &aumid);
    // Icon `index` of a module or icon file; null off Windows or when
    // nothing was extracted (windows_icons.cpp).
    virtual QIcon _extract_shell_icon(const QString &dll_path, int index);
    // The icon of the desktop, kept by the object once found
    // (windows_icons.cpp).
    virtual QIcon get_desktop_icon();
    // An icon for any item target, possibly null, kept per object
    // (windows_icons.cpp).
    virtual QIcon get_icon_for_file(const QString &path);
    // What get_icon_for_file decides `path`'s icon by, when that is the
    // file's kind and type alone: paths of one key get one icon. It reads
    // the disk and never the icon theme or the object's state, so any
    // thread may ask. Nothing when the icon is the path's own (this class:
    // always; windows_icons.cpp).
    virtual std::optional<QString> icon_type_key(const QString &path) const;
    // The current desktop picture, absent when unknown
    // (windows_wallpaper.cpp).
    virtual std::optional<QString> get_current_windows_wallpaper();

    // "#RRGGBB" from the user's colorization colour; "#3B82F6" when it
    // cannot be read (windows_builtin_wallpapers.cpp).
    virtual QString get_windows_accent_color() const;
    // The built-in wallpaper list, computed once and kept on the
    // class the call goes through until cleared; callers get copies. Safe
    // from any thread (windows_builtin_wallpapers.cpp).
    virtual void clear_wallpaper_cache();
    virtual QList<WallpaperEntry> discover_built_in_wallpapers();
    // The folder that holds the system's "Wallpaper" and "Screen" picture
    // folders: "C:\Windows\Web" unless a test points it at a folder of its
    // own (an empty text restores it). A folder that is not absolute on
    // this host is never looked at.
    static QString windows_web_folder();
    static void set_windows_web_folder(const QString &folder);
    // The registered web browsers not already in the two sets; adds the
    // lower-cased name and normalised executable of each one it gives.
    static QList<ApplicationEntry> _discover_registered_browsers(QSet<QString> &seen_names_low,
                                                                 QSet<QString> &seen_targets_norm);
    // The Start Menu programs and the Store applications, reused
    // from the class cache for 300 s unless `use_cache` is false.
    virtual QList<ApplicationEntry> get_start_menu_applications(bool use_cache = true);
    virtual QList<ApplicationEntry> get_store_applications(bool use_cache = true);
    // Both lists merged without duplicates, sorted by name; remembers
    // the Start Menu shortcut of each program for find_start_menu_lnk.
    virtual QList<ApplicationEntry> get_installed_applications(const InstalledApplicationsOptions &options = {});
    // Whether get_installed_applications honours its options: true, false,
    // or absent when that cannot be told. Both classes here do; a listing
    // that does not is asked without options.
    virtual std::optional<bool> installed_applications_take_options() const { return true; }
    virtual std::optional<QString> find_start_menu_lnk(const QString &target_path) const;
    // True once the file manager or the opener was started on it.
    virtual bool open_recycle_bin();
    // "documents", "pictures", "music", "videos" or "downloads".
    virtual QString get_known_folder_path(const QString &folder_key) const;
    virtual QList<SystemIconDescriptor> get_windows_system_icons() const;
    // The command that starts the program at login.
    virtual QString get_autostart_command() const;
    // 26 to 28: the packaged build's start-up task.
    static void _refresh_msix_startup_cache_async();
    static std::optional<QString> _msix_query_startup_task_state();
    static bool _msix_set_startup_task(bool enabled);
    // False while an installed package's start-up task state is not known
    // yet (the first read starts the query).
    virtual bool is_autostart_enabled();
    // The same, but nothing while that state is not known yet, so a caller
    // that mirrors it can leave its copy alone.
    virtual std::optional<bool> known_autostart_state();
    // Returns at once. The registry is written on the calling thread; an
    // installed package's start-up task is switched on this object's task
    // thread (in the order asked for), and reads report the requested
    // state until it answers.
    virtual void set_autostart_async(bool enabled);
    // Waits for this object's queued and running tasks; true when none is
    // left. The destructor waits for them without a time limit.
    bool _wait_for_tasks(int timeout_ms = -1);
    // The same for the class operations' tasks (the start-up task refresh).
    static bool _wait_for_class_tasks(int timeout_ms = -1);
    // True when start at login is now in the requested state.
    virtual bool set_autostart(bool enabled);
    // Brings a registered start command up to date with where the
    // program lives now; false when nothing is registered or it cannot be
    // updated.
    virtual bool refresh_autostart_path();
    virtual bool sync_explorer_context_menu(const QList<core::Workspace> &workspaces, bool enabled = true);
    // True when the menu is gone afterwards (also when there was none).
    virtual bool remove_explorer_context_menu();
    virtual bool register_kestrune_file_association();
    // True when the association is gone afterwards (also when there was
    // none); a package's own association is left alone and answers true.
    virtual bool remove_kestrune_file_association();

    // The two program-list caches of the class this object belongs to (the
    // static readers above give the Windows class's; the macOS class keeps
    // its own).
    std::optional<QList<ApplicationEntry>> class_start_menu_apps_cache() const;
    std::optional<QList<ApplicationEntry>> class_store_apps_cache() const;
    // The built-in wallpaper list of that class when it is already worked
    // out: a caller on the GUI thread learns whether asking would scan.
    std::optional<QList<WallpaperEntry>> class_built_in_wallpapers_cache() const;

    // The system icon source of this object.
    QAbstractFileIconProvider &_icon_provider() const { return *m_icon_provider; }

protected:
    // Where the lists behind the class caches are computed; the caches
    // decide when to ask. The Store walk sets `completed` when it reached
    // the end of the folder; what it gathered before a failure still counts.
    virtual QList<ApplicationEntry> scan_start_menu_applications(QHash<QString, QString> *lnk_map);
    virtual QList<ApplicationEntry> scan_store_applications(bool *completed);
    virtual QList<WallpaperEntry> scan_built_in_wallpapers();
    // The wallpaper list of the class this object belongs to.
    virtual WallpaperListCache &wallpaper_list_cache() const;

    QIcon cached_icon(const QString &key, const std::function<QIcon()> &make);

    std::unique_ptr<QAbstractFileIconProvider> m_icon_provider;
    QHash<QString, QIcon> m_icon_cache;
    // Filled by get_installed_applications, read by find_start_menu_lnk,
    // possibly on different threads.
    mutable std::mutex m_app_target_to_lnk_mutex;
    QHash<QString, QString> m_app_target_to_lnk;
    std::optional<QIcon> m_desktop_icon;
    // Runs set_autostart_async's work. A subclass whose overrides such a
    // task calls must wait for it in its own destructor.
    std::unique_ptr<QThreadPool> m_tasks;
};

// The platform object for the current profile: MacIntegration under mac and
// linux, WindowsIntegration under windows.
std::unique_ptr<WindowsIntegration> create_platform_integration();

// The process-wide object of the class that fits the current profile, for
// operations asked of the class by callers that hold no object. Never
// destroyed.
WindowsIntegration &platform_class();

// A file name without its last suffix ("report.final.pdf" -> "report.final");
// a name that starts with its only dot, or ends in a dot, stays whole.
QString path_stem(const QString &file_name);

// The running program's executable, absolute, symbolic links resolved.
QString running_executable_path();

// The entry a workspace gets in the file manager's send-to menu: its name
// without control characters and without leading "@" (which the shell would
// read as a reference to a module's string resource); "Workspace" when
// nothing is left.
QString send_to_menu_label(const QString &workspace_name);

// The icon the workspace file type shows for a program at `executable`:
// the first existing file icon in its assets folders, else the executable.
QString workspace_file_icon_path(const QString &executable);

// Where the user's deleted files wait outside Windows: the home folder's
// .Trash under mac, the XDG trash's files folder under linux.
QString trash_folder_path();

} // namespace kestrune::platform

// Windows-only questions the rest of the program asks on every system: the
// drive test and the Store installation query. Under the mac and linux
// profiles they give the macOS answers; under the windows profile they ask
// the native layer. The file identity and tracking-shortcut operations of
// the same module live in platform/linux/file_identity.h.
namespace kestrune::platform::windows {

// Whether the Store application named by a target ("shell:AppsFolder\<aumid>",
// optionally after "explorer.exe ") is installed: true, false, or absent when
// the target names no Store application or the answer cannot be told.
// Always absent outside the windows profile.
std::optional<bool> is_store_app_installed(const QString &target_path);

// True when a path must be left alone because it lies on another machine or
// on a removable or network drive. Absent and blank text give false. Outside
// the windows profile only the network test counts. Never throws.
bool is_removable_or_network_drive(const std::optional<QString> &path_str);

// The program a registered shell command starts (such as a browser's
// "shell\open\command" value): the quoted program, else everything up to a
// first ".exe" that ends a word, else the whole command without its outer
// quotes; %NAME% references to existing environment variables expanded,
// separators normalised, letter case kept. Empty when there is none. Never
// looks at the file system.
QString _extract_exe_from_shell_command(const std::optional<QString> &raw_cmd);

} // namespace kestrune::platform::windows
