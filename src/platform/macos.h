#pragma once

// macOS side of the platform layer, which also answers for the Linux
// desktop (the linux profile takes the macOS branch).
//
// MacIntegration is the platform object for macOS: it derives from
// WindowsIntegration, overrides every operation that touches the system,
// answers the Windows-only ones with constants and inherits the rest.
// Callers hold it as a WindowsIntegration made by
// create_platform_integration(). Its bodies live in concern-named sources:
// macos_integration.cpp (object, constant operations), macos_shortcuts.cpp,
// macos_icons.cpp, macos_wallpaper.cpp (desktop picture, accent colour,
// wallpaper list) and macos_login.cpp (start at login, file type).
//
// Targets are stored as text and travel
// between systems (backups, shared workspace files, starter items), so a
// target written for Windows must still mean something here; the free
// functions below give its macOS counterpart. They keep no state.

#include "platform/windows.h"

#include <QStringList>

#include <array>
#include <optional>
#include <utility>

namespace kestrune::core {
struct PlistValue;
}

namespace kestrune::platform::macos {

// The folder where the system keeps its standard icon files.
inline constexpr auto CORE_TYPES = "/System/Library/CoreServices/CoreTypes.bundle/Contents/Resources";

// The special targets for the computer, the Trash and the network browser.
inline constexpr auto MAC_COMPUTER = "mac:computer";
inline constexpr auto MAC_TRASH = "mac:trash";
inline constexpr auto MAC_NETWORK = "mac:network";

// URL prefixes (lower case) that mark a location on another machine.
inline constexpr std::array<const char *, 10> NETWORK_SCHEMES{
    "smb://", "afp://", "nfs://", "cifs://", "ftp://", "ftps://", "sftp://", "vnc://", "webdav://", "davs://"};

// The macOS counterpart of a Windows-style target: "explorer.exe" commands
// with shell-location arguments, the computer / recycle bin / network shell
// folders and class ids, settings pages and the control panel, and a few
// system tools. An "explorer.exe" command with any other argument is refused:
// a warning is logged and the trimmed target comes back, so the caller
// refuses it too. When no rule applies the target comes back trimmed and
// otherwise unchanged; absent gives the empty text. Never fails.
QString translate_windows_target(const std::optional<QString> &target);

// Whether a target lies on another machine: the shared network-path test,
// file:// addresses with a host, and the NETWORK_SCHEMES addresses.
bool is_network_target(const std::optional<QString> &target);

// A text that translate_windows_target gives back as it is, told by one
// look at its characters: ASCII (so its lower case is ASCII's), starting
// with "/" and ending in no blank (strip() keeps it whole), with no ":" (no
// shell location, settings page or class id), not ending in ".exe" (the
// control panel and the system tools) and not naming "ncpa.cpl". Paths of
// this machine nearly all are, and every icon asks about its own.
bool is_plain_posix_path(const QString &text);

// The two above by their general rules alone: both answer a plain path of
// this machine ("/" and what follows) from its characters, and tests hold
// each pair against each other.
QString _translate_windows_target_by_rules(const std::optional<QString> &target);
bool _is_network_target_by_rules(const std::optional<QString> &target);

// The first existing settings application (newest name first), else the
// path of "System Settings" all the same.
QString system_settings_app();

// "/System/Applications/<name>.app" or "/Applications/<name>.app", whichever
// exists first; the former when neither does. `name` may hold a sub-folder
// ("Utilities/Terminal").
QString system_app(const QString &name);

// The fully resolved absolute path of an existing file or folder, or
// nothing. The text is used as given (not stripped); a leading "~" stands for
// the home folder. A relative text is refused: resolving it against the
// process's working folder would open whatever happens to sit there.
std::optional<QString> _existing_absolute(const std::optional<QString> &path_str);

// The first candidate that is not empty and exists (links followed), as
// given; nothing when none exists.
std::optional<QString> _first_existing(const QStringList &paths);


// ---- icons, installed applications, known folders --------------------------
// (macos_icons.cpp, macos_catalogue.cpp, macos_apps.cpp, macos_folders.cpp)

// The folder that stands in for the file-system root when the system
// folders of the macOS rules are read (the icon files in CORE_TYPES and the
// application folders); empty, the real root, unless tests point it at a
// fake tree. The home folder is never moved by it.
QString system_root();

// Points system_root() at `root` for the lifetime of the object (tests).
class ScopedSystemRoot
{
public:
    explicit ScopedSystemRoot(const QString &root);
    ~ScopedSystemRoot();
    ScopedSystemRoot(const ScopedSystemRoot &) = delete;
    ScopedSystemRoot &operator=(const ScopedSystemRoot &) = delete;

private:
    QString m_previous;
};

// The folders searched for application bundles, in order: "/Applications",
// "/Applications/Utilities", "/System/Applications",
// "/System/Applications/Utilities" (each below system_root()), then
// "Applications" in the home folder.
QStringList application_roots();

// The folder for a known-folder key ("documents", "pictures", "music",
// "videos", "downloads"; trimmed, any letter case). On macOS the home
// folder's Documents, Pictures, Music, Movies or Downloads; on the Linux
// desktop the XDG user folder (xdg::known_user_folder, which also knows
// "desktop"). Any other key is taken as a folder name in the home folder,
// as given. Whether the folder exists is not tested.
QString known_folder_path(const QString &folder_key);

// ---- desktop picture, wallpaper list and start at login ------------------

// Picture file suffixes, compared with lower-cased text.
inline constexpr std::array<const char *, 7> IMAGE_SUFFIXES{".jpg", ".jpeg", ".png", ".heic", ".tif", ".tiff", ".webp"};

// The system's wallpaper store, below the home folder.
inline constexpr auto WALLPAPER_STORE = "Library/Application Support/com.apple.wallpaper/Store/Index.plist";
// The store search looks at nodes down to this depth (the root is 0) and
// at no more than WALLPAPER_STORE_MAX_NODES nodes in all: a binary store
// may share one sub-tree many times over, and depth alone would let that
// grow without bound.
inline constexpr int WALLPAPER_STORE_MAX_DEPTH = 30;
inline constexpr int WALLPAPER_STORE_MAX_NODES = 200000;

// The first picture a loaded wallpaper store names: depth-first in stored
// order, through dictionaries (values only), arrays and embedded binary
// property lists; a "file://" text whose path names an existing regular
// file with one of IMAGE_SUFFIXES.
std::optional<QString> find_store_picture(const core::PlistValue &root);

// The folders whose pictures join the wallpaper list: the two Desktop
// Pictures folders under mac, the shared background folders under linux.
// A test may put its own list in place; nothing restores the profile's.
QStringList system_picture_folders();
void set_system_picture_folders(std::optional<QStringList> folders);

// What the start command depends on: whether this is a packaged build and
// which executable runs.
struct RunningBuild
{
    bool packaged = false;
    QString executable;
};
// The running program's facts, or those a ScopedRunningBuild set.
RunningBuild running_build();

// Stands for another build for the lifetime of the object (tests).
class ScopedRunningBuild
{
public:
    explicit ScopedRunningBuild(RunningBuild build);
    ~ScopedRunningBuild();
    ScopedRunningBuild(const ScopedRunningBuild &) = delete;
    ScopedRunningBuild &operator=(const ScopedRunningBuild &) = delete;

private:
    std::optional<RunningBuild> m_previous;
};

// The launch agent that starts these arguments at login, as an XML
// property list.
QByteArray launch_agent_plist(const QStringList &arguments);

} // namespace kestrune::platform::macos

