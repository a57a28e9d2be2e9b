#pragma once

// The platform object: the operations through which the program registers
// itself with the desktop (start at login, the file manager's menu, the
// workspace file type) and asks it about shortcuts, icons and installed
// programs. WindowsIntegration holds the Windows bodies, which reach the
// system through the interfaces in platform/native/ (stand-ins in tests);
// MacIntegration derives from it and answers for macOS and, under the linux
// profile, for the Linux desktop. create_platform_integration() picks the
// class that fits the profile of the moment.

#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace kestrune::platform {

// (target, display name) of a shortcut-like file.
using ShortcutTarget = std::pair<QString, QString>;
// (name, target) of an installed program.
using ApplicationEntry = std::pair<QString, QString>;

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

class WindowsIntegration
{
public:
    WindowsIntegration();
    virtual ~WindowsIntegration();
    WindowsIntegration(const WindowsIntegration &) = delete;
    WindowsIntegration &operator=(const WindowsIntegration &) = delete;

    virtual bool is_windows() const { return true; }

    // True when the program runs as an installed Windows package (MSIX);
    // always false outside the windows profile.
    static bool is_msix_packaged();

    // The command that starts the program at login.
    virtual QString get_autostart_command() const;
    virtual bool is_autostart_enabled();
    // Brings a registered start command up to date with where the program
    // lives now; false when nothing is registered or it cannot be updated.
    virtual bool refresh_autostart_path();
    // True when start at login is now in the requested state.
    virtual bool set_autostart(bool enabled);

    // True when the menu is gone afterwards (also when there was none).
    virtual bool remove_explorer_context_menu();
    // True when the association is gone afterwards (also when there was
    // none); a package's own association is left alone and answers true.
    virtual bool remove_kestrune_file_association();

    // Never fails: anything that is no shortcut answers itself and its name.
    virtual ShortcutTarget resolve_shortcut(const QString &lnk_path);
    // The icon of a target, possibly null, remembered per target. Needs a
    // QGuiApplication; without one the answer is a null icon.
    virtual QIcon get_icon_for_file(const QString &path);

    // Whether this object offers the overlay-free shell icon of a shortcut.
    virtual bool offers_no_overlay_shell_icon() const { return true; }
    // The shell icon of a shortcut without the shortcut arrow, or a null icon
    // (always null where no shell provides one).
    static QIcon _extract_no_overlay_shell_icon(const QString &lnk_path);

    // The programs of the Start Menu. This desktop has no Start Menu and no
    // shell-link reader for one, so the list is empty.
    virtual QList<ApplicationEntry> get_start_menu_applications(bool use_cache = true);

protected:
    QIcon cached_icon(const QString &key, const std::function<QIcon()> &make);

    QHash<QString, QIcon> m_icon_cache;
};

// The platform object for the current profile: MacIntegration under mac and
// linux, WindowsIntegration under windows.
std::unique_ptr<WindowsIntegration> create_platform_integration();

// A file name without its last suffix ("report.final.pdf" -> "report.final");
// a name that starts with its only dot, or ends in a dot, stays whole.
QString path_stem(const QString &file_name);

// The running program's executable, absolute, symbolic links resolved.
QString running_executable_path();

} // namespace kestrune::platform
