#pragma once

// Whether the program starts when the user logs in, as the desktop reports
// it. The application object mirrors that state at start in the packaged
// build; tests hand it a fake.

#include <memory>

class QString;

namespace kestrune::app {

class StartAtLogin
{
public:
    virtual ~StartAtLogin() = default;

    // Whether the program is registered to start at login.
    virtual bool is_autostart_enabled() = 0;
    // Points the registered entry at the program where it is now; true on
    // success.
    virtual bool refresh_autostart_path() = 0;
};

// The Linux desktop's registration: an XDG autostart entry
// "kestrune.desktop" in `<config folder>/autostart`, started with
// `program`. The entry counts as enabled while it exists and is neither
// `Hidden=true` nor `X-GNOME-Autostart-enabled=false`.
std::shared_ptr<StartAtLogin> make_xdg_start_at_login(const QString &autostart_dir, const QString &program);

// The same for the user's own autostart folder and the running program.
std::shared_ptr<StartAtLogin> make_default_start_at_login();

} // namespace kestrune::app