namespace kestrune::platform {

inline constexpr auto LAUNCH_AGENT_LABEL = "app.kestrune.Kestrune";
inline constexpr auto LSREGISTER =
    "/System/Library/Frameworks/CoreServices.framework/Frameworks/LaunchServices.framework/Support/lsregister";

class MacIntegration : public WindowsIntegration
{
public:
    MacIntegration();
    ~MacIntegration() override;

    bool is_windows() const override { return false; }
    static bool is_macos() { return true; }

    // reveal_in_explorer under its macOS name.
    bool reveal_in_finder(const QString &path) { return reveal_in_explorer(path); }

    // macOS offers the program no shell context menu: shows nothing, never
    // calls `on_rename`, and answers false.
    bool show_native_context_menu(const QString &path, const QPoint &global_pos, std::intptr_t parent_hwnd = 0,
                                  const RenameHandler &on_rename = {}) override;
    ShortcutTarget resolve_shortcut(const QString &lnk_path) override;
    QIcon get_icon_for_file(const QString &path) override;
    // An existing file or folder other than the root, the home folder and a
    // desktop entry: its kind and its content and name types.
    std::optional<QString> icon_type_key(const QString &path) const override;

    // ---- icons, installed applications, known folders ----------------------
    // The system icon file `name` (mac: from CORE_TYPES; the Linux desktop:
    // the icon theme's counterpart), or nothing when it is missing or does
    // not load. Not cached; the callers cache.
    std::optional<QIcon> _icns(const QString &name) const;
    QIcon get_desktop_icon() override;
    // Application bundles (mac) or desktop entries (the Linux desktop),
    // sorted by name without regard to letter case. The options concern
    // the Windows Store and change nothing here.
    QList<ApplicationEntry> get_installed_applications(const InstalledApplicationsOptions &options = {}) override;
    QString get_known_folder_path(const QString &folder_key) const override;
    // The system places and tools the user may add as items, a new list on
    // every call.
    QList<SystemIconDescriptor> get_windows_system_icons() const override;

