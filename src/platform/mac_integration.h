#pragma once

// The platform object for macOS and, under the linux profile, for the Linux
// desktop. The macOS bodies keep start at login in a per-user launch agent
// (no login-item service can be reached from here) and forget the workspace
// file type through Launch Services; the Linux bodies use an XDG autostart
// entry and the user's own MIME and desktop-entry files.

#include "platform/windows.h"

#include <QStringList>

namespace kestrune::platform {

inline constexpr auto LAUNCH_AGENT_LABEL = "app.kestrune.Kestrune";
inline constexpr auto LSREGISTER =
    "/System/Library/Frameworks/CoreServices.framework/Frameworks/LaunchServices.framework/Support/lsregister";
// File names of the Linux desktop's entries.
inline constexpr auto LINUX_DESKTOP_ENTRY = "kestrune.desktop";
inline constexpr auto LINUX_MIME_PACKAGE = "kestrune.xml";

class MacIntegration : public WindowsIntegration
{
public:
    MacIntegration();
    ~MacIntegration() override;

    bool is_windows() const override { return false; }
    static bool is_macos() { return true; }

    QString get_autostart_command() const override;
    bool is_autostart_enabled() override;
    bool refresh_autostart_path() override;
    bool set_autostart(bool enabled) override;

    bool remove_explorer_context_menu() override;
    bool remove_kestrune_file_association() override;

    ShortcutTarget resolve_shortcut(const QString &lnk_path) override;
    QIcon get_icon_for_file(const QString &path) override;
    QList<ApplicationEntry> get_start_menu_applications(bool use_cache = true) override;

    // The launch agent (mac) or the autostart entry (linux), whether or not
    // it exists.
    static QString _launch_agent_path();
    static QString linux_autostart_path();
    // The application bundle around the running executable of a packaged
    // build, or empty.
    static QString _bundle_path();
    // The start command as separate arguments.
    static QStringList _program_arguments();

    // Exec= value of a desktop entry for these arguments: each argument
    // quoted where the desktop-entry rules ask for it, "%" doubled, and the
    // result escaped as a desktop-entry string.
    static QString desktop_exec_value(const QStringList &arguments);

private:
    bool set_linux_autostart(bool enabled);
    bool set_launch_agent(bool enabled);
};

} // namespace kestrune::platform
