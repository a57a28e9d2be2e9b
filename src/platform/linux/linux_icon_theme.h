#pragma once

// The icon theme of the Linux desktop. A session without a desktop
// environment's platform theme (a plain X session with a bare window
// manager) gives Qt no theme name and no search folders, so every file
// would show the same stock page: the program then takes the theme the user
// configured for GTK, else the usual installed ones.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrune::platform::linux_desktop {

// Whether the theme Qt was given leaves the choice open: none, or only
// hicolor, which holds applications' own icons but no file types.
bool icon_theme_needs_choosing(const QString &theme_name);

// `current` followed by the XDG icon folders it lacks: $XDG_DATA_HOME/icons,
// ~/.icons, then "icons" in each folder of $XDG_DATA_DIRS (/usr/local/share
// and /usr/share by default).
QStringList icon_search_paths(const QStringList &current);

// gtk-icon-theme-name of the [Settings] group of a GTK settings.ini text;
// nothing when absent or empty.
std::optional<QString> gtk_settings_icon_theme(const QByteArray &settings_ini);

// The theme name of a `gsettings get ... icon-theme` answer (a quoted
// GVariant string such as 'Adwaita'); nothing for an empty or odd answer.
std::optional<QString> gsettings_icon_theme(const QString &answer);

// The first of `configured`, then Adwaita, breeze and hicolor, that has an
// index.theme in one of `search_paths`; empty when none is installed.
QString choose_icon_theme(const QStringList &configured, const QStringList &search_paths);

// Under the linux profile, when Qt's theme leaves the choice open: extends
// QIcon's search folders and sets the chosen theme. The configured theme is
// asked of gsettings with a short time-out, then of
// config_home()/gtk-3.0/settings.ini. Needs the GUI application; returns
// the theme in use afterwards.
QString adopt_desktop_icon_theme();

} // namespace kestrune::platform::linux_desktop