    // ---- opening and reveal (macos_open.cpp, macos_reveal.cpp) -------------
    // Starts "/usr/bin/open" with `args` as separate arguments and does not
    // wait for it. False, with a warning, when it could not be started.
    static bool _run_open(const QStringList &args);
    // The Linux desktop's counterpart: "/usr/bin/gio launch" for a desktop
    // entry, "/usr/bin/xdg-open" for any other file, folder or address.
    static bool _run_desktop_open(const QString &target);
    // Network targets are refused, Windows targets translated, the special
    // targets and addresses handed on as they are, and anything else must be
    // an existing absolute path. True once the opening tool was started.
    bool open_file(const QString &path) override;
    // Shows an existing item selected in the file manager: Finder under the
    // mac profile; the desktop's file manager over the session bus under
    // linux, else its folder opened. True once that was asked for.
    bool reveal_in_explorer(const QString &path) override;

    // get_current_windows_wallpaper and get_windows_accent_color under their
    // macOS names.
    std::optional<QString> get_current_wallpaper() { return get_current_windows_wallpaper(); }
    QString get_accent_color() const { return get_windows_accent_color(); }

    // ---- desktop picture, accent colour, wallpaper list (macos_wallpaper.cpp)
    // AppleAccentColor values and their colours; anything else is "#007AFF".
    static constexpr std::array<std::pair<const char *, const char *>, 8> ACCENTS{{
        {"-1", "#8E8E93"},
        {"0", "#FF5257"},
        {"1", "#F7821B"},
        {"2", "#FFC600"},
        {"3", "#62BA46"},
        {"4", "#007AFF"},
        {"5", "#A550A7"},
        {"6", "#F74F9E"},
    }};
    // The picture the system's wallpaper store names, or nothing.
    static std::optional<QString> _wallpaper_from_store();
    // The store's answer; without a store, the desktop's own answer
    // (osascript under mac, gsettings under linux).
    std::optional<QString> get_current_windows_wallpaper() override;
    QString get_windows_accent_color() const override;
    // A copy of this class's own wallpaper list, apart from the base
    // class's.
    static std::optional<QList<WallpaperEntry>> _cached_built_in_wallpapers();

    // ---- start at login and file association (macos_login.cpp)
    // The launch agent (mac) or the autostart entry (linux), whether or not
    // it exists.
    static QString _launch_agent_path();
    static QString linux_autostart_path();
    // The application bundle around the running executable of a packaged
    // build, or empty.
    static QString _bundle_path();
    // The start command as separate arguments.
    static QStringList _program_arguments();
    QString get_autostart_command() const override;
    // Whether the login-item service can be used: a packaged build in a
    // bundle whose service answers a status query (mac only).
    static bool _login_item_service_available();
    bool is_autostart_enabled() override;
    // Switches at once on the calling thread.
    void set_autostart_async(bool enabled) override;
    bool set_autostart(bool enabled) override;
    bool refresh_autostart_path() override;
    // Writes the launch agent; false with `error` set when it cannot.
    static bool _write_launch_agent(QString *error);

    // There is no file-manager menu to keep in step with the workspaces:
    // touches nothing and answers false.
    bool sync_explorer_context_menu(const QList<core::Workspace> &workspaces, bool enabled = true) override;
    // Nothing to remove: answers true.
    bool remove_explorer_context_menu() override;
    bool register_kestrune_file_association() override;
    bool remove_kestrune_file_association() override;

protected:
    QList<WallpaperEntry> scan_built_in_wallpapers() override;
    WallpaperListCache &wallpaper_list_cache() const override;
};

namespace macos {
// The macOS platform object under its second name.
using MacOSIntegration = MacIntegration;
} // namespace macos

} // namespace kestrune::platform
